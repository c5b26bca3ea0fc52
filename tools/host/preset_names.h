#pragma once
#include <optional>
#include <string>
#include <vector>

// How a preset name typed on the command line finds the plug-in's listed names.
namespace zel::host {

// The one listed name that equals `wanted` apart from ASCII letter case; nothing when none or several do.
std::optional<std::string> caseInsensitiveMatch(const std::vector<std::string>& names,
                                                const std::string& wanted);

// Up to `count` listed names close to `wanted`, nearest first: names that contain it (in any case), then
// those within a few typing mistakes of it. Empty when nothing is near.
std::vector<std::string> nearestNames(const std::vector<std::string>& names, const std::string& wanted,
                                      size_t count);

} // namespace zel::host
