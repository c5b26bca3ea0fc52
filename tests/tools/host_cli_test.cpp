// Command lines the host must refuse or explain, and failures it must report without crashing.

#include "tool_runner.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zel::test {
namespace {

// One command line with the exit code and the text it must produce; HostUsage runs its checks once
// for each row.
struct UsageCase {
    std::vector<std::string> arguments;
    int exitCode;
    const char* expected; // part of stdout for exit 0 and bare usage, else of the one-line stderr
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row as the command that
// was run. An empty argument shows only as an extra space.
void PrintTo(const UsageCase& c, std::ostream* out) {
    *out << "zel-host";
    for (const std::string& argument : c.arguments) {
        *out << ' ' << argument;
    }
}

class HostUsage : public testing::TestWithParam<UsageCase> {};

// Help and version rows check stdout. Rows with a refused argument check stderr, which must hold
// exactly one line with the tool's prefix.
TEST_P(HostUsage, ExitCodeAndMessage) {
    const UsageCase& c = GetParam();
    const ToolRun run = runTool(ZEL_HOST_PATH, c.arguments);
    // Stops here when the process did not exit normally, before its exit code is compared with the
    // row's.
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // The row without arguments is the one mix of both kinds: it exits with 2, yet its usage text
    // is looked for on stdout.
    if (c.exitCode == 0 || c.arguments.empty()) {
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out;
    } else {
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        // rfind with position 0 can match only at the start, so this is a prefix test; a message
        // further along the line gives npos and fails.
        EXPECT_EQ(run.err.rfind("zel-host: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
    }
}

// Names such as m, i and o stand for paths that no test creates. Expecting exit code 2, not the 1
// of a runtime failure, holds the host to judging the options before it opens any file. The editor
// row with --sidechain ahead of --play expects the complaint about --block, so whether an option
// has its --play may be settled only after the whole line is read.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, HostUsage,
    testing::Values(
        UsageCase{{}, 2, "usage: zel-host"}, UsageCase{{"--help"}, 0, "render MODULE IN OUT"},
        UsageCase{{"-h"}, 0, "info MODULE"},
        UsageCase{{"--version"}, 0, "zel-host " ZEL_PROJECT_VERSION "\n"},
        UsageCase{{"--help"}, 0, "--version"}, UsageCase{{"render", "--help"}, 0, "--sidechain FILE"},
        UsageCase{{"render", "-h"}, 0, "without resampling"},
        UsageCase{{"info", "--help"}, 0, "usage: zel-host info MODULE"},
        UsageCase{{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        UsageCase{{"info"}, 2, "info needs a MODULE"},
        UsageCase{{"info", "a.clap", "b.clap"}, 2, "unexpected argument 'b.clap'"},
        UsageCase{{"render"}, 2, "render needs MODULE IN.wav OUT.wav"},
        UsageCase{{"render", "m.clap", "in.wav"}, 2, "render needs"},
        UsageCase{{"render", "m", "i", "o", "x"}, 2, "unexpected argument 'x'"},
        UsageCase{{"render", "m", "i", "o", "--bogus"}, 2, "unknown option '--bogus'"},
        UsageCase{{"render", "m", "i", "o", "--block", "0"}, 2, "--block takes a number from 1"},
        UsageCase{{"render", "m", "i", "o", "--block", "12x"}, 2, "--block"},
        UsageCase{{"render", "m", "i", "o", "--block"}, 2, "--block needs a value"},
        UsageCase{{"render", "m", "i", "o", "--rate", "-48000"}, 2, "--rate"},
        UsageCase{{"render", "m", "i", "o", "--tempo", "0"}, 2, "--tempo"},
        UsageCase{{"render", "m", "i", "o", "--sig", "4/3"}, 2, "--sig takes N/D"},
        UsageCase{{"render", "m", "i", "o", "--sig", "0/4"}, 2, "--sig"},
        UsageCase{{"render", "m", "i", "o", "--sig", "four"}, 2, "--sig"},
        UsageCase{{"render", "m", "i", "o", "--pos", "two"}, 2, "--pos"},
        UsageCase{{"render", "m", "i", "o", "--tail", "-1"}, 2, "--tail"},
        UsageCase{{"render", "m", "i", "o", "--set", "depth"}, 2, "--set takes key=value"},
        UsageCase{{"render", "m", "i", "o", "--set", "=5"}, 2, "--set takes key=value"},
        UsageCase{{"render", "m", "i", "o", "--preset"}, 2, "--preset needs a value"},
        UsageCase{{"render", "--help"}, 0, "--preset NAME"},
        UsageCase{{"render", "--help"}, 0, "which for this product is its state text"},
        UsageCase{{"--help"}, 0, "presets MODULE"}, UsageCase{{"--help"}, 0, "state MODULE"},
        UsageCase{{"--help"}, 0, "editor MODULE"},
        UsageCase{{"presets", "--help"}, 0, "name, a tab, the category"},
        UsageCase{{"presets"}, 2, "presets needs a MODULE"},
        UsageCase{{"presets", "a", "b"}, 2, "unexpected argument 'b'"},
        UsageCase{{"state", "--help"}, 0, "--preset NAME"}, UsageCase{{"state"}, 2, "state needs a MODULE"},
        UsageCase{{"state", "m", "--tempo", "90"}, 2, "unknown option '--tempo'"},
        UsageCase{{"state", "m", "--preset", ""}, 2, "--preset needs a name"},
        UsageCase{{"editor", "--help"}, 0, "--play IN"}, UsageCase{{"editor", "-h"}, 0, "--sidechain FILE"},
        UsageCase{{"editor"}, 2, "editor needs a MODULE"},
        UsageCase{{"editor", "m", "n"}, 2, "unexpected argument 'n'"},
        UsageCase{{"editor", "m", "--seconds", "0"}, 2, "--seconds takes a number"},
        UsageCase{{"editor", "m", "--zoom", "9"}, 2, "--zoom takes a number from 0.25 to 4"},
        UsageCase{{"editor", "m", "--tempo", "90"}, 2, "--tempo needs --play"},
        UsageCase{{"editor", "m", "--sidechain", "s.wav", "--play", "i.wav", "--block", "0"},
                  2,
                  "--block takes a number from 1"},
        UsageCase{{"editor", "m", "--play", "i", "--sig", "5/5"}, 2, "--sig takes N/D"},
        UsageCase{{"editor", "m", "--bogus"}, 2, "unknown option '--bogus'"}));

// Runtime failures: a clear line on stderr, exit code 1, no crash and no half-written output file.
class HostFailure : public testing::Test {
protected:
    // Gives each test a valid input, 4800 stereo frames or 0.1 s at 48 kHz, and a text file with a
    // .wav name, so that its content and not its extension has to be refused.
    void SetUp() override {
        writeWav(loop_, 48000, 2, std::vector<float>(2 * 4800, 0.25f));
        writeText(notAudio_, "this is not audio\n");
    }

    // Runs the host once and checks the whole contract of a runtime failure. `environment` carries
    // settings such as ZEL_PROBE_FAIL, which pick the step at which the probe fails; left empty,
    // the probe behaves normally.
    void expectFailure(const std::vector<std::string>& arguments, const std::string& expected,
                       const std::string& environment = {}) {
        const ToolRun run = runTool(ZEL_HOST_PATH, arguments, environment);
        ASSERT_TRUE(run.exited) << "the host crashed";
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_EQ(run.err.rfind("zel-host: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
        // Looks at the current value of out_, so a test that writes elsewhere must reassign out_
        // before calling. For info commands, which take no output path, this holds trivially.
        EXPECT_FALSE(std::filesystem::exists(out_)) << "output left behind";
    }

    // Must stay the first member: the paths below are built from it in declaration order, and it
    // is destroyed after them.
    TempDir dir_;
    std::string loop_ = dir_.file("loop.wav").string();
    std::string notAudio_ = dir_.file("notes.wav").string();
    std::string out_ = dir_.file("out.wav").string();
    std::string probe_ = ZEL_PROBE_MODULE_PATH;
};

// Both commands load a module, so each has to report the missing path itself, before any audio is
// read or written.
TEST_F(HostFailure, MissingModule) {
    expectFailure({"info", dir_.file("missing.clap").string()}, "does not exist");
    expectFailure({"render", dir_.file("missing.clap").string(), loop_, out_}, "does not exist");
}

// The file exists, so this gets past the check for a missing path and fails in the loading step.
TEST_F(HostFailure, ModuleThatIsNotASharedObject) {
    expectFailure({"info", notAudio_}, "cannot load module");
}

// This module loads, unlike the text file above, and fails only when its entry symbol is looked
// up.
TEST_F(HostFailure, ModuleWithoutClapEntry) {
    expectFailure({"info", ZEL_NO_ENTRY_MODULE_PATH}, "exports no clap_entry");
    expectFailure({"render", ZEL_NO_ENTRY_MODULE_PATH, loop_, out_}, "exports no clap_entry");
}

// The empty name is there to give the temporary folder itself, a path that exists but cannot be a
// module.
TEST_F(HostFailure, DirectoryAsModule) {
    expectFailure({"info", dir_.file("").string()}, "is a directory");
}

// A missing file and one that is not audio share one message, and the sidechain file is held to
// the same rule as the main input.
TEST_F(HostFailure, MissingAndUnreadableInput) {
    expectFailure({"render", probe_, dir_.file("missing.wav").string(), out_}, "cannot read audio file");
    expectFailure({"render", probe_, notAudio_, out_}, "cannot read audio file");
    expectFailure({"render", probe_, loop_, out_, "--sidechain", notAudio_}, "cannot read audio file");
}

TEST_F(HostFailure, UnknownOutputExtension) {
    // Reassigned so that the check for leftover output looks for this name and not for the default
    // out.wav.
    out_ = dir_.file("out.xyz").string();
    expectFailure({"render", probe_, loop_, out_}, "cannot tell the audio format");
}

TEST_F(HostFailure, OutputFolderMissing) {
    // The folder "nowhere" is never made; the host has to report that instead of creating it.
    out_ = dir_.file("nowhere/out.wav").string();
    expectFailure({"render", probe_, loop_, out_}, "cannot create audio file");
}

// The missing file fails while being read. The text file reads well, reaches the plug-in and is
// turned down there, hence the different message.
TEST_F(HostFailure, StateFiles) {
    expectFailure({"render", probe_, loop_, out_, "--state-in", dir_.file("missing.txt").string()},
                  "cannot read state file");
    expectFailure({"render", probe_, loop_, out_, "--state-in", notAudio_}, "refused the state");
}

// Walks through the plug-in's life in order: create, init, activate, process. Each failure needs
// its own message, so that a user can tell which step went wrong.
TEST_F(HostFailure, PluginSteps) {
    expectFailure({"info", probe_}, "could not create", "ZEL_PROBE_FAIL=create");
    expectFailure({"render", probe_, loop_, out_}, "failed to initialise", "ZEL_PROBE_FAIL=init");
    expectFailure({"render", probe_, loop_, out_}, "failed to activate", "ZEL_PROBE_FAIL=activate");
    const std::string lowRate = dir_.file("low.wav").string(); // the probe refuses rates below 8 kHz
    // 200 samples in two channels make 100 frames. The message must name 4000 Hz, which shows that
    // the file's own rate is the one passed on to the plug-in.
    writeWav(lowRate, 4000, 2, std::vector<float>(200, 0.0f));
    expectFailure({"render", probe_, lowRate, out_}, "failed to activate at 4000 Hz");
    expectFailure({"render", probe_, loop_, out_}, "processing error", "ZEL_PROBE_FAIL=process");
}

// The error lists the names that would have worked, so a mistyped --set can be corrected without
// running info first.
TEST_F(HostFailure, UnknownParameterListsTheNames) {
    expectFailure({"render", probe_, loop_, out_, "--set", "volume=1"},
                  "no parameter 'volume' (parameters: Gain, Mode)");
}

// The lower-case "mode" has to find the parameter Mode, since the complaint is about the value and
// uses the plug-in's spelling of the name.
TEST_F(HostFailure, UnreadableParameterValue) {
    expectFailure({"render", probe_, loop_, out_, "--set", "mode=purple"},
                  "cannot read 'purple' as a value of Mode");
}

// Calls runTool directly because expectFailure is tied to the host's path, its message prefix and
// exit code 1.
TEST_F(HostFailure, MakeLoopArguments) {
    // The first entry is an empty command line: the output path is required. The others cover a
    // negative length, a second path, an option without its value and a number with a trailing
    // letter.
    for (const auto& arguments : std::vector<std::vector<std::string>>{{},
                                                                       {"--seconds", "-1"},
                                                                       {"a.wav", "b.wav"},
                                                                       {"a.wav", "--tempo"},
                                                                       {"a.wav", "--rate", "44.1k"}}) {
        const ToolRun run = runTool(ZEL_MAKE_LOOP_PATH, arguments);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.exitCode, 2) << run.err;
    }
    const ToolRun help = runTool(ZEL_MAKE_LOOP_PATH, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: zel-make-loop OUT"), std::string::npos);
    // Well-formed arguments with a path that cannot be written give 1 instead of 2, the same split
    // between usage and runtime errors as in the host.
    const ToolRun badFile = runTool(ZEL_MAKE_LOOP_PATH, {dir_.file("nowhere/loop.wav").string()});
    EXPECT_EQ(badFile.exitCode, 1);
    EXPECT_EQ(lineCount(badFile.err), 1) << badFile.err;
}

} // namespace
} // namespace zel::test
