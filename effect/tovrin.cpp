#include "effect/tovrin.h"

#include <algorithm>
#include <atomic>

namespace orv {

namespace {
constexpr std::string_view kDescription = "Shapes this track's volume in time with the song: draw a curve or "
                                          "paint steps, and watch them over the sound.";

// Several threads may create instances at once, each installing the same layout.
std::atomic<Tovrin::Layout> installedLayout{nullptr};
} // namespace

void Tovrin::setLayout(Layout layout) {
    installedLayout.store(layout, std::memory_order_release);
}

Tovrin::Tovrin(const zel::PluginIdentity& identity) : zel::Plugin(identity, tovrinParams()) {}

Tovrin::~Tovrin() = default;

std::string_view Tovrin::description() const {
    return kDescription;
}

void Tovrin::buildView(zel::ui::View& view) {
    if (const Layout layout = installedLayout.load(std::memory_order_acquire))
        layout(*this, view);
}

void Tovrin::prepare(double sampleRate) {
    engine.prepare(sampleRate);
}

void Tovrin::reset() {
    engine.reset();
}

void Tovrin::process(const zel::ProcessBlock& block) {
    engine.process(block);
}

void Tovrin::collectStateTexts(std::vector<zel::TextEntry>& texts) const {
    bank.collectStateTexts(texts);
}

void Tovrin::applyStateTexts(const std::vector<zel::TextEntry>& texts) {
    bank.applyStateTexts(texts);
}

void Tovrin::dice(uint32_t seed) {
    currentShape().randomize(seed, static_cast<float>(paramValue(kComplexity) / 100.0));
    publishCurrent();
}

void Tovrin::mutate(uint32_t seed) {
    currentShape().perturb(seed);
    publishCurrent();
}

} // namespace orv
