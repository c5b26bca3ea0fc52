/*
 * Gives each test a freshly initialised module, a host and a private preset folder. SetUp
 * initialises the entry and finds the factory and first descriptor, which create() needs; TearDown
 * destroys the recorded plug-ins before deinit.
 */
#pragma once
// The built module loaded the way a host loads it: dlopen, then everything through clap_entry.
#include "support/clap_test_host.h"
#include "support/module_host.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <vector>

namespace zel::test {

class ModuleTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs, hence its null check
        // on the entry.
        ASSERT_TRUE(module.loaded()) << module.error();
        ASSERT_NE(module.entry(), nullptr);
        ASSERT_TRUE(module.entry()->init(ZEL_MODULE_PATH));
        factory =
            static_cast<const clap_plugin_factory*>(module.entry()->get_factory(CLAP_PLUGIN_FACTORY_ID));
        ASSERT_NE(factory, nullptr);
        descriptor = factory->get_plugin_descriptor(factory, 0);
        ASSERT_NE(descriptor, nullptr);
    }
    void TearDown() override {
        for (const clap_plugin* p : created)
            p->destroy(p);
        if (module.entry() != nullptr)
            module.entry()->deinit();
    }

    const clap_plugin* create() {
        const clap_plugin* p = factory->create_plugin(factory, host.get(), descriptor->id);
        if (p != nullptr) {
            // Recorded before init, so a plug-in whose init fails is still destroyed. Tests must
            // not destroy it themselves.
            created.push_back(p);
            EXPECT_TRUE(p->init(p));
        }
        return p;
    }

    template <class T>
    static const T* extension(const clap_plugin* p, const char* id) {
        return static_cast<const T*>(p->get_extension(p, id));
    }

    // Presets written by the module stay inside the test's own folder.
    TempFolder folder;
    // Declared before the module so that the variable is set when the library loads.
    ScopedEnv presetsEnv{"ZEL_PRESETS", folder.path().string()};
    ClapModule module{ZEL_MODULE_PATH};
    TestHost host;
    const clap_plugin_factory* factory = nullptr;
    const clap_plugin_descriptor* descriptor = nullptr;
    std::vector<const clap_plugin*> created;
};

} // namespace zel::test
