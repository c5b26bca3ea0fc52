// The effect object in this process: Dice, Mutate and Copy act on the selected pattern and reach the audio
// side.
#include "clap/clap_plugin.h"
#include "clap/descriptor.h"
#include "effect/descriptor.h"
#include "effect/tovrin.h"
#include "support/module_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace orv {
namespace {

// The plug-in object owns the effect, and the tests keep a plain pointer to it so they can call it
// directly as well as through CLAP.
class TovrinTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        folder = std::filesystem::temp_directory_path() / ("zel-tovrin-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        // Set before the effect is built, so that a lookup of the variable during construction
        // already finds the temporary folder.
        setenv("ZEL_PRESETS", folder.c_str(), 1);
        auto product = std::make_unique<Tovrin>(kTovrinIdentity);
        // Has to be read before the move below, which leaves the unique_ptr empty.
        effect = product.get();
        face = std::make_unique<zel::ClapPlugin>(host.get(), descriptor.get(), std::move(product));
    }
    void TearDown() override {
        // Destroys the effect too, so the plain pointer is cleared right after. The folder goes
        // last, when the plug-in no longer exists, and the error code keeps a failed removal from
        // throwing.
        face.reset();
        effect = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // One block through the plug-in's CLAP process, so that published tables are taken.
    std::vector<float> processBlock(uint32_t frames, float level) {
        // Both input channels read the same buffer, while each output has its own. The left one is
        // returned.
        std::vector<float> in(frames, level), left(frames), right(frames);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {left.data(), right.data()};
        clap_audio_buffer input{};
        input.data32 = inputs;
        input.channel_count = 2;
        clap_audio_buffer output{};
        output.data32 = outputs;
        output.channel_count = 2;
        clap_input_events events{};
        events.size = [](const clap_input_events*) noexcept -> uint32_t { return 0; };
        events.get = [](const clap_input_events*, uint32_t) noexcept -> const clap_event_header* {
            return nullptr;
        };
        clap_output_events out{};
        out.try_push = [](const clap_output_events*, const clap_event_header*) noexcept { return true; };
        // The fields not set below stay zero. With a null transport the block tells the plug-in
        // nothing of a playing host, so tests that need the shape to move choose Free timing.
        clap_process call{};
        call.frames_count = frames;
        call.audio_inputs = &input;
        call.audio_inputs_count = 1;
        call.audio_outputs = &output;
        call.audio_outputs_count = 1;
        call.in_events = &events;
        call.out_events = &out;
        const clap_plugin* p = face->clapPlugin();
        p->process(p, &call);
        return left;
    }

    zel::test::HostRecord host;
    std::filesystem::path folder;
    zel::ClapDescriptor descriptor{kTovrinIdentity};
    // Declared after the host and the descriptor it is given pointers to, so it is destroyed
    // before them.
    std::unique_ptr<zel::ClapPlugin> face;
    Tovrin* effect = nullptr;
};

TEST_F(TovrinTest, FreshInstanceHoldsTheDefaultShapeInEveryPattern) {
    std::vector<zel::TextEntry> texts;
    effect->collectStateTexts(texts);
    ASSERT_EQ(texts.size(), 8u);
    for (const auto& t : texts)
        EXPECT_EQ(t.value, "curve;0,0,0.5 1,1,0;1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1") << t.key;
    // -1 stands for no playhead, as no audio has been processed yet.
    EXPECT_EQ(effect->playheadPhase(), -1.0);
}

// Complexity 100 becomes the amount 1.0. The same seed and amount give the same shape, so a
// separately rolled one serves as the expected result.
TEST_F(TovrinTest, DiceRollsTheSelectedPatternAtTheComplexityAndMutateVariesIt) {
    effect->setParamValue(kPattern, 3);
    effect->setParamValue(kComplexity, 100);
    effect->dice(1234);
    zel::Shape expected;
    expected.randomize(1234, 1.0f);
    EXPECT_EQ(effect->currentShape().toText(), expected.toText());
    EXPECT_EQ(effect->currentShape().stepCount, 32u);
    std::vector<zel::TextEntry> texts;
    effect->collectStateTexts(texts);
    EXPECT_EQ(texts[3].value, expected.toText());
    EXPECT_EQ(texts[2].value, zel::Shape{}.toText());

    // Mutate works on the shape already there, so the expected shape is varied further instead of
    // being rolled again.
    effect->mutate(99);
    expected.perturb(99);
    EXPECT_EQ(effect->currentShape().toText(), expected.toText());
}

// The first block is checked at its end and the second at its very first frame, so the new table
// must be taken before any frame is computed. A drop is all that is asked for there, not full
// silence.
TEST_F(TovrinTest, DicedShapeIsHeardFromTheNextProcessCall) {
    ASSERT_TRUE(face->clapPlugin()->activate(face->clapPlugin(), 48000.0, 1, 512));
    effect->setParamValue(kTiming, 3); // Free: the shape plays while the host is stopped
    effect->setParamValue(kSmooth, 0);
    effect->currentShape().parse("steps;0,1,0 1,1,0;1");
    effect->publishCurrent();
    EXPECT_EQ(processBlock(256, 0.5f).back(), 0.5f);
    effect->currentShape().parse("steps;0,1,0 1,1,0;0");
    effect->publishCurrent();
    EXPECT_LT(processBlock(256, 0.5f)[0], 0.5f);
    EXPECT_GE(effect->playheadPhase(), 0.0);
}

// Each call to shownPlayhead counts as one editor frame, so an extra call would shift the result.
// The call after the audio and the loop make kStalePlayheadFrames calls that still show a
// position; were the constant 4, that would be 1 + 3, and the fifth call would give -1.
TEST_F(TovrinTest, ShownPlayheadStandsStillOnceTheHostStopsCalling) {
    ASSERT_TRUE(face->clapPlugin()->activate(face->clapPlugin(), 48000.0, 1, 512));
    effect->setParamValue(kTiming, 3); // Free: the shape plays while the host is stopped
    processBlock(256, 0.0f);
    EXPECT_GE(effect->shownPlayhead(), 0.0); // the frame that saw the audio
    for (uint32_t frame = 1; frame < kStalePlayheadFrames; ++frame)
        EXPECT_GE(effect->shownPlayhead(), 0.0) << frame;
    // The host slept through all these editor frames.
    EXPECT_EQ(effect->shownPlayhead(), -1.0);
    EXPECT_EQ(effect->shownPlayhead(), -1.0);
    EXPECT_GE(effect->playheadPhase(), 0.0); // the engine's own view is unchanged
    // One more block brings the playhead back, even though its input is silent.
    processBlock(256, 0.0f);
    EXPECT_GE(effect->shownPlayhead(), 0.0);
}

// Copying writes the selected pattern into the one after it and selects that copy, with 7 wrapping
// round to 0. The second copy therefore starts from pattern 0 and goes on to 1.
TEST_F(TovrinTest, CopyFromTheLastPatternFillsTheFirstAndSelectsIt) {
    effect->setParamValue(kPattern, 7);
    effect->currentShape().parse("steps;0,1,0 1,1,0;1 0 0.5");
    effect->copyPattern();
    EXPECT_EQ(effect->paramValue(kPattern), 0.0);
    EXPECT_EQ(effect->currentShape().toText(), "steps;0,1,0 1,1,0;1 0 0.5");
    effect->copyPattern();
    EXPECT_EQ(effect->paramValue(kPattern), 1.0);
    EXPECT_EQ(effect->currentShape().toText(), "steps;0,1,0 1,1,0;1 0 0.5");
}

} // namespace
} // namespace orv
