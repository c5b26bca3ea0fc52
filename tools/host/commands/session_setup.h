#pragma once
#include "tools/host/audio_file.h"
#include "tools/host/plugin_session.h"
#include "tools/host/port_layout.h"

#include <optional>
#include <string>
#include <vector>

// Steps that several commands share: preparing a plug-in from the command line's state, preset and settings.
namespace zel::host {

struct ParamSetting {
    std::string key;
    std::string value;
};

// "key=value"; throws UsageError otherwise.
ParamSetting parseSetting(std::string_view text);
// A preset name for --preset; throws UsageError when it is empty.
std::string parsePresetName(std::string_view text);

// How a command sets the plug-in up before it runs, in this order: the saved state, the preset, the settings.
struct SessionSetup {
    std::string stateInPath;
    std::string preset;
    std::vector<ParamSetting> settings;
};

// Reads the state file before the module is loaded, so a missing file costs no plug-in start-up.
std::string readStateFile(const std::string& path);
// Written beside the target and renamed over it: a failed write leaves the old file whole.
void writeStateFile(const std::string& path, const std::string& text);

// The listed preset `wanted` names: itself, else the one name that differs from it only in letter case (with
// a note). Throws HostError suggesting the nearest names when there is neither.
std::string resolvePresetName(const PluginSession& session, const std::string& wanted);

// Applies the setup to an inactive plug-in; `stateText` is the content of setup.stateInPath.
void prepareSession(PluginSession& session, const SessionSetup& setup, const std::string& stateText);

// Hands the settings to the plug-in with a parameter flush (main thread, plug-in inactive).
void applySettings(PluginSession& session, const std::vector<ParamSetting>& settings);

// The sidechain file, or nothing when none was asked for. Throws HostError when the plug-in has no sidechain
// input; warns when the file's rate differs from `rate`.
std::optional<StereoAudio> readSidechain(const std::string& path, const PortLayout& layout, double rate);

// Warns about an audio file that was cut short, holds non-finite samples or has channels that are dropped.
void noteInputProblems(const std::string& path, const StereoAudio& audio);

void warn(const std::string& message);

} // namespace zel::host
