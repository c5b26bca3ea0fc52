// The host driving the product's own module, as a DAW would.

#include "tool_runner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zel::test {
namespace {

// Runs the command-line host on the product's module and checks its exit code, its printed text
// and the files it writes. One loop, made once for the suite, is the shared input, while each test
// has its own folder and output path. Tests render through the fixture's helper, which must come
// before reading the output back. Several of them set depth to 0, where output and input have to
// match, so that the loop itself serves as the expected result. The state tests instead read the
// text file the host saves.
class ModuleRender : public testing::Test {
protected:
    static void SetUpTestSuite() {
        loopDir_ = new TempDir;
        loop_ = loopDir_->file("loop.wav").string();
        // Three seconds at 48000 Hz give the 144000 frames that later tests count on, so a change
        // of length here has to be followed there.
        ASSERT_EQ(runTool(ZEL_MAKE_LOOP_PATH, {loop_, "--seconds", "3"}).exitCode, 0);
    }

    static void TearDownTestSuite() {
        delete loopDir_;
        loopDir_ = nullptr;
    }

    // An empty input means the shared loop. The extra words follow the two paths and keep their
    // order.
    ToolRun render(std::vector<std::string> extra, const std::string& input = {}) {
        std::vector<std::string> arguments{"render", ZEL_MODULE_PATH, input.empty() ? loop_ : input, out_};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runTool(ZEL_HOST_PATH, arguments);
    }

    // The loop below indexes the output by the input's sample count, so the frame and channel
    // checks must come first: a shorter or mono output would be read past its end. A failed
    // assertion leaves only this helper, and the calling test goes on.
    void expectOutputEqualsLoop(float tolerance) {
        const WavData in = readWav(loop_);
        const WavData out = readWav(out_);
        ASSERT_EQ(out.frames, in.frames);
        ASSERT_EQ(out.channels, 2);
        for (size_t i = 0; i < in.samples.size(); ++i) {
            ASSERT_NEAR(out.samples[i], in.samples[i], tolerance) << "sample " << i;
        }
    }

    // A static pointer lets the folder be made in suite setup and deleted in suite teardown
    // instead of living as long as the program.
    static inline TempDir* loopDir_ = nullptr;
    static inline std::string loop_;
    TempDir dir_;
    // Built from dir_, so it has to stay declared after it: members are initialised in declaration
    // order.
    std::string out_ = dir_.file("out.wav").string();
};

TEST_F(ModuleRender, InfoDescribesTheProduct) {
    const ToolRun run = runTool(ZEL_HOST_PATH, {"info", ZEL_MODULE_PATH});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Each entry is searched for on its own, so entries may stand in another order than the
    // printed text. Line breaks within an entry do count: they pin where a line ends and which
    // lines follow each other.
    for (const char* expected :
         {"name:        Tovrin\n",
          "vendor:      Vemko\n",
          "version:     1.0.0\n",
          "description: Draws a track's volume in time with the song\n",
          "features:    audio-effect, utility, stereo\n",
          "clap:        1.2.6\n",
          "audio inputs (2):\n",
          "  0  \"Input\"  2 ch  stereo  main  id 0\n",
          "  1  \"Sidechain\"  2 ch  stereo  id 1\n",
          "audio outputs (1):\n",
          "  0  \"Output\"  2 ch  stereo  main  id 0\n",
          "parameters (13):\n",
          "  0  \"Depth\"  min 0  max 100  default 100  flags automatable  value \"100 %\" (100)\n",
          "  3  \"Rate\"  min 0  max 7  default 4  flags stepped,automatable,enum  value \"1/4\" (4)\n",
          "  7  \"Switch\"  min 0  max 1  default 1  flags stepped,automatable,enum  value \"Next Bar\" "
          "(1)\n",
          "  9  \"Threshold\"  min -60  max 0  default -24  flags automatable  value \"-24.0 dB\" (-24)\n",
          "  12  \"Delta\"  min 0  max 1  default 0  flags stepped,automatable  value \"Off\" (0)\n",
          "  8  \"Trigger\"  min 0  max 3  default 0  flags stepped,automatable,enum  value \"Off\" (0)\n",
          "clap.note-ports",
          "clap.tail",
          "clap.remote-controls/2",
          "clap.preset-load/2\n",
          "factories:   clap.preset-discovery-factory/2\n",
          "note inputs (1):\n  0  \"Notes\"  id 0\n",
          "remote controls (2 pages):\n"
          "  \"Shape\": Depth, Swing, Smooth, Mix, Pattern, Rate, Timing, Speed\n"
          "  \"Trigger\": Trigger, Threshold, Switch, Delta, Complexity\n"}) {
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\nin:\n" << run.out;
    }
}

TEST_F(ModuleRender, RendersTheWholeLoop) {
    const ToolRun run = render({});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const WavData out = readWav(out_);
    EXPECT_EQ(out.frames, 144000);
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.sampleRate, 48000);
    const auto summary = parseSummary(run.out);
    ASSERT_TRUE(summary) << run.out;
    // The count the host prints has to agree with the length of the file it wrote.
    EXPECT_EQ(summary->frames, 144000);
}

// At depth 0 the shape does nothing: the loop comes out as it went in.
TEST_F(ModuleRender, DepthZeroPassesTheInput) {
    ASSERT_EQ(render({"--set", "depth=0"}).exitCode, 0);
    expectOutputEqualsLoop(1e-6f);
}

// At depth 0 neither block size nor transport may alter the sound, so one comparison serves all
// the cases. Blocks of 4096 do not divide the loop evenly: 35 of them take 143360 frames and leave
// a last one of 640.
TEST_F(ModuleRender, OtherBlockSizesAndTransports) {
    for (const auto& extra : std::vector<std::vector<std::string>>{
             {"--block", "1", "--set", "depth=0"},
             {"--block", "1000", "--set", "depth=0"},
             {"--block", "4096", "--stopped", "--set", "depth=0"},
             {"--tempo", "87.5", "--sig", "7/8", "--pos", "13", "--set", "depth=0"}}) {
        ASSERT_EQ(render(extra).exitCode, 0);
        expectOutputEqualsLoop(1e-6f);
    }
}

TEST_F(ModuleRender, TypedSettingsReachTheState) {
    const std::string state = dir_.file("state.txt").string();
    const ToolRun run = render(
        {"--set", "rate=1/8", "--set", "Threshold=-30 dB", "--set", "switch=now", "--state-out", state});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string text = readText(state);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // starts-with test.
    EXPECT_EQ(text.rfind("zel-state 1\n", 0), 0u) << text;
    // The state holds the number behind the label: 1/8 is stored as 5. The line breaks on both
    // sides keep a longer key or a longer number from matching.
    EXPECT_NE(text.find("\nrate=5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nthreshold=-30\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nswitch=0\n"), std::string::npos) << text;
}

TEST_F(ModuleRender, StateRoundTrip) {
    const std::string first = dir_.file("first.txt").string();
    const std::string second = dir_.file("second.txt").string();
    ASSERT_EQ(render({"--set", "depth=0", "--set", "swing=30", "--state-out", first}).exitCode, 0);
    const std::string saved = readText(first);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.rfind("zel-state 1\ndepth=0\nswing=30\n", 0), 0u) << saved;
    // Nothing is set in this run, so both the passed-through sound and the identical second file
    // depend on the first file being loaded.
    const ToolRun run = render({"--state-in", first, "--state-out", second});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    expectOutputEqualsLoop(1e-6f); // depth 0 came back from the state
    EXPECT_EQ(readText(second), saved);
}

TEST_F(ModuleRender, RefusesAStateWithoutItsHeader) {
    const std::string state = dir_.file("state.txt").string();
    // The line is a setting that a proper state could hold; only the header is lacking.
    writeText(state, "depth=0\n");
    const ToolRun run = render({"--state-in", state});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("refused the state"), std::string::npos) << run.err;
}

TEST_F(ModuleRender, MonoInput) {
    const std::string mono = dir_.file("mono.wav").string();
    const WavData loop = readWav(loop_);
    std::vector<float> left(static_cast<size_t>(loop.frames));
    for (int64_t i = 0; i < loop.frames; ++i) {
        // Samples are interleaved, so the left one of frame i sits at 2 * i and the right one just
        // after it.
        left[i] = loop.samples[2 * i];
    }
    writeWav(mono, 48000, 1, left);
    ASSERT_EQ(render({"--set", "depth=0"}, mono).exitCode, 0);
    const WavData out = readWav(out_);
    ASSERT_EQ(out.channels, 2);
    ASSERT_EQ(out.frames, loop.frames);
    for (int64_t i = 0; i < loop.frames; ++i) {
        ASSERT_NEAR(out.samples[2 * i], left[i], 1e-6f);
        ASSERT_NEAR(out.samples[2 * i + 1], left[i], 1e-6f);
    }
}

TEST_F(ModuleRender, SidechainTrigger) {
    const ToolRun run = render({"--sidechain", loop_, "--set", "trigger=sidechain", "--tail", "0.5"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Half a second of tail at 48000 Hz adds 24000 frames, 168000 in total.
    EXPECT_EQ(readWav(out_).frames, 144000 + 24000);
}

} // namespace
} // namespace zel::test
