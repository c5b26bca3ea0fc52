#pragma once
#include <span>

namespace zel {

// Who the product is, in one record that every format's face reads: hosts show these texts and store
// sessions under the id, so none of them may change between builds of one version. Texts are constant and
// live as long as the program; empty ones are "", never null.
struct PluginIdentity {
    const char* id = "";
    const char* name = "";
    const char* vendor = "";
    // The build's version: kBuildVersion for every product of this build.
    const char* version = "";
    const char* url = "";
    const char* manualUrl = "";
    const char* supportUrl = "";
    const char* description = "";
    // Feature words in the vocabulary most formats share ("audio-effect", "utility", "stereo"); each face
    // maps them onto its own categories.
    std::span<const char* const> features{};
};

} // namespace zel
