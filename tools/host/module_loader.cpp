/*
 * Opens a CLAP module and holds it ready for creating plug-ins. The constructor checks the file,
 * loads the library, finds and initialises its entry and fetches the plug-in factory, throwing
 * HostError at the first step that fails. The entry and factory pointers lead into the loaded
 * library, so they are valid only while its handle is open.
 */
#include "tools/host/module_loader.h"

#include "tools/host/host_error.h"
#include "tools/host/numbers.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace zel::host {

namespace {

std::string versionText(const clap_version& version) {
    return formatInteger(version.major) + "." + formatInteger(version.minor) + "." +
           formatInteger(version.revision);
}

// dlopen searches the library path for a bare file name; a module named on the command line is a file.
std::string absolutePath(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

// Messages show the path as the user typed it, while the test uses the absolute one. Permissions
// are not tested here; dlopen reports those failures.
void checkReadableFile(const std::string& shown, const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
        throw HostError("module " + shown + " does not exist");
    }
    if (std::filesystem::is_directory(status)) {
        throw HostError("module " + shown + " is a directory, not a CLAP module file");
    }
}

} // namespace

void Module::LibraryCloser::operator()(void* handle) const {
    dlclose(handle);
}

Module::Module(const std::string& path) : path_(absolutePath(path)) {
    checkReadableFile(path, path_);
    // RTLD_NOW makes unresolved functions fail here rather than at their first call, and
    // RTLD_LOCAL keeps the module's symbols from resolving references in libraries loaded later.
    library_.reset(dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!library_) {
        const char* reason = dlerror();
        throw HostError("cannot load module " + path + ": " + (reason ? reason : "unknown error"));
    }
    entry_ = static_cast<const clap_plugin_entry*>(dlsym(library_.get(), "clap_entry"));
    if (!entry_) {
        throw HostError(path + " is not a CLAP module: it exports no clap_entry");
    }
    if (!clap_version_is_compatible(entry_->clap_version)) {
        throw HostError(path + " uses CLAP " + versionText(entry_->clap_version) +
                        ", which this host cannot load");
    }
    if (!entry_->init || !entry_->get_factory || !entry_->init(path_.c_str())) {
        throw HostError(path + ": the module's clap_entry init failed");
    }
    factory_ = static_cast<const clap_plugin_factory*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (!factory_ || !factory_->get_plugin_count || !factory_->get_plugin_descriptor ||
        !factory_->create_plugin) {
        // A throwing constructor never reaches ~Module, so the successful init has to be balanced
        // here. The library_ member still closes the handle.
        if (entry_->deinit) {
            entry_->deinit();
        }
        throw HostError(path + " offers no CLAP plug-in factory");
    }
}

// The body runs before the members are destroyed, so deinit is called while the library is still
// loaded; library_ closes it afterwards.
Module::~Module() {
    if (entry_->deinit) {
        entry_->deinit();
    }
}

} // namespace zel::host
