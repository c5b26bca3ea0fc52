#pragma once
// Loads the built module the way a host does: dlopen, then everything through clap_entry.
#include "plugin/clap_test_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace zel::test {

class Module {
public:
    Module() {
        handle = dlopen(ZEL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr)
            entry = static_cast<const clap_plugin_entry*>(dlsym(handle, "clap_entry"));
    }
    ~Module() {
        if (handle != nullptr)
            dlclose(handle);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    void* handle = nullptr;
    const clap_plugin_entry* entry = nullptr;
};

class ModuleTest : public testing::Test {
protected:
    void SetUp() override {
        // Presets written by the module stay inside the test's own folder.
        folder = std::filesystem::temp_directory_path() / ("zel-module-tests-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        setenv("ZEL_PRESETS", folder.c_str(), 1);
        ASSERT_NE(module.handle, nullptr) << dlerror();
        ASSERT_NE(module.entry, nullptr);
        ASSERT_TRUE(module.entry->init(ZEL_MODULE_PATH));
        factory = static_cast<const clap_plugin_factory*>(module.entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
        ASSERT_NE(factory, nullptr);
        descriptor = factory->get_plugin_descriptor(factory, 0);
        ASSERT_NE(descriptor, nullptr);
    }
    void TearDown() override {
        for (const clap_plugin* p : created)
            p->destroy(p);
        if (module.entry != nullptr)
            module.entry->deinit();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    const clap_plugin* create() {
        const clap_plugin* p = factory->create_plugin(factory, host.get(), descriptor->id);
        if (p != nullptr) {
            created.push_back(p);
            EXPECT_TRUE(p->init(p));
        }
        return p;
    }

    template <class T>
    static const T* extension(const clap_plugin* p, const char* id) {
        return static_cast<const T*>(p->get_extension(p, id));
    }

    Module module;
    TestHost host;
    std::filesystem::path folder;
    const clap_plugin_factory* factory = nullptr;
    const clap_plugin_descriptor* descriptor = nullptr;
    std::vector<const clap_plugin*> created;
};

} // namespace zel::test
