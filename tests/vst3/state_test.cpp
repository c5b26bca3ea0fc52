// Sessions move between the two faces: the VST3 state is exactly the CLAP state text, both ways, and a
// stream that fails changes nothing.
#include "vst3/vst3_test_host.h"

#include <gtest/gtest.h>

namespace zel::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr ParamID kDepth = 0;
constexpr ParamID kRate = 3;
constexpr ParamID kPattern = 6;
constexpr ParamID kMix = 11;

class StateTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vst3.create()) << vst3.error();
        ASSERT_TRUE(clap.create()) << clap.error();
    }

    // A state that differs from the defaults in a continuous, a stepped and a choice parameter.
    void editClap() {
        clap.queueParam(kDepth, 0.3);
        clap.queueParam(kRate, 5.0);
        clap.queueParam(kPattern, 2.0);
        clap.queueParam(kMix, 0.8);
        clap.flushParams();
    }

    Vst3Host vst3{ZEL_VST3_MODULE_PATH};
    ModuleHost clap{ZEL_MODULE_PATH};
};

TEST_F(StateTest, ClapSessionLoadsIntoVst3AndSavesByteForByte) {
    editClap();
    const std::optional<std::string> text = clap.saveState();
    ASSERT_TRUE(text.has_value());
    ASSERT_TRUE(vst3.loadState(*text));
    EXPECT_EQ(vst3.saveState(), text);
    for (const ParamID id : {kDepth, kRate, kPattern, kMix})
        EXPECT_DOUBLE_EQ(vst3.controller->normalizedParamToPlain(id, vst3.controller->getParamNormalized(id)),
                         *clap.paramValue(id))
            << id;
}

TEST_F(StateTest, Vst3SessionLoadsIntoClapAndSavesByteForByte) {
    ASSERT_EQ(vst3.controller->setParamNormalized(kDepth, 0.25), kResultOk);
    ASSERT_EQ(vst3.controller->setParamNormalized(kPattern, 1.0), kResultOk);
    ASSERT_EQ(vst3.controller->setParamNormalized(kMix, 0.5), kResultOk);
    const std::optional<std::string> text = vst3.saveState();
    ASSERT_TRUE(text.has_value());
    ASSERT_TRUE(clap.loadState(*text));
    EXPECT_EQ(clap.saveState(), text);
}

// Hosts hand out streams that take or give a few bytes a call, and end with true or false.
TEST_F(StateTest, ShortReadsAndWritesAndEitherEndCarryTheWholeText) {
    editClap();
    const std::string text = *clap.saveState();
    EXPECT_EQ(vst3.saveState(1).value_or(""), vst3.saveState().value_or("x"));

    for (const bool falseAtEnd : {false, true}) {
        MemoryStream stream{text};
        stream.step = 3;
        stream.falseAtEnd = falseAtEnd;
        ASSERT_EQ(vst3.component->setState(&stream), kResultOk) << falseAtEnd;
        EXPECT_EQ(vst3.saveState(), text);
    }
}

TEST_F(StateTest, FailingOrBadStreamsChangeNothing) {
    editClap();
    const std::string good = *clap.saveState();
    const std::string before = *vst3.saveState();

    MemoryStream failing{good};
    failing.failAt = good.size() / 2;
    EXPECT_EQ(vst3.component->setState(&failing), kResultFalse);
    MemoryStream garbage{"this is not a state"};
    EXPECT_EQ(vst3.component->setState(&garbage), kResultFalse);
    MemoryStream empty;
    EXPECT_EQ(vst3.component->setState(&empty), kResultFalse);
    EXPECT_EQ(vst3.component->setState(nullptr), kInvalidArgument);
    EXPECT_EQ(vst3.controller->setComponentState(nullptr), kInvalidArgument);
    EXPECT_EQ(vst3.saveState(), before);

    MemoryStream full;
    full.failAt = 5;
    EXPECT_EQ(vst3.component->getState(&full), kResultFalse);
    EXPECT_EQ(vst3.component->getState(nullptr), kInvalidArgument);
}

// The controller is the component: the state the component loaded is what the controller shows, and
// handing it the same bytes again keeps no copy of its own.
TEST_F(StateTest, ControllerShowsTheComponentsState) {
    editClap();
    const std::string text = *clap.saveState();
    MemoryStream stream{text};
    ASSERT_EQ(vst3.component->setState(&stream), kResultOk);
    EXPECT_DOUBLE_EQ(vst3.controller->normalizedParamToPlain(kMix, vst3.controller->getParamNormalized(kMix)),
                     0.8);
    MemoryStream again{text};
    EXPECT_EQ(vst3.controller->setComponentState(&again), kResultOk);
    ASSERT_EQ(vst3.controller->setParamNormalized(kMix, 0.0), kResultOk);
    MemoryStream stale{text};
    EXPECT_EQ(vst3.controller->setComponentState(&stale), kResultOk);
    EXPECT_EQ(vst3.controller->getParamNormalized(kMix), 0.0) << "only setState loads a state";
    // A state load the host asked for is not unsaved work.
    for (const HandlerCall& call : vst3.handler.calls)
        EXPECT_NE(call.kind, HandlerCall::Dirty);
}

} // namespace
} // namespace zel::test
