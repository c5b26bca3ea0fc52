#include "effect/tovrin.h"

#include <algorithm>

namespace orv {

namespace {
constexpr std::string_view kDescription = "Shapes this track's volume in time with the song: draw a curve or "
                                          "paint steps, and watch them over the sound.";

Tovrin::Layout installedLayout = nullptr;
} // namespace

void Tovrin::setLayout(Layout layout) {
    installedLayout = layout;
}

Tovrin::Tovrin(const clap_host* host, const clap_plugin_descriptor* descriptor)
    : zel::Plugin(host, descriptor, tovrinParams()) {}

Tovrin::~Tovrin() = default;

std::string_view Tovrin::description() const {
    return kDescription;
}

void Tovrin::buildView(zel::ui::View& view) {
    if (installedLayout != nullptr)
        installedLayout(*this, view);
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
