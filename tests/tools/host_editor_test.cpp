// The editor command under a virtual X server: the probe's fake editor records what the host asked of it and
// on which thread; the product's editor must open, draw and close cleanly.

#include "tool_runner.h"
#include "virtual_display.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace zel::test {
namespace {

// The rate of the WAV files written here, also used to turn frames into beats in the transport
// test.
constexpr int kRate = 48000;

// Splits without adding an empty entry for a final newline: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    size_t start = 0;
    while (start < text.size()) {
        // Without a further newline find returns npos, which min turns into the end of the text,
        // so an unfinished last line is kept.
        const size_t end = std::min(text.find('\n', start), text.size());
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// True when `wanted` appear in `log` in this order (other lines may come between).
bool inOrder(const std::vector<std::string>& log, const std::vector<std::string>& wanted) {
    // Index of the next wanted line. A log line can satisfy one entry at most, so a call wanted
    // twice must be logged twice, and lines are compared whole.
    size_t next = 0;
    for (const std::string& line : log) {
        if (next < wanted.size() && line == wanted[next]) {
            ++next;
        }
    }
    return next == wanted.size();
}

// Used for failure messages, and also to search the whole log for a word that must not occur.
std::string joined(const std::vector<std::string>& log) {
    std::string text;
    for (const std::string& line : log) {
        text += line + "\n";
    }
    return text;
}

// "editor: REASON after S s, N timer calls[, F frames played]"
long long framesPlayed(const std::string& out) {
    // Finds the space before "frames"; the number lies between it and the space before that. In ",
    // 48000 frames played" the text parsed is "48000". The result is -1 when the phrase is missing
    // or no number can be read.
    const size_t at = out.find(" frames played");
    if (at == std::string::npos) {
        return -1;
    }
    const size_t start = out.rfind(' ', at - 1) + 1;
    long long frames = -1;
    std::from_chars(out.data() + start, out.data() + at, frames);
    return frames;
}

// Runs the editor command on a virtual display that is shared by the tests of one suite. Derived
// fixtures are suites of their own, so each starts and stops its own display through the same
// static pointer.
class EditorTest : public testing::Test {
protected:
    static void SetUpTestSuite() { display_ = new VirtualDisplay; }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }

    void SetUp() override {
        // Skipping here keeps the test body from running, so machines without a virtual X server
        // report a skip, not a failure.
        if (!display_->available()) {
            GTEST_SKIP() << "no virtual X server: " << display_->problem();
        }
    }

    ToolRun editor(const std::string& module, std::vector<std::string> extra,
                   const std::string& environment = {}) {
        // The command and module come first, then the test's options. The display's settings are
        // put ahead of the test's own in one space-separated environment string.
        std::vector<std::string> arguments{"editor", module};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runTool(ZEL_HOST_PATH, arguments, display_->environment() + " " + environment);
    }

    // The probe with its call log switched on.
    ToolRun probe(std::vector<std::string> extra, const std::string& environment = {}) {
        return editor(ZEL_PROBE_MODULE_PATH, extra, "ZEL_PROBE_LOG=" + log_ + " " + environment);
    }

    // Reads the file anew on each call, so it has to be called after the run whose calls are
    // wanted.
    std::vector<std::string> log() const { return lines(readText(log_)); }

    static inline VirtualDisplay* display_ = nullptr;
    TempDir dir_;
    std::string log_ = dir_.file("probe.log").string();
};

// Covers the full life of an editor without audio: create, parent, show, timer calls, then hide
// and destroy before the plug-in itself is destroyed.
TEST_F(EditorTest, OpensServesTimersAndClosesInOrder) {
    const ToolRun run = probe({"--seconds", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Ends at the decimal point because the run lasts slightly longer than asked: 1.0 and 1.2 both
    // pass, 2.0 does not.
    EXPECT_EQ(run.out.rfind("editor: time is up after 1.", 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
    const auto calls = log();
    EXPECT_TRUE(inOrder(calls, {"gui.create x11 embedded on main main=1 audio=0", "timer registered",
                                "gui.set_parent x11", "gui.show", "on_timer on main main=1 audio=0",
                                "gui.hide", "gui.destroy ticks=many", "destroy"}))
        << joined(calls);
    // Without --play the plug-in is never activated.
    EXPECT_EQ(joined(calls).find("activate"), std::string::npos) << joined(calls);
}

// `behaviour` goes to the probe through ZEL_PROBE_GUI, and `reason` is what the host must then
// print as the cause of closing.
struct CloseCase {
    const char* behaviour;
    const char* reason;
};

void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.behaviour;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base beside the one from EditorTest.
class EditorClose : public EditorTest, public testing::WithParamInterface<CloseCase> {};

// The window manager's close (WM_DELETE_WINDOW) and the plug-in's own "closed" both end the command long
// before --seconds, with the editor hidden and destroyed before the plug-in.
TEST_P(EditorClose, EndsTheCommand) {
    // The limit of 30 s is far from the expected "after 0.", so a close that is ignored fails the
    // check on the printed time and cannot pass by running out.
    const ToolRun run = probe({"--seconds", "30"}, std::string("ZEL_PROBE_GUI=") + GetParam().behaviour);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind(std::string("editor: ") + GetParam().reason + " after 0.", 0), 0u) << run.out;
    const auto calls = log();
    EXPECT_TRUE(inOrder(calls, {"gui.show", "gui.hide", "gui.destroy ticks=few", "destroy"}))
        << joined(calls);
}

INSTANTIATE_TEST_SUITE_P(Ways, EditorClose,
                         testing::Values(CloseCase{"close", "window closed"},
                                         CloseCase{"closed", "closed by the plug-in"}));

TEST_F(EditorTest, ResizeRequestGoesThroughAdjustSize) {
    const ToolRun run = probe({"--seconds", "1"}, "ZEL_PROBE_GUI=resize");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The probe asks for 520 by 100 and takes at least 150 in height; the top-level window follows.
    const auto calls = log();
    // The request is granted first; the size then goes through adjust_size, which raises the
    // height from 100 to 150, and only the adjusted size reaches set_size and the parent window.
    EXPECT_TRUE(inOrder(calls, {"request_resize granted", "gui.adjust_size 520x100", "gui.set_size 520x150",
                                "parent 520x150"}))
        << joined(calls);
}

TEST_F(EditorTest, UserResizeIsAdjustedAndTheWindowFollows) {
    const ToolRun run = probe({"--seconds", "1"}, "ZEL_PROBE_GUI=drag");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // 150 by 600 is too narrow: the editor takes 200 by 600, and the window is set to that.
    const auto calls = log();
    // The plug-in must be asked about the raw 150 by 600 before any size is set; its answer is
    // then applied to both the editor and the window.
    EXPECT_TRUE(inOrder(calls, {"gui.adjust_size 150x600", "gui.set_size 200x600", "parent 200x600"}))
        << joined(calls);
}

TEST_F(EditorTest, HideAndShowRequests) {
    ASSERT_EQ(probe({"--seconds", "0.5"}, "ZEL_PROBE_GUI=hide").exitCode, 0);
    const auto calls = log();
    // The first hide and the second show answer the probe's requests; the last hide belongs to the
    // normal closing. inOrder needs a separate log line for each.
    EXPECT_TRUE(inOrder(calls, {"gui.show", "gui.hide", "gui.show", "gui.hide", "gui.destroy ticks=many"}))
        << joined(calls);
}

TEST_F(EditorTest, PluginXErrorsDoNotKillTheHost) {
    const ToolRun run = probe({"--seconds", "0.5"}, "ZEL_PROBE_GUI=xerror");
    ASSERT_TRUE(run.exited);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Compared whole, so the error has to be counted exactly once and nothing else may be written
    // to stderr.
    EXPECT_EQ(run.err, "zel-host: note: 1 X errors were ignored\n");
    EXPECT_TRUE(inOrder(log(), {"xerror sent", "gui.destroy ticks=many", "destroy"})) << joined(log());
}

TEST_F(EditorTest, Failures) {
    const ToolRun noGui = probe({"--seconds", "1"}, "ZEL_PROBE_HIDE=gui");
    EXPECT_EQ(noGui.exitCode, 1);
    EXPECT_EQ(noGui.err, "zel-host: plug-in has no editor (no clap.gui)\n");
    // Bypasses probe(), which would put the virtual display's settings into the environment; here
    // the display has to be one that cannot be opened.
    const ToolRun noDisplay =
        runTool(ZEL_HOST_PATH, {"editor", ZEL_PROBE_MODULE_PATH, "--seconds", "1"}, "DISPLAY=:none");
    EXPECT_EQ(noDisplay.exitCode, 1);
    EXPECT_NE(noDisplay.err.find("cannot open the X display"), std::string::npos) << noDisplay.err;
    const ToolRun unknownPreset = probe({"--seconds", "1", "--preset", "Nope"});
    EXPECT_EQ(unknownPreset.exitCode, 1);
    EXPECT_NE(unknownPreset.err.find("no preset named 'Nope'"), std::string::npos) << unknownPreset.err;
}

// The value given as gain appears as level in the probe's state text. The whole file is compared,
// so an extra or missing line fails too.
TEST_F(EditorTest, SetupAndStateOut) {
    const std::string state = dir_.file("state.txt").string();
    const ToolRun run =
        probe({"--seconds", "0.2", "--preset", "Clock", "--set", "gain=3", "--state-out", state});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readText(state), "probe 1\nlevel=3\nview=1\n");
}

// A zoom that cannot be applied is only a note: the editor still runs and the command exits with
// 0.
TEST_F(EditorTest, ZoomThatThePluginCannotTake) {
    const ToolRun run = probe({"--seconds", "0.2", "--zoom", "1.5"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "zel-host: note: the plug-in takes no zoom; --zoom is ignored\n");
}

// Play mode: a loop file through the probe on an audio thread of the host's own.
class PlayTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Left is a sine and right a ramp from -0.5 to just under 0.5, so swapped channels show
        // up, and so does a shift by a single frame, since no two ramp values are equal. The peak
        // of 0.5 doubles to 1 at most.
        for (int i = 0; i < kLoopFrames; ++i) {
            loop_.push_back(0.5f * std::sin(0.05f * static_cast<float>(i)));
            loop_.push_back(static_cast<float>(i) / kLoopFrames - 0.5f);
        }
        writeWav(in_, kRate, 2, loop_);
    }

    ToolRun play(std::vector<std::string> extra, const std::string& environment = {}) {
        std::vector<std::string> arguments{"--play", in_, "--out", out_};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return probe(arguments, environment);
    }

    // Checks the output against what was played, returns it.
    WavData played(const ToolRun& run, int block) {
        const WavData out = readWav(out_);
        // The file must hold exactly as many frames as the host says it played, so blocks lost or
        // written twice at the end are noticed.
        EXPECT_EQ(out.frames, framesPlayed(run.out)) << run.out;
        EXPECT_EQ(out.frames % block, 0);
        // Three loops are 21000 frames, about 0.44 s at 48 kHz, which leaves a wide margin in the
        // one-second runs that use this check.
        EXPECT_GT(out.frames, 3 * kLoopFrames) << "the loop should have played a few times";
        return out;
    }

    static constexpr int kLoopFrames = 7000; // not a multiple of the blocks: loops wrap inside blocks
    std::vector<float> loop_;
    std::string in_ = dir_.file("in.wav").string();
    std::string out_ = dir_.file("out.wav").string();
};

TEST_F(PlayTest, ThreadsAndOrder) {
    const ToolRun run = play({"--seconds", "0.5"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto calls = log();
    // The editor is shown before audio starts and destroyed before it stops. Activation and
    // deactivation belong to the main thread, while start, process and stop belong to the audio
    // thread.
    EXPECT_TRUE(inOrder(calls, {"gui.create x11 embedded on main main=1 audio=0", "gui.show",
                                "activate on main main=1 audio=0", "start_processing on other main=0 audio=1",
                                "process on other main=0 audio=1", "gui.hide", "gui.destroy ticks=many",
                                "stop_processing on other main=0 audio=1",
                                "deactivate on main main=1 audio=0", "destroy"}))
        << joined(calls);
}

// With blocks of 300, the 7000-frame loop ends 100 frames into its 24th block, so a block has to
// be filled from the end and the start of the file.
TEST_F(PlayTest, InputLoopsThroughThePlugin) {
    const ToolRun run = play({"--seconds", "1", "--block", "300", "--preset", "Double"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const WavData out = played(run, 300);
    for (int64_t i = 0; i < out.frames; ++i) {
        const size_t at = 2 * static_cast<size_t>(i % kLoopFrames);
        // Exact equality is possible because doubling a float of this size loses nothing, and it
        // leaves no room for a gap or a fade at the loop point.
        ASSERT_EQ(out.samples[2 * i], 2.0f * loop_[at]) << "frame " << i;
        ASSERT_EQ(out.samples[2 * i + 1], 2.0f * loop_[at + 1]) << "frame " << i;
    }
}

TEST_F(PlayTest, SidechainLoopsAtItsOwnLength) {
    const std::string side = dir_.file("side.wav").string();
    std::vector<float> ramp;
    for (int i = 0; i < 1000; ++i) {
        ramp.push_back(static_cast<float>(i) / 1000.0f);
    }
    // One channel of 1000 frames against the 7000 of the main input: it has to start again by
    // itself, also in the middle of a block.
    writeWav(side, kRate, 1, ramp);
    const ToolRun run = play({"--seconds", "1", "--set", "mode=sidechain", "--sidechain", side});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const WavData out = played(run, 256);
    for (int64_t i = 0; i < out.frames; ++i) {
        // Sidechain mode makes the probe's left output carry this signal, so the ramp can be read
        // back from the file.
        ASSERT_EQ(out.samples[2 * i], ramp[i % 1000]) << "frame " << i;
    }
}

TEST_F(PlayTest, TransportRunsOnAcrossLoops) {
    const ToolRun run =
        play({"--seconds", "1", "--set", "mode=transport", "--tempo", "90", "--sig", "3/4", "--pos", "2.5"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const WavData out = played(run, 256);
    // In transport mode the probe writes what it was told into the first left samples of each
    // block, so the test steps through the file by the default block of 256 frames.
    for (int64_t first = 0, k = 0; first < out.frames; first += 256, ++k) {
        const auto at = [&](int i) { return static_cast<double>(out.samples[2 * (first + i)]); };
        // Each block adds 256 * 90 / (60 * 48000) = 0.008 beats to the starting 2.5. The count
        // uses the block number, not the place in the input, so a jump back at a loop point would
        // fail.
        const double beats = 2.5 + static_cast<double>(k) * 256.0 * 90.0 / (60.0 * kRate);
        SCOPED_TRACE("block " + std::to_string(k));
        ASSERT_NEAR(at(0), beats, 1e-5);
        // In 3/4 a bar is three beats long. Block 62 starts at beat 2.996, in the bar that began
        // at 0; block 63 starts at 3.004, in the bar that began at 3. No block falls exactly on
        // the bar line, so rounding cannot tip the floor.
        ASSERT_NEAR(at(1), std::floor(beats / 3.0) * 3.0, 1e-5);
        ASSERT_EQ(at(2), 90.0);
        ASSERT_EQ(at(3), 3.0);
        ASSERT_EQ(at(4), 4.0);
        ASSERT_EQ(at(5), 1.0);
        ASSERT_EQ(at(6), std::floor(beats / 3.0));
        ASSERT_EQ(at(7), 256.0);
        ASSERT_EQ(at(9), 1.0); // thread-check says audio thread
    }
}

TEST_F(PlayTest, ProcessingErrorStopsCleanly) {
    // Five seconds are allowed, but the log must show few timer ticks: the error has to end the
    // run early.
    const ToolRun run = play({"--seconds", "5"}, "ZEL_PROBE_FAIL=process");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("plug-in reported a processing error"), std::string::npos) << run.err;
    // The audio thread stops processing at once; the editor closes, then the plug-in is deactivated.
    EXPECT_TRUE(inOrder(log(), {"process on other main=0 audio=1", "stop_processing on other main=0 audio=1",
                                "gui.destroy ticks=few", "deactivate on main main=1 audio=0", "destroy"}))
        << joined(log());
}

TEST_F(PlayTest, FailureBeforePlayingLeavesNoOutput) {
    // The display cannot be opened, so the run fails before any audio; the output file must not
    // have been created by then.
    const ToolRun run = runTool(
        ZEL_HOST_PATH, {"editor", ZEL_PROBE_MODULE_PATH, "--play", in_, "--out", out_}, "DISPLAY=:none");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(out_));
}

TEST_F(PlayTest, PlayOnlyOptionsNeedPlay) {
    // Uses probe() because play() would add --play. The result is a usage error, exit code 2,
    // given before the editor opens.
    const ToolRun run = probe({"--seconds", "1", "--out", out_});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--out needs --play"), std::string::npos) << run.err;
}

// The product's own editor.
class ModuleEditor : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // A skip in the base SetUp returns from that function only, so without this check the
        // tools below would still be run.
        if (IsSkipped()) {
            return;
        }
        const ToolRun info = runTool(ZEL_HOST_PATH, {"info", ZEL_MODULE_PATH});
        ASSERT_EQ(info.exitCode, 0) << info.err;
        // The module's own info output decides whether these tests apply; a build without an
        // editor skips them.
        if (info.out.find("clap.gui") == std::string::npos) {
            GTEST_SKIP() << "the module offers no clap.gui";
        }
        ASSERT_EQ(runTool(ZEL_MAKE_LOOP_PATH, {loop_, "--seconds", "1"}).exitCode, 0);
    }

    ToolRun module(std::vector<std::string> extra, const std::string& environment = {}) {
        // Points the product at a preset folder inside the test's temporary folder, which keeps
        // the user's own presets out of the run.
        return editor(ZEL_MODULE_PATH, extra,
                      "ZEL_PRESETS=" + dir_.file("user").string() + " " + environment);
    }

    std::string loop_ = dir_.file("loop.wav").string();
};

TEST_F(ModuleEditor, OpensAndClosesCleanly) {
    const ToolRun run = module({"--seconds", "1"});
    ASSERT_TRUE(run.exited) << run.err;
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Searches the whole output instead of testing its start, so lines printed earlier do not
    // matter.
    EXPECT_NE(run.out.find("editor: time is up after 1."), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("X errors"), std::string::npos) << run.err;
}

TEST_F(ModuleEditor, PlaysAndWritesWhatItPlayed) {
    const std::string out = dir_.file("out.wav").string();
    const ToolRun run = module({"--seconds", "1", "--play", loop_, "--out", out, "--tempo", "128"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const WavData written = readWav(out);
    EXPECT_GT(written.frames, 0);
    // The frame count depends on how long the run really took, so it is compared with the host's
    // own report, not with a fixed number.
    EXPECT_EQ(written.frames, framesPlayed(run.out)) << run.out;
}

TEST_F(ModuleEditor, ZoomReachesTheSavedState) {
    const std::string state = dir_.file("state.txt").string();
    const ToolRun run = module({"--seconds", "0.5", "--zoom", "1.5", "--state-out", state});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("takes no zoom"), std::string::npos) << run.err;
    // The newlines on both sides make this match a whole line: a value such as 1.55 or a longer
    // key ending in ui.zoom would not pass.
    EXPECT_NE(readText(state).find("\nui.zoom=1.5\n"), std::string::npos) << readText(state);
}

// An idle editor draws only its first few frames; the stage animates while the loop plays, so the 75th
// frame comes however slowly a busy machine's software renderer draws: the run ends when the shot exists,
// and its time limit only keeps a broken editor from hanging the test.
TEST_F(ModuleEditor, ScreenshotAfterSeventyFiveFrames) {
    const std::string shot = dir_.file("shot.png").string();
    // The same path goes to the product, which writes the picture, and to --until, which ends the
    // run once that file exists.
    const ToolRun run = module({"--play", loop_, "--seconds", "600", "--until", shot}, "ZEL_SHOT=" + shot);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("editor: the awaited file appeared after"), std::string::npos) << run.out;
    const std::string png = readText(shot);
    ASSERT_GE(png.size(), 8u) << "no screenshot; the editor said:\n" << run.out;
    // Compares the eight-byte PNG signature. The explicit length states how many bytes of the
    // literal belong to it.
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

} // namespace
} // namespace zel::test
