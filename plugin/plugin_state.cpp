// The plug-in's state text: the host's saved state, presets by name, and what a load applies.
#include "plugin/plugin.h"
#include "plugin/state_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace zel {

namespace {

// The beginnings of what a failed preset load or save tells the user.
constexpr std::string_view kNotLoaded = "Not loaded: ";
constexpr std::string_view kNotSaved = "Not saved: ";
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

// A full state stands for the whole setting, so a key the writer leaves out at its default means that
// default; a preset changes only what it names.
enum class LoadKind { FullState, Preset };

// The framework's own settings of a text, gathered before any of them is applied: a text that repeats a key
// (thousands of "ui.zoom" lines, say) costs one zoom change and one resize request, not one per line.
struct FrameworkSettings {
    std::optional<std::string> presetName;
    std::optional<double> zoom;
    std::optional<float> width;
    std::optional<float> height;
    std::optional<float> glow;
    std::optional<float> trails;
};

FrameworkSettings frameworkSettings(const ReadState& read) {
    FrameworkSettings settings;
    for (const TextEntry& t : read.texts)
        if (t.key == "zel.preset")
            settings.presetName = t.value;
    for (const NumberEntry& n : read.numbers) {
        if (n.key == "ui.zoom")
            settings.zoom = n.value;
        else if (n.key == "ui.width")
            settings.width = editorSide(n.value, settings.width);
        else if (n.key == "ui.height")
            settings.height = editorSide(n.value, settings.height);
        else if (n.key == "ui.glow")
            settings.glow = nearestStep(n.value, kGlowSteps);
        else if (n.key == "ui.trails")
            settings.trails = nearestStep(n.value, kTrailsSteps);
    }
    return settings;
}

void withOmittedDefaults(FrameworkSettings& settings) {
    const DisplaySettings defaults;
    settings.presetName = settings.presetName.value_or(std::string());
    settings.glow = settings.glow.value_or(defaults.glow);
    settings.trails = settings.trails.value_or(defaults.trails);
}

void applyRead(Plugin& plugin, const ReadState& read, LoadKind kind) {
    plugin.applyStateTexts(read.texts);
    FrameworkSettings settings = frameworkSettings(read);
    if (kind == LoadKind::FullState)
        withOmittedDefaults(settings);
    if (settings.presetName)
        plugin.presetName = *settings.presetName;
    if (settings.zoom)
        plugin.setZoom(*settings.zoom);
    if (settings.glow)
        plugin.display.glow = *settings.glow;
    if (settings.trails)
        plugin.display.trails = *settings.trails;
    applyEditorSize(plugin, settings.width, settings.height);
    plugin.valuesChangedWithoutEdits();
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
    // The host knows what it loaded: nothing of this load is reported to it as unsaved.
    struct HostLoad {
        bool& flag;
        explicit HostLoad(bool& f) : flag(f) { flag = true; }
        ~HostLoad() { flag = false; }
        HostLoad(const HostLoad&) = delete;
        HostLoad& operator=(const HostLoad&) = delete;
    } hostLoad(loadingHostState);
    applyRead(*this, *read, LoadKind::FullState);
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
    const std::span<const FactoryPreset> builtIns = factoryPresets();
    std::vector<std::string> names;
    names.reserve(builtIns.size());
    for (const FactoryPreset& p : builtIns)
        names.push_back(p.name);
    std::vector<std::string> user = presets.list(builtIns);
    names.insert(names.end(), std::make_move_iterator(user.begin()), std::make_move_iterator(user.end()));
    return names;
}

const std::vector<std::string>& Plugin::presetListing(bool refresh) {
    if (refresh || !listing)
        listing = presetNames();
    return *listing;
}

bool Plugin::loadPreset(std::string_view name) {
    std::optional<std::string> text;
    std::string problem;
    presetNotFound = false;
    if (const FactoryPreset* builtIn = findFactoryPreset(factoryPresets(), name))
        text = builtIn->text;
    else
        text = presets.read(name, &problem, &presetNotFound);
    if (!text) {
        presetProblem = std::string(kNotLoaded) + problem;
        return false;
    }
    beginChange();
    const std::optional<ReadState> read = readFull(*this, *text);
    if (read) {
        applyRead(*this, *read, LoadKind::Preset);
        presetName = name;
        presetProblem.clear();
    } else {
        presetProblem = std::string(kNotLoaded) + "it is not a preset file";
    }
    endChange();
    return read.has_value();
}

bool Plugin::savePreset(std::string_view typed) {
    const std::string name = savedPresetName(typed, factoryPresets());
    std::string problem = "the name is empty";
    if (name.empty() || !presets.save(name, presetText(), &problem)) {
        presetProblem = std::string(kNotSaved) + problem;
        return false;
    }
    presetProblem.clear();
    if (name != presetName) {
        presetName = name;
        stateChanged();
    }
    return true;
}

} // namespace zel
