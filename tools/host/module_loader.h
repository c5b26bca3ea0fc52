#pragma once
#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <memory>
#include <string>

namespace zel::host {

// One CLAP module, opened as a DAW opens it: dlopen, clap_entry, init, the plug-in factory. Closing calls
// deinit and dlclose. Every plug-in created from the factory must be destroyed before the module goes.
class Module final {
public:
    // Throws HostError with a one-line reason when the file is missing, does not load, has no clap_entry, an
    // incompatible CLAP version, refuses init or offers no plug-in factory.
    explicit Module(const std::string& path);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const std::string& path() const { return path_; }
    const clap_plugin_factory& factory() const { return *factory_; }
    // Any other factory the module offers, or null.
    const void* otherFactory(const char* id) const { return entry_->get_factory(id); }

private:
    struct LibraryCloser {
        void operator()(void* handle) const;
    };

    std::string path_;
    std::unique_ptr<void, LibraryCloser> library_;
    const clap_plugin_entry* entry_ = nullptr;
    const clap_plugin_factory* factory_ = nullptr;
};

} // namespace zel::host
