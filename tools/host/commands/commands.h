#pragma once
#include <span>
#include <string_view>

// Each command takes the arguments after its name and returns the process exit code. Failures throw
// HostError or UsageError (tools/host/host_error.h); main reports them.
namespace zel::host {

std::string_view infoUsage();
int runInfo(std::span<const std::string_view> arguments);

std::string_view renderUsage();
int runRender(std::span<const std::string_view> arguments);

std::string_view presetsUsage();
int runPresets(std::span<const std::string_view> arguments);

std::string_view stateUsage();
int runState(std::span<const std::string_view> arguments);

std::string_view editorUsage();
int runEditor(std::span<const std::string_view> arguments);

} // namespace zel::host
