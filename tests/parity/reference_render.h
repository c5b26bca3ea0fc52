#pragma once
// One fixed session, played through the built module by the test host: the same input, transport and
// automation on every platform, so that the Linux and the Windows module can be held against each other.
#include "support/module_host.h"

#include <optional>
#include <string>

namespace zel::test {

struct ReferenceRender {
    StereoBuffer output;
    std::string state; // the state text saved after the last block
};

// The session's input: clicks every 100 ms over a quiet triangle tone.
StereoBuffer referenceInput();

// Plays the session through the module at `modulePath`; none, with `error` set, when the host fails.
std::optional<ReferenceRender> renderReference(const char* modulePath, std::string& error);

// The render as files in `folder`: "output.f32" (left then right, little-endian 32-bit floats) and
// "state.txt".
bool writeReference(const ReferenceRender& render, const std::string& folder);
std::optional<ReferenceRender> readReference(const std::string& folder);

} // namespace zel::test
