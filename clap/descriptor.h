#pragma once
#include "clap/clap_extras.h"
#include "plugin/identity.h"

#include <vector>

namespace zel {

// A product's identity as a CLAP descriptor record. The texts are the identity's own, so the identity
// must outlive it; the feature list gets the terminating null CLAP wants.
class ClapDescriptor final {
public:
    explicit ClapDescriptor(const PluginIdentity& identity);

    ClapDescriptor(const ClapDescriptor&) = delete;
    ClapDescriptor& operator=(const ClapDescriptor&) = delete;

    const clap_plugin_descriptor* get() const { return &record; }

private:
    std::vector<const char*> features;
    clap_plugin_descriptor record{};
};

} // namespace zel
