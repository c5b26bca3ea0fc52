/*
 * Checks the setup options, gathers what they name and applies it to a session. Mistakes in the
 * command line raise UsageError, while trouble with files or the plug-in raises HostError. State
 * text travels apart from its path: readStateFile fetches it and the caller hands it to
 * prepareSession, which uses the path to decide whether there is a state to load.
 */
#include "tools/host/commands/session_setup.h"

#include "presets/file_replace.h"
#include "tools/host/event_lists.h"
#include "tools/host/host_error.h"
#include "tools/host/numbers.h"
#include "tools/host/param_lookup.h"
#include "tools/host/preset_names.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>

namespace zel::host {

ParamSetting parseSetting(std::string_view text) {
    // The first '=' splits, so a value may hold more of them: `a=b=c` gives key `a` and value
    // `b=c`. `a=` passes with an empty value, while `=3` is refused.
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        throw UsageError("--set takes key=value, not '" + std::string(text) + "'");
    }
    return {std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

std::string parsePresetName(std::string_view text) {
    // prepareSession reads an empty preset as "none asked for", so an empty name let through here
    // would be dropped silently.
    if (text.empty()) {
        throw UsageError("--preset needs a name");
    }
    return std::string(text);
}

std::string readStateFile(const std::string& path) {
    // No path gives the same empty text as an empty file; prepareSession tells them apart by the
    // path, so an empty file still reaches loadState.
    if (path.empty()) {
        return {};
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw HostError("cannot read state file " + path);
    }
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The iterators stop at a read error just as they do at the end of the file, so this check is
    // what keeps a partial state from passing as a whole one.
    if (file.bad()) {
        throw HostError("error reading state file " + path);
    }
    return text;
}

std::string resolvePresetName(const PluginSession& session, const std::string& wanted) {
    constexpr size_t kSuggestions = 3;
    if (!session.hasPresets()) {
        return wanted; // loading says that the plug-in has none
    }
    std::vector<std::string> names;
    for (const PresetInfo& preset : session.presets()) {
        names.push_back(preset.name);
    }
    // An exact match goes first, so a list holding both `Pad` and `pad` yields the one typed,
    // without a note.
    if (std::find(names.begin(), names.end(), wanted) != names.end()) {
        return wanted;
    }
    if (const std::optional<std::string> match = caseInsensitiveMatch(names, wanted)) {
        warn("note: no preset is named '" + wanted + "'; loading '" + *match + "'");
        return *match;
    }
    const std::vector<std::string> nearest = nearestNames(names, wanted, kSuggestions);
    std::string message = "plug-in has no preset named '" + wanted + "'";
    // For nearest names A and B the message gains " (did you mean 'A', 'B" here, and the line
    // after the loop closes the quote and the bracket.
    for (size_t i = 0; i < nearest.size(); ++i) {
        message += (i == 0 ? " (did you mean '" : "', '") + nearest[i];
    }
    message += nearest.empty() ? " (zel-host presets lists them)" : "'? zel-host presets lists them)";
    throw HostError(message);
}

void prepareSession(PluginSession& session, const SessionSetup& setup, const std::string& stateText) {
    if (!setup.stateInPath.empty()) {
        try {
            session.loadState(stateText);
        } catch (const HostError& error) {
            // The session is given only text, so the file's name has to be added here.
            throw HostError(std::string(error.what()) + " in " + setup.stateInPath);
        }
    }
    if (!setup.preset.empty()) {
        session.loadPreset(resolvePresetName(session, setup.preset));
    }
    applySettings(session, setup.settings);
}

void applySettings(PluginSession& session, const std::vector<ParamSetting>& settings) {
    // Returning first lets a plug-in without parameters through when no setting was asked for.
    if (settings.empty()) {
        return;
    }
    if (!session.hasParams()) {
        throw HostError("plug-in has no parameters to --set");
    }
    ParamLookup lookup(session);
    InputEvents events;
    for (const ParamSetting& setting : settings) {
        const ParamInfo& param = lookup.find(setting.key);
        // Every setting is looked up before the single flush, so a lookup that throws leaves the
        // plug-in with none of them applied. All carry time 0 and keep their order.
        events.addParamValue(param.id, lookup.readValue(param, setting.value), 0);
    }
    OutputEvents ignored;
    session.flushParams(events, ignored);
}

std::optional<StereoAudio> readSidechain(const std::string& path, const PortLayout& layout, double rate) {
    if (path.empty()) {
        return std::nullopt;
    }
    if (!layout.hasSidechain()) {
        throw HostError("plug-in has no sidechain input");
    }
    StereoAudio sidechain = readStereoFile(path);
    noteInputProblems(path, sidechain);
    // The samples are returned unchanged, so a 44100 Hz file used at 48000 Hz runs about 1.09
    // times as fast.
    if (sidechain.sampleRate != rate) {
        warn("note: " + path + " is at " + formatShortest(sidechain.sampleRate) + " Hz and is used at " +
             formatShortest(rate) + " Hz without resampling");
    }
    return sidechain;
}

void noteInputProblems(const std::string& path, const StereoAudio& audio) {
    // Without a declared length there is nothing to compare. With 1000 frames declared and 900
    // read it warns; more frames than declared pass quietly.
    if (audio.declaredFrames && *audio.declaredFrames > audio.frames()) {
        warn("warning: " + path + " is cut short: read " +
             formatInteger(static_cast<long long>(audio.frames())) + " of the " +
             formatInteger(static_cast<long long>(*audio.declaredFrames)) + " frames its header declares");
    }
    if (audio.fileChannels > 2) {
        warn("note: " + path + " has " + formatInteger(audio.fileChannels) +
             " channels; only the first two are used");
    }
    if (audio.nonFiniteSamples > 0) {
        warn("warning: " + path + " holds " + formatInteger(static_cast<long long>(audio.nonFiniteSamples)) +
             " samples that are not finite (NaN or infinity); they are passed on as they are");
    }
}

void writeStateFile(const std::string& path, const std::string& text) {
    if (!replaceFileContents(path, text)) {
        throw HostError("cannot write state file " + path + " (an old file there is left as it was)");
    }
}

// Messages go to standard error because commands such as `state` write their result to standard
// output.
void warn(const std::string& message) {
    std::cerr << "zel-host: " << message << '\n';
}

} // namespace zel::host
