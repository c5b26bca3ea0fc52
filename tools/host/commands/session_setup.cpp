#include "tools/host/commands/session_setup.h"

#include "tools/host/event_lists.h"
#include "tools/host/host_error.h"
#include "tools/host/numbers.h"
#include "tools/host/param_lookup.h"

#include <fstream>
#include <iostream>
#include <iterator>

namespace zel::host {

ParamSetting parseSetting(std::string_view text) {
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        throw UsageError("--set takes key=value, not '" + std::string(text) + "'");
    }
    return {std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

std::string parsePresetName(std::string_view text) {
    if (text.empty()) {
        throw UsageError("--preset needs a name");
    }
    return std::string(text);
}

std::string readStateFile(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw HostError("cannot read state file " + path);
    }
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        throw HostError("error reading state file " + path);
    }
    return text;
}

void writeStateFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) {
        throw HostError("cannot write state file " + path);
    }
}

void prepareSession(PluginSession& session, const SessionSetup& setup, const std::string& stateText) {
    if (!setup.stateInPath.empty()) {
        try {
            session.loadState(stateText);
        } catch (const HostError& error) {
            throw HostError(std::string(error.what()) + " in " + setup.stateInPath);
        }
    }
    if (!setup.preset.empty()) {
        session.loadPreset(setup.preset);
    }
    applySettings(session, setup.settings);
}

void applySettings(PluginSession& session, const std::vector<ParamSetting>& settings) {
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
    if (sidechain.sampleRate != rate) {
        warn("note: " + path + " is at " + formatShortest(sidechain.sampleRate) + " Hz and is used at " +
             formatShortest(rate) + " Hz without resampling");
    }
    return sidechain;
}

void warn(const std::string& message) {
    std::cerr << "zel-host: " << message << '\n';
}

} // namespace zel::host
