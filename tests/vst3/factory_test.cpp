// The module as a VST3 host scans it: the exported functions, the factory and its one class.
#include "pluginterfaces/vst/ivstmessage.h"
#include "vst3/vst3_test_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace zel::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The capacity is the field's length in characters, 64 for the Unicode class info, and bounds the
// read if no zero is found. Only ASCII survives the cast.
std::string narrow(const char16* text, size_t capacity) {
    std::string out;
    for (size_t i = 0; i < capacity && text[i] != 0; ++i)
        out += static_cast<char>(text[i]);
    return out;
}

// Loads the module and its factory but makes no plug-in object; tests that need one create and
// release it themselves.
class FactoryTest : public testing::Test {
protected:
    // If loading fails, the test body does not run, so module.factory is used unchecked.
    void SetUp() override { ASSERT_TRUE(module.loaded()) << module.error(); }

    Vst3Module module{ZEL_VST3_MODULE_PATH};
};

TEST_F(FactoryTest, BundleHasTheLayoutHostsLookFor) {
    // Only the end of the path is compared, since the build directory varies. VST3 wants the
    // shared object named after its bundle, in a folder for the architecture.
    const std::string path = ZEL_VST3_MODULE_PATH;
    EXPECT_TRUE(path.ends_with("/vemko-tovrin.vst3/Contents/x86_64-linux/vemko-tovrin.so")) << path;
}

// The module exports the three functions of the format and nothing else (besides the markers every linker
// adds to a shared object).
TEST_F(FactoryTest, ExportsOnlyTheFormatsFunctions) {
    // Lists the dynamic symbols the module defines itself, not those it imports. The quotes keep a
    // path with spaces in one piece.
    const std::string command = std::string("nm -D --defined-only '") + ZEL_VST3_MODULE_PATH + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // nm prints address, type and name, so what follows the last space is the name: a line
        // ending in "T ModuleEntry" gives "ModuleEntry".
        const size_t space = text.rfind(' ');
        const std::string name = space == std::string::npos ? text : text.substr(space + 1);
        // AddressSanitizer adds the symbols with the __odr_asan. prefix, so a sanitized build
        // passes as well.
        if (name != "__bss_start" && name != "_edata" && name != "_end" && name != "_init" &&
            name != "_fini" && !name.starts_with("__odr_asan."))
            names.insert(name);
    }
    // pclose returns the exit status of the command, so a failed nm is reported as such and not as
    // missing exports.
    ASSERT_EQ(pclose(pipe), 0) << "nm failed";
    // Comparing whole sets catches a missing function as well as an extra one.
    EXPECT_EQ(names, (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
}

TEST_F(FactoryTest, FactoryInfoIsTheVendors) {
    PFactoryInfo info{};
    ASSERT_EQ(module.factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Vemko");
    EXPECT_STREQ(info.url, "https://vemko.com/tovrin");
    EXPECT_EQ(info.flags & PFactoryInfo::kUnicode, PFactoryInfo::kUnicode);
    EXPECT_EQ(module.factory->countClasses(), 1);
}

TEST_F(FactoryTest, OneAudioEffectClassInEveryVersionOfTheInfo) {
    PClassInfo first{};
    ASSERT_EQ(module.factory->getClassInfo(0, &first), kResultOk);
    EXPECT_STREQ(first.category, kVstAudioEffectClass);
    EXPECT_STREQ(first.name, "Tovrin");
    EXPECT_EQ(first.cardinality, PClassInfo::kManyInstances);

    void* found = nullptr;
    // A successful queryInterface adds a reference, which the release at the end of this test
    // gives back.
    ASSERT_EQ(module.factory->queryInterface(IPluginFactory3_iid, &found), kResultOk);
    auto* factory3 = static_cast<IPluginFactory3*>(found);

    PClassInfo2 second{};
    ASSERT_EQ(factory3->getClassInfo2(0, &second), kResultOk);
    // The class id is 16 raw bytes and may hold zeros, so it is compared as memory, not as a
    // string. All versions of the info must name the same class.
    EXPECT_EQ(std::memcmp(second.cid, first.cid, sizeof first.cid), 0);
    EXPECT_STREQ(second.subCategories, "Fx|Dynamics");
    EXPECT_STREQ(second.vendor, "Vemko");
    EXPECT_STREQ(second.version, "1.0.0");
    // Compared with the SDK's own constant, so it follows the SDK the test is built with, while
    // the plug-in's version is spelled out.
    EXPECT_STREQ(second.sdkVersion, kVstVersionString);

    PClassInfoW wide{};
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_EQ(std::memcmp(wide.cid, first.cid, sizeof first.cid), 0);
    EXPECT_EQ(narrow(wide.name, 64), "Tovrin");
    EXPECT_EQ(narrow(wide.vendor, 64), "Vemko");
    EXPECT_EQ(narrow(wide.version, 64), "1.0.0");
    // This field stays 8-bit even in the Unicode info, so it needs no narrowing.
    EXPECT_STREQ(wide.subCategories, "Fx|Dynamics");
    factory3->release();
}

// Hosts file sessions under the class id: it must be the same in every build.
TEST_F(FactoryTest, ClassIdNeverChanges) {
    const auto id = firstClassId(module.factory);
    ASSERT_TRUE(id.has_value());
    // Written out here rather than taken from a plug-in header, so a changed id fails the test
    // instead of changing along with it.
    const std::array<uint8_t, 16> expected{0xF2, 0x02, 0xB1, 0x52, 0x5D, 0x69, 0x8A, 0x97,
                                           0xA2, 0x95, 0x3C, 0xA7, 0xF1, 0x92, 0x4B, 0xD2};
    EXPECT_EQ(*id, expected);
}

TEST_F(FactoryTest, BadCallsFailWithoutMakingAnything) {
    PClassInfo info{};
    // With one class, index 1 is the first past the end.
    EXPECT_NE(module.factory->getClassInfo(1, &info), kResultOk);
    EXPECT_NE(module.factory->getClassInfo(-1, &info), kResultOk);
    EXPECT_NE(module.factory->getClassInfo(0, nullptr), kResultOk);
    EXPECT_NE(module.factory->getFactoryInfo(nullptr), kResultOk);

    ASSERT_EQ(module.factory->getClassInfo(0, &info), kResultOk);
    // Starts as a non-null marker that is never dereferenced, so finding nullptr afterwards proves
    // that the failed call cleared it. It is set again before the next call for the same reason.
    void* made = reinterpret_cast<void*>(1);
    TUID otherClass{};
    EXPECT_NE(module.factory->createInstance(otherClass, IComponent_iid, &made), kResultOk);
    EXPECT_EQ(made, nullptr);
    const TUID unknownInterface = INLINE_UID(0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321);
    made = reinterpret_cast<void*>(1);
    // The class is the real one here, so the refusal comes from the interface alone.
    EXPECT_EQ(module.factory->createInstance(info.cid, unknownInterface, &made), kNoInterface);
    EXPECT_EQ(made, nullptr);
    EXPECT_NE(module.factory->createInstance(info.cid, IComponent_iid, nullptr), kResultOk);
    EXPECT_NE(module.factory->createInstance(nullptr, IComponent_iid, &made), kResultOk);

    void* found = reinterpret_cast<void*>(1);
    EXPECT_EQ(module.factory->queryInterface(unknownInterface, &found), kNoInterface);
    EXPECT_EQ(found, nullptr);
}

// The one object is component, processor and controller; anything else is refused.
TEST_F(FactoryTest, InstanceAnswersItsInterfacesOnly) {
    PClassInfo info{};
    ASSERT_EQ(module.factory->getClassInfo(0, &info), kResultOk);
    void* made = nullptr;
    // Created through IAudioProcessor instead of IComponent: the factory hands out whichever
    // supported interface is asked for.
    ASSERT_EQ(module.factory->createInstance(info.cid, IAudioProcessor_iid, &made), kResultOk);
    auto* processor = static_cast<IAudioProcessor*>(made);
    // Every successful query adds a reference, so each is released at once; otherwise the final
    // count would not reach zero.
    for (const TUID* iid :
         {&IComponent_iid, &IAudioProcessor_iid, &IEditController_iid, &IEditController2_iid,
          &IPluginBase_iid, &FUnknown_iid, &IProcessContextRequirements_iid}) {
        void* found = nullptr;
        EXPECT_EQ(processor->queryInterface(*iid, &found), kResultOk);
        ASSERT_NE(found, nullptr);
        static_cast<FUnknown*>(found)->release();
    }
    void* found = reinterpret_cast<void*>(1);
    // A refused interface must clear the pointer and add no reference.
    EXPECT_EQ(processor->queryInterface(IConnectionPoint_iid, &found), kNoInterface);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(processor->queryInterface(IComponent_iid, nullptr), kInvalidArgument);

    // Component and controller are the same object, so the host needs no controller class.
    void* component = nullptr;
    ASSERT_EQ(processor->queryInterface(IComponent_iid, &component), kResultOk);
    TUID controllerClass{};
    EXPECT_NE(static_cast<IComponent*>(component)->getControllerClassId(controllerClass), kResultOk);
    static_cast<IComponent*>(component)->release();
    // Zero means every reference taken above was given back and the object is gone. A query that
    // counted twice, or a refused one that counted at all, would show here.
    EXPECT_EQ(processor->release(), 0u);
}

} // namespace
} // namespace zel::test
