// The Windows module loaded as a Windows host loads it: LoadLibrary, GetProcAddress("clap_entry"), then
// everything through the entry.
#include "parity/reference_render.h"
#include "support/clap_test_host.h"
#include "support/module_host.h"
#include "support/shared_library.h"
#include "windows/windows_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zel::test {
namespace {

// Members are built in the order they are declared and destroyed in reverse, so the module is
// constructed with ZEL_PRESETS already naming the fresh folder, and it is gone before the variable
// is restored and the folder deleted.
class WindowsModuleTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests use the entry and the
    // factory without checking that the module loaded.
    void SetUp() override { ASSERT_TRUE(module.init()) << module.error(); }

    WindowsTempFolder presets{L"zel-module-presets"};
    WideEnv presetsEnv{L"ZEL_PRESETS", presets.path().wstring()};
    ClapModule module{ZEL_MODULE_PATH};
};

TEST_F(WindowsModuleTest, EntryAndFactory) {
    const clap_plugin_entry* entry = module.entry();
    EXPECT_EQ(entry->clap_version.major, 1u);
    const clap_plugin_factory* factory = module.factory();
    ASSERT_NE(factory, nullptr);
    // The id names a factory other than the plug-in factory; the expected answer is null, not the
    // plug-in factory under a wrong name.
    EXPECT_EQ(entry->get_factory("clap.plugin-factory-info-as-vst3/0"), nullptr);
    ASSERT_EQ(factory->get_plugin_count(factory), 1u);
    const clap_plugin_descriptor* descriptor = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_STREQ(descriptor->id, "com.vemko.tovrin");
    EXPECT_STREQ(descriptor->vendor, "Vemko");
    // With a count of 1 the only valid index is 0, so index 1 is the first one past the end.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
    TestHost host;
    // The id ends in a space: it must match exactly, and a comparison by prefix or after trimming
    // would create a plug-in here.
    EXPECT_EQ(factory->create_plugin(factory, host.get(), "com.vemko.tovrin "), nullptr);
}

TEST_F(WindowsModuleTest, ParametersAndTheirTexts) {
    ModuleHost host(module);
    ASSERT_TRUE(host.create()) << host.error();
    const auto* params = host.extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    ASSERT_NE(params, nullptr);
    ASSERT_EQ(params->count(host.plugin()), 13u);
    clap_param_info info{};
    // get_info takes an index, from 0 to 12 here, while the text calls below take a parameter's
    // id.
    ASSERT_TRUE(params->get_info(host.plugin(), 5, &info));
    EXPECT_STREQ(info.name, "Speed");
    EXPECT_EQ(info.min_value, 0.05);
    EXPECT_EQ(info.max_value, 20.0);
    EXPECT_FALSE(params->get_info(host.plugin(), 13, &info));

    // Number texts must not depend on the C run-time of the platform (decimal point, rounding, "-inf").
    const struct {
        clap_id id;
        double value;
        const char* text;
    } cases[] = {{0, 37.0, "37 %"}, {9, -6.5, "-6.5 dB"}, {3, 7.0, "4/1"}, {12, 1.0, "On"}, {4, 3.0, "Free"}};
    for (const auto& c : cases) {
        const std::optional<std::string> text = host.paramText(c.id, c.value);
        ASSERT_TRUE(text.has_value()) << c.id;
        // None of the cases has this value, so a text_to_value that returns true without writing
        // its result still fails the comparison.
        double back = -999.0;
        ASSERT_TRUE(params->text_to_value(host.plugin(), c.id, text->c_str(), &back)) << *text;
        // The comparison is exact: -6.5 for id 9 goes out as text and has to come back as -6.5,
        // with nothing lost to rounding.
        EXPECT_EQ(back, c.value) << *text;
    }
    double value = 0.0;
    // The text has to be accepted and give the finite value -60.0, not an infinity.
    EXPECT_TRUE(params->text_to_value(host.plugin(), 9, "-inf", &value));
    EXPECT_EQ(value, -60.0);
}

// The Linux module's render of the same session, written by zel-reference-render before this test runs.
std::optional<ReferenceRender> linuxReference() {
    // An unset variable gives an empty optional, on which both callers skip instead of failing.
    const char* folder = std::getenv("ZEL_LINUX_REFERENCE");
    return folder != nullptr ? readReference(folder) : std::nullopt;
}

// No fixture here: renderReference takes the module's path itself, so the test sets up its own
// preset folder before that call.
TEST(WindowsModuleParity, SamplesAndStateMatchTheLinuxModule) {
    const std::optional<ReferenceRender> linux = linuxReference();
    if (!linux)
        GTEST_SKIP()
            << "no Linux reference (ZEL_LINUX_REFERENCE names the folder zel-reference-render wrote)";
    WindowsTempFolder presets{L"zel-parity-presets"};
    WideEnv presetsEnv{L"ZEL_PRESETS", presets.path().wstring()};
    std::string error;
    const std::optional<ReferenceRender> windows = renderReference(ZEL_MODULE_PATH, error);
    ASSERT_TRUE(windows.has_value()) << error;

    EXPECT_EQ(windows->state, linux->state);
    // Fatal on a mismatch, because the loop below indexes both renders with the Linux frame count.
    ASSERT_EQ(windows->output.frames(), linux->output.frames());
    size_t differing = 0;
    size_t first = SIZE_MAX;
    float largest = 0.0f;
    for (size_t i = 0; i < linux->output.frames(); ++i) {
        const float dl = std::fabs(windows->output.left[i] - linux->output.left[i]);
        const float dr = std::fabs(windows->output.right[i] - linux->output.right[i]);
        // There is no tolerance: one differing bit that changes a sample's value counts. A NaN on
        // either side counts too, since NaN compares unequal to 0.
        if (dl != 0.0f || dr != 0.0f) {
            ++differing;
            first = std::min(first, i);
            largest = std::max({largest, dl, dr});
        }
    }
    EXPECT_EQ(differing, 0u) << "first differing frame " << first << ", largest difference " << largest;
    // The session moves the gain: a pass-through on both sides would compare equal and prove nothing.
    const StereoBuffer input = referenceInput();
    size_t shaped = 0;
    for (size_t i = 0; i < input.frames(); ++i)
        shaped += windows->output.left[i] != input.left[i] ? 1 : 0;
    // More than a quarter of the left channel's frames must differ from the input; for 48000
    // frames that is at least 12001.
    EXPECT_GT(shaped, input.frames() / 4);
}

// The whole text is compared, so a reordered entry, a reformatted number or a translated newline
// would fail.
TEST_F(WindowsModuleTest, StateTextLoadsAndSavesUnchanged) {
    const std::optional<ReferenceRender> linux = linuxReference();
    if (!linux)
        GTEST_SKIP() << "no Linux reference";
    ModuleHost host(module);
    ASSERT_TRUE(host.create()) << host.error();
    ASSERT_TRUE(host.loadState(linux->state));
    EXPECT_EQ(host.saveState(7), linux->state);
}

} // namespace
} // namespace zel::test
