// The product's state as a host sees it: through the built module and its "clap.state" extension.
#include "plugin/clap_extras.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Module {
    void* handle = nullptr;
    const clap_plugin_entry* entry = nullptr;

    Module() {
        handle = ::dlopen(ZEL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        entry = static_cast<const clap_plugin_entry*>(::dlsym(handle, "clap_entry"));
        if (entry != nullptr && !entry->init(ZEL_MODULE_PATH))
            entry = nullptr;
    }
    ~Module() {
        if (entry != nullptr)
            entry->deinit();
        if (handle != nullptr)
            ::dlclose(handle);
    }
};

struct Instance {
    clap_host host{};
    const clap_plugin* plugin = nullptr;
    const clap_plugin_state* state = nullptr;

    explicit Instance(const Module& module) {
        host.clap_version = CLAP_VERSION_INIT;
        host.name = "state test";
        host.get_extension = [](const clap_host*, const char*) -> const void* { return nullptr; };
        host.request_restart = [](const clap_host*) {};
        host.request_process = [](const clap_host*) {};
        host.request_callback = [](const clap_host*) {};
        const auto* factory =
            static_cast<const clap_plugin_factory*>(module.entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
        if (factory == nullptr || factory->get_plugin_count(factory) == 0)
            return;
        plugin = factory->create_plugin(factory, &host, factory->get_plugin_descriptor(factory, 0)->id);
        if (plugin == nullptr || !plugin->init(plugin))
            return;
        state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    }
    ~Instance() {
        if (plugin != nullptr)
            plugin->destroy(plugin);
    }

    // Saves through a stream that takes one byte per call.
    std::string save() const {
        struct Sink {
            std::string text;
        } sink;
        const clap_ostream out{&sink, [](const clap_ostream* s, const void* data, uint64_t size) -> int64_t {
                                   if (size == 0)
                                       return 0;
                                   static_cast<Sink*>(s->ctx)->text.push_back(
                                       *static_cast<const char*>(data));
                                   return 1;
                               }};
        EXPECT_TRUE(state->save(plugin, &out));
        return sink.text;
    }

    bool load(const std::string& text) const {
        struct Source {
            const std::string& text;
            size_t position = 0;
        } source{text};
        const clap_istream in{&source, [](const clap_istream* s, void* data, uint64_t size) -> int64_t {
                                  auto* src = static_cast<Source*>(s->ctx);
                                  const size_t n = std::min<size_t>(size, src->text.size() - src->position);
                                  std::memcpy(data, src->text.data() + src->position, n);
                                  src->position += n;
                                  return static_cast<int64_t>(n);
                              }};
        return state->load(plugin, &in);
    }
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        result.push_back(line);
    return result;
}

struct ModuleStateTest : ::testing::Test {
    Module module;

    void SetUp() override {
        ASSERT_NE(module.handle, nullptr) << ::dlerror();
        ASSERT_NE(module.entry, nullptr);
    }
};

TEST_F(ModuleStateTest, FreshStateHasParamsEditorAndEightShapes) {
    Instance instance(module);
    ASSERT_NE(instance.state, nullptr);
    const std::string text = instance.save();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> expected{
        "zel-state 1", "depth=100", "swing=0",   "smooth=10",     "rate=4",        "timing=0",
        "speed=1",     "pattern=0", "switch=1",  "trigger=0",     "threshold=-24", "complexity=50",
        "mix=100",     "delta=0",   "ui.zoom=1", "ui.width=1120", "ui.height=640"};
    const std::vector<std::string> all = lines(text);
    ASSERT_GE(all.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(all[i], expected[i]) << "line " << i;
    ASSERT_EQ(all.size(), expected.size() + 8) << text;
    for (size_t i = 0; i < 8; ++i) {
        const std::string prefix = "text.shape" + std::to_string(i) + "=";
        EXPECT_TRUE(all[expected.size() + i].starts_with(prefix)) << all[expected.size() + i];
        EXPECT_GT(all[expected.size() + i].size(), prefix.size()) << "a shape text is not empty";
    }
    for (const char* key : {"ui.glow=", "zel.ab=", "text.zel.preset=", "text.zel.other="})
        EXPECT_EQ(text.find(std::string("\n") + key), std::string::npos) << key;
}

TEST_F(ModuleStateTest, LoadThenSaveGivesTheSameBytes) {
    Instance source(module);
    ASSERT_NE(source.state, nullptr);
    ASSERT_TRUE(source.load("zel-state 1\ndepth=50\nrate=3.6\nthreshold=-100\nui.zoom=7\nui.glow=0.3\n"
                            "text.zel.preset=My Pump\n"));
    const std::string text = source.save();
    EXPECT_NE(text.find("\ndepth=50\n"), std::string::npos);
    EXPECT_NE(text.find("\nrate=4\n"), std::string::npos);
    EXPECT_NE(text.find("\nthreshold=-60\n"), std::string::npos);
    EXPECT_NE(text.find("\nui.zoom=3\n"), std::string::npos);
    EXPECT_EQ(text.find("ui.glow"), std::string::npos) << "0.3 snaps to the default glow";
    EXPECT_NE(text.find("\ntext.zel.preset=My Pump\n"), std::string::npos);

    Instance copy(module);
    ASSERT_TRUE(copy.load(text));
    EXPECT_EQ(copy.save(), text);
}

TEST_F(ModuleStateTest, RefusedTextChangesNothing) {
    Instance instance(module);
    ASSERT_NE(instance.state, nullptr);
    const std::string before = instance.save();
    EXPECT_FALSE(instance.load("zel-stat"));
    EXPECT_FALSE(instance.load(std::string(1 << 20, '\x7f')));
    EXPECT_EQ(instance.save(), before);
}

} // namespace
