// The plug-in's state text: the host's "clap.state", presets by name, and what a load applies.
#include "plugin/clap_helpers.h"
#include "plugin/plugin.h"
#include "plugin/state_text.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zel {

namespace {

constexpr int64_t kStreamChunk = 4096;
// Far beyond any screen; keeps a corrupt size from overflowing the pixel arithmetic.
constexpr double kMaxEditorSide = 16384.0;

// The nearest step; limited first, so values beyond a float's range still find the end they lie past.
float nearestStep(double value, const std::array<float, 3>& steps) {
    const float v = static_cast<float>(std::clamp<double>(value, steps.front(), steps.back()));
    return steps[settingIndex(v, steps)];
}

// Sizes that are not above 0 say nothing about the window, so they leave what was noted before.
std::optional<float> editorSide(double value, std::optional<float> before) {
    if (!(value > 0.0))
        return before;
    return static_cast<float>(std::min(value, kMaxEditorSide));
}

struct ReadState {
    std::vector<NumberEntry> numbers;
    std::vector<TextEntry> texts;
};

std::optional<ReadState> readFull(Plugin& plugin, std::string_view text) {
    ReadState read;
    if (!readStateText(text, plugin.paramValues(), read.numbers, &read.texts))
        return std::nullopt;
    return read;
}

void applyEditorSize(Plugin& plugin, std::optional<float> width, std::optional<float> height) {
    if (!plugin.editorResizable() || (!width && !height))
        return;
    const EditorSize before = plugin.editorSize();
    // Held as a grip drag would hold it: a saved size below the minimum opens at the minimum.
    const EditorSize size = plugin.heldEditorSize({width.value_or(before.w), height.value_or(before.h)});
    plugin.rememberEditorSize(size);
    if (plugin.editorWindow() != nullptr)
        plugin.requestEditorSize(static_cast<int>(std::lround(size.w * plugin.zoom)),
                                 static_cast<int>(std::lround(size.h * plugin.zoom)));
}

// Shared by the full state and presets.
void applyRead(Plugin& plugin, const ReadState& read) {
    plugin.applyStateTexts(read.texts);
    for (const TextEntry& t : read.texts)
        if (t.key == "zel.preset")
            plugin.presetName = t.value;
    std::optional<float> width;
    std::optional<float> height;
    for (const NumberEntry& n : read.numbers) {
        if (n.key == "ui.zoom")
            plugin.setZoom(n.value);
        else if (n.key == "ui.width")
            width = editorSide(n.value, width);
        else if (n.key == "ui.height")
            height = editorSide(n.value, height);
        else if (n.key == "ui.glow")
            plugin.display.glow = nearestStep(n.value, kGlowSteps);
        else if (n.key == "ui.trails")
            plugin.display.trails = nearestStep(n.value, kTrailsSteps);
    }
    applyEditorSize(plugin, width, height);
    plugin.rescanParams(CLAP_PARAM_RESCAN_VALUES);
}

std::vector<NumberEntry> frameworkNumbers(const Plugin& plugin) {
    std::vector<NumberEntry> numbers{{"ui.zoom", plugin.zoom}};
    if (plugin.editorResizable()) {
        const EditorSize size = plugin.editorSize();
        numbers.push_back({"ui.width", size.w});
        numbers.push_back({"ui.height", size.h});
    }
    const DisplaySettings defaults;
    if (plugin.display.glow != defaults.glow || plugin.display.trails != defaults.trails) {
        numbers.push_back({"ui.glow", plugin.display.glow});
        numbers.push_back({"ui.trails", plugin.display.trails});
    }
    plugin.addStateNumbers(numbers);
    if (plugin.other)
        numbers.push_back({"zel.ab", plugin.abFlag ? 1.0 : 0.0});
    return numbers;
}

// The other A/B setting as a state text of its own: its parameter lines, then its product texts.
std::string otherStateText(const Snapshot& s) {
    std::string text = s.text;
    for (const SharedTextEntry& e : s.texts) {
        std::string key(kTextKeyPrefix);
        key.append(e.key);
        appendTextLine(text, key, e.value ? std::string_view(*e.value) : std::string_view());
    }
    return text;
}

Snapshot snapshotFromStateText(std::string_view text) {
    Snapshot s;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const size_t equals = line.find('=');
        if (line.starts_with(kTextKeyPrefix) && equals != std::string_view::npos) {
            const std::string_view key = line.substr(kTextKeyPrefix.size(), equals - kTextKeyPrefix.size());
            s.texts.push_back(
                {std::string(key), std::make_shared<const std::string>(line.substr(equals + 1))});
        } else if (!line.empty()) {
            s.text.append(line);
            s.text.push_back('\n');
        }
    }
    return s;
}

const FactoryPreset* findFactoryPreset(std::span<const FactoryPreset> presets, std::string_view name) {
    const auto found = std::find_if(presets.rbegin(), presets.rend(),
                                    [&](const FactoryPreset& p) { return p.name == name; });
    return found == presets.rend() ? nullptr : &*found;
}

} // namespace

std::string Plugin::stateText() const {
    std::vector<TextEntry> texts;
    collectStateTexts(texts);
    if (!presetName.empty())
        texts.push_back({"zel.preset", presetName});
    if (other)
        texts.push_back({"zel.other", escapeStateText(otherStateText(*other))});
    return writeStateText(paramValues(), frameworkNumbers(*this), texts);
}

bool Plugin::loadStateText(std::string_view text) {
    const std::optional<ReadState> read = readFull(*this, text);
    if (!read)
        return false;
    applyRead(*this, *read);
    stateNumbersLoaded(read->numbers);
    history.clear();
    otherHistory.clear();
    pending.reset();
    changeDepth = 0;
    abFlag = false;
    other.reset();
    for (const NumberEntry& n : read->numbers)
        if (n.key == "zel.ab")
            abFlag = n.value != 0.0;
    for (const TextEntry& t : read->texts)
        if (t.key == "zel.other")
            other = snapshotFromStateText(unescapeStateText(t.value));
    return true;
}

std::string Plugin::presetText() const {
    std::vector<TextEntry> texts;
    collectStateTexts(texts);
    return writeStateText(paramValues(), {}, texts);
}

std::vector<std::string> Plugin::presetNames() const {
    std::vector<std::string> names;
    for (const FactoryPreset& p : factoryPresets())
        names.push_back(p.name);
    for (std::string& name : presets.list())
        names.push_back(std::move(name));
    return names;
}

bool Plugin::loadPreset(std::string_view name) {
    std::optional<std::string> text;
    if (const FactoryPreset* builtIn = findFactoryPreset(factoryPresets(), name))
        text = builtIn->text;
    else
        text = presets.read(name);
    if (!text)
        return false;
    beginChange();
    const std::optional<ReadState> read = readFull(*this, *text);
    if (read) {
        applyRead(*this, *read);
        presetName = name;
    }
    endChange();
    return read.has_value();
}

bool Plugin::savePreset(std::string_view name) {
    if (!presets.save(name, presetText()))
        return false;
    presetName = sanitizePresetName(name);
    return true;
}

bool Plugin::stateSave(const clap_plugin* plugin, const clap_ostream* stream) noexcept {
    if (stream == nullptr || stream->write == nullptr)
        return false;
    return orFailure(false, [&] {
        const std::string text = fromClap(plugin)->stateText();
        size_t written = 0;
        while (written < text.size()) {
            const int64_t n = stream->write(stream, text.data() + written, text.size() - written);
            if (n <= 0)
                return false;
            written += std::min(static_cast<size_t>(n), text.size() - written);
        }
        return true;
    });
}

bool Plugin::stateLoad(const clap_plugin* plugin, const clap_istream* stream) noexcept {
    if (stream == nullptr || stream->read == nullptr)
        return false;
    return orFailure(false, [&] {
        std::string text;
        std::array<char, kStreamChunk> chunk;
        for (;;) {
            const int64_t n = stream->read(stream, chunk.data(), chunk.size());
            if (n < 0)
                return false;
            if (n == 0)
                break;
            text.append(chunk.data(), std::min(static_cast<size_t>(n), chunk.size()));
        }
        return fromClap(plugin)->loadStateText(text);
    });
}

} // namespace zel
