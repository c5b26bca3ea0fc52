#pragma once
// The effect through the built module, active at 48 kHz, with its presets inside the test's own folder, and
// the two ways the effect tests set it up: shapes through the state, parameters through events.
#include "support/module_host.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace zel::test {

class ModuleEffectFixture : public testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<ModuleHost>(ZEL_MODULE_PATH);
        ASSERT_TRUE(host->create()) << host->error();
        ASSERT_TRUE(host->activate(48000.0)) << host->error();
    }

    // Sets shapes through the state, leaving every parameter as it is.
    void loadShapes(std::initializer_list<std::pair<int, std::string>> shapes) {
        std::string text = "zel-state 1\n";
        for (const auto& [pattern, shape] : shapes)
            text += "text.shape" + std::to_string(pattern) + "=" + shape + "\n";
        ASSERT_TRUE(host->loadState(text));
    }
    // Parameters set through events at frame 0 of a short block, then the engine reset to take them whole.
    void setParams(std::initializer_list<std::pair<clap_id, double>> values) {
        for (const auto& [id, value] : values)
            host->queueParam(id, value);
        host->process(StereoBuffer::silence(1));
        host->plugin()->reset(host->plugin());
    }

    TempFolder folder;
    ScopedEnv presetsEnv{"ZEL_PRESETS", folder.path().string()};
    std::unique_ptr<ModuleHost> host;
};

} // namespace zel::test
