// Rendering through the probe plug-in, which reports back what the host handed it.

#include "tool_runner.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace zel::test {
namespace {

// Renders generated files through the host with the probe plug-in and compares samples, messages
// and exit codes with values worked out here. Depending on its mode the probe scales its main
// input, passes on its second input or writes what the host told it about time, so the host's side
// can be read from the output file. The fixture writes a stereo input before each test; tests that
// need another one write over it or pass their own path. The last tests check that existing files
// survive refused and failed runs.
constexpr int kRate = 48000;

// A stereo ramp that differs per channel, so swapped or duplicated channels show.
std::vector<float> stereoRamp(int frames) {
    std::vector<float> samples(2 * static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        samples[2 * i] = 0.5f * std::sin(0.01f * static_cast<float>(i));
        // Climbs from -0.25 to just under 0.25 and starts again every 1000 frames. It stays below
        // the sine's peak of 0.5, on which the expected peak figures rest.
        samples[2 * i + 1] = -0.25f + 0.5f * static_cast<float>(i % 1000) / 1000.0f;
    }
    return samples;
}

class ProbeRender : public testing::Test {
protected:
    // The members are initialised before this runs, so paths and samples are ready to write.
    void SetUp() override { writeWav(in_, kRate, 2, input_); }

    ToolRun render(std::vector<std::string> extra, const std::string& input = {}) {
        std::vector<std::string> arguments{"render", ZEL_PROBE_MODULE_PATH, input.empty() ? in_ : input,
                                           out_};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runTool(ZEL_HOST_PATH, arguments);
    }

    // Compares by value, not by ear: the frame and channel checks come first so that the loop
    // cannot index past a shorter output.
    void expectScaledInput(double gain) {
        const WavData out = readWav(out_);
        ASSERT_EQ(out.frames, kFrames);
        ASSERT_EQ(out.channels, 2);
        for (size_t i = 0; i < input_.size(); ++i) {
            ASSERT_FLOAT_EQ(out.samples[i], static_cast<float>(input_[i] * gain)) << "sample " << i;
        }
    }

    // One second at kRate. Block counts, tail lengths and the cut-short message below are worked
    // out from this number.
    static constexpr int kFrames = 48000;
    TempDir dir_;
    std::string in_ = dir_.file("in.wav").string();
    std::string out_ = dir_.file("out.wav").string();
    std::vector<float> input_ = stereoRamp(kFrames);
};

TEST_F(ProbeRender, SummaryLine) {
    const ToolRun run = render({"--set", "gain=half"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto summary = parseSummary(run.out);
    ASSERT_TRUE(summary) << run.out;
    // The ramp's peak is 0.5 (its sine reaches 1 within the file): -6.02 dBFS in, half of that out.
    EXPECT_EQ(summary->peakIn, "-6.02");
    // Peaks are compared as printed text, which checks the two decimals too: 20 * log10(0.25) is
    // -12.04.
    EXPECT_EQ(summary->peakOut, "-12.04");
    EXPECT_EQ(summary->frames, kFrames);
    // The speed depends on the machine, so only its sign can be tested.
    EXPECT_GT(summary->speed, 0.0);
}

TEST_F(ProbeRender, SilenceHasMinusInfinityPeaks) {
    writeWav(in_, kRate, 2, std::vector<float>(2000, 0.0f));
    const ToolRun run = render({});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // A peak of 0 has no finite value in decibels, hence -inf. Only the start of the line is
    // compared because the rest varies from run to run; 2000 interleaved samples make the 1000
    // frames.
    EXPECT_EQ(run.out.rfind("peak in -inf dBFS, peak out -inf dBFS, 1000 frames, ", 0), 0u) << run.out;
}

TEST_F(ProbeRender, EmptyInputGivesAnEmptyFile) {
    writeWav(in_, kRate, 2, {});
    const ToolRun run = render({});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("peak in -inf dBFS, peak out -inf dBFS, 0 frames, ", 0), 0u) << run.out;
    // An input without frames is no error: the output has to exist as a readable file that holds 0
    // frames.
    EXPECT_EQ(readWav(out_).frames, 0);
}

struct GainCase {
    const char* setting;
    double gain;
};

void PrintTo(const GainCase& c, std::ostream* out) {
    *out << "--set " << c.setting;
}

// Adds the parameter to the common fixture, so each setting runs with its own folder and files.
class ProbeGain : public ProbeRender, public testing::WithParamInterface<GainCase> {};

// Typed text goes through the plug-in's text_to_value; a plain number is the fallback; the key may be the
// display name in any case or the key the plug-in's state uses ("level").
TEST_P(ProbeGain, SetsTheParameterBeforeRendering) {
    const ToolRun run = render({"--set", GetParam().setting});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    expectScaledInput(GetParam().gain);
}

// The cases mix key and value forms: text with the unit (0.5x), a word (double), a bare number,
// and a number with spaces around it. The last two use the state's key in two letter cases.
INSTANTIATE_TEST_SUITE_P(Settings, ProbeGain,
                         testing::Values(GainCase{"Gain=0.5x", 0.5}, GainCase{"GAIN=double", 2.0},
                                         GainCase{"gain=0.25", 0.25}, GainCase{"gain= 1.5 ", 1.5},
                                         GainCase{"level=0.75x", 0.75}, GainCase{"Level=3", 3.0}));

TEST_F(ProbeRender, LaterSettingWins) {
    ASSERT_EQ(render({"--set", "gain=3", "--set", "gain=0.5"}).exitCode, 0);
    expectScaledInput(0.5);
}

TEST_F(ProbeRender, StateRoundTrip) {
    const std::string state = dir_.file("state.txt").string();
    ASSERT_EQ(render({"--set", "gain=0.5x", "--state-out", state}).exitCode, 0);
    // The state's key for Gain is level. The file is compared whole, so the untouched mode has to
    // be saved as view=0 as well.
    EXPECT_EQ(readText(state), "probe 1\nlevel=0.5\nview=0\n");
    // The gain is not set in this run. If the state were ignored, the default of 1 would leave the
    // input unscaled and the next check would fail.
    ASSERT_EQ(render({"--state-in", state}).exitCode, 0);
    expectScaledInput(0.5);
    // Settings apply on top of a loaded state.
    ASSERT_EQ(render({"--state-in", state, "--set", "gain=2"}).exitCode, 0);
    expectScaledInput(2.0);
}

TEST_F(ProbeRender, MonoInputPlaysOnBothChannels) {
    const std::string mono = dir_.file("mono.wav").string();
    std::vector<float> samples(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        samples[i] = 0.3f * std::sin(0.003f * static_cast<float>(i));
    }
    writeWav(mono, kRate, 1, samples);
    ASSERT_EQ(render({}, mono).exitCode, 0);
    const WavData out = readWav(out_);
    ASSERT_EQ(out.channels, 2);
    ASSERT_EQ(out.frames, kFrames);
    for (int i = 0; i < kFrames; ++i) {
        // Exact equality is fair here: at the default gain of 1 the samples should come through
        // bit for bit.
        ASSERT_EQ(out.samples[2 * i], samples[i]);
        ASSERT_EQ(out.samples[2 * i + 1], samples[i]);
    }
}

TEST_F(ProbeRender, TailAddsSilentInput) {
    ASSERT_EQ(render({"--tail", "0.25"}).exitCode, 0);
    const WavData out = readWav(out_);
    // A quarter of a second at 48000 Hz is 12000 frames.
    ASSERT_EQ(out.frames, kFrames + 12000);
    // This is the right sample of the last input frame, just before the tail; a shift by a single
    // sample would show here.
    EXPECT_EQ(out.samples[2 * kFrames - 1], input_.back());
    for (size_t i = 2 * kFrames; i < out.samples.size(); ++i) {
        ASSERT_EQ(out.samples[i], 0.0f) << "sample " << i;
    }
}

TEST_F(ProbeRender, RateIsToldNotResampled) {
    // The file is at 48000 Hz, the plug-in is told 96000. The frame count must stay the same while
    // the output's header takes the new rate, so the result plays in half the time, and the host
    // has to say so.
    const ToolRun run = render({"--rate", "96000"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("without resampling"), std::string::npos) << run.err;
    const WavData out = readWav(out_);
    EXPECT_EQ(out.sampleRate, 96000);
    EXPECT_EQ(out.frames, kFrames);
}

struct FormatCase {
    const char* name;
    double tolerance;
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

class ProbeFormats : public ProbeRender, public testing::WithParamInterface<FormatCase> {};

TEST_P(ProbeFormats, OutputFormatFollowsTheExtension) {
    // Both render and the reading below use out_, so changing it here switches the format for the
    // whole test.
    out_ = dir_.file(GetParam().name).string();
    ASSERT_EQ(render({}).exitCode, 0);
    const WavData out = readWav(out_);
    ASSERT_EQ(out.frames, kFrames);
    ASSERT_EQ(out.channels, 2);
    for (size_t i = 0; i < input_.size(); ++i) {
        ASSERT_NEAR(out.samples[i], input_[i], GetParam().tolerance) << "sample " << i;
    }
}

// A tolerance of 0 asks for the very same floats back. FLAC stores integers, so it gets 1/2^22,
// which is two steps of a 24-bit sample. The name in capitals checks that the extension's letter
// case does not matter.
INSTANTIATE_TEST_SUITE_P(Extensions, ProbeFormats,
                         testing::Values(FormatCase{"out.wav", 0.0}, FormatCase{"OUT.WAV", 0.0},
                                         FormatCase{"out.flac", 1.0 / (1 << 22)},
                                         FormatCase{"out.aiff", 0.0}));

TEST_F(ProbeRender, SidechainReachesTheSecondInput) {
    const std::string side = dir_.file("side.wav").string();
    // Mono and half as long as the main input, which covers both the spread to two channels and
    // the early end. The value 0.125 has an exact float form, so it can be compared for equality.
    std::vector<float> samples(kFrames / 2, 0.125f);
    writeWav(side, kRate, 1, samples);
    ASSERT_EQ(render({"--set", "mode=sidechain", "--sidechain", side}).exitCode, 0);
    const WavData out = readWav(out_);
    ASSERT_EQ(out.frames, kFrames);
    for (int i = 0; i < kFrames; ++i) {
        const float expected = i < kFrames / 2 ? 0.125f : 0.0f; // a shorter sidechain goes silent at its end
        ASSERT_EQ(out.samples[2 * i], expected) << "frame " << i;
        ASSERT_EQ(out.samples[2 * i + 1], expected) << "frame " << i;
    }
}

// In transport mode the probe writes, at the start of each block: song position and bar start in beats,
// tempo, numerator, denominator, playing, bar number, block frames, host extensions found, audio-thread flag.
struct BlockReport {
    // Filled by position from ten samples, so the order of these fields must match the order in
    // which the probe writes them.
    double songBeats, barStart, tempo, numerator, denominator, playing, barNumber, frames, extensions, audio;
};

// Takes one report from the left channel at the start of each block. The block argument must equal
// the --block value of the render, and each block needs at least ten frames, the short last one
// too; otherwise the reads would run into the next block or past the end.
std::vector<BlockReport> blockReports(const WavData& out, int block) {
    std::vector<BlockReport> reports;
    for (int64_t first = 0; first < out.frames; first += block) {
        const auto at = [&](int i) { return static_cast<double>(out.samples[2 * (first + i)]); };
        reports.push_back({at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9)});
    }
    return reports;
}

TEST_F(ProbeRender, TransportAdvancesLikeADaw) {
    ASSERT_EQ(
        render({"--set", "mode=transport", "--block", "256", "--tempo", "90", "--sig", "3/4", "--pos", "2.5"})
            .exitCode,
        0);
    const auto reports = blockReports(readWav(out_), 256);
    ASSERT_EQ(reports.size(), 188u); // 187 full blocks and one of 128
    for (size_t k = 0; k < reports.size(); ++k) {
        const BlockReport& r = reports[k];
        // A block of 256 frames at 90 BPM lasts 256 * 90 / (60 * 48000) = 0.008 beats. Block 62
        // therefore starts at 2.996, still in bar 0, and block 63 at 3.004, the first in bar 1, so
        // the run crosses a bar line.
        const double beats = 2.5 + static_cast<double>(k) * 256.0 * 90.0 / (60.0 * kRate);
        SCOPED_TRACE("block " + std::to_string(k));
        // The position has gone through a float sample, so it is compared with a tolerance; whole
        // numbers such as the tempo come through exactly.
        EXPECT_NEAR(r.songBeats, beats, 1e-5);
        EXPECT_NEAR(r.barStart, std::floor(beats / 3.0) * 3.0, 1e-5);
        EXPECT_EQ(r.barNumber, std::floor(beats / 3.0));
        EXPECT_EQ(r.tempo, 90.0);
        EXPECT_EQ(r.numerator, 3.0);
        EXPECT_EQ(r.denominator, 4.0);
        EXPECT_EQ(r.playing, 1.0);
        EXPECT_EQ(r.frames, k + 1 < reports.size() ? 256.0 : 128.0);
        EXPECT_EQ(r.extensions, 6.0); // params, state, latency, timer-support, gui, thread-check
        EXPECT_EQ(r.audio, 1.0);
    }
}

TEST_F(ProbeRender, SixEightBarsAreThreeBeats) {
    // Positions count in quarter notes: a 6/8 bar lasts 6 * 4 / 8 = 3 of them. Starting at 2.5,
    // the render reaches bar 1 at beat 3.
    ASSERT_EQ(render({"--set", "mode=transport", "--block", "4800", "--sig", "6/8", "--pos", "2.5"}).exitCode,
              0);
    const auto reports = blockReports(readWav(out_), 4800);
    ASSERT_EQ(reports.size(), 10u);
    // 4800 frames at 120 BPM are 0.2 beats: blocks start at 2.5, 2.7, 2.9, 3.1, ... 4.3 beats.
    EXPECT_NEAR(reports[2].songBeats, 2.9, 1e-6);
    EXPECT_EQ(reports[2].barStart, 0.0);
    EXPECT_EQ(reports[2].barNumber, 0.0);
    EXPECT_NEAR(reports[3].songBeats, 3.1, 1e-6);
    EXPECT_EQ(reports[3].barStart, 3.0);
    EXPECT_EQ(reports[3].barNumber, 1.0);
    // The next bar would start at beat 6, so the last block, at 4.3, still belongs to the one from
    // 3.
    EXPECT_EQ(reports[9].barStart, 3.0);
    EXPECT_EQ(reports[9].numerator, 6.0);
    EXPECT_EQ(reports[9].denominator, 8.0);
}

TEST_F(ProbeRender, StoppedTransportStandsStill) {
    ASSERT_EQ(render({"--set", "mode=transport", "--block", "1000", "--stopped", "--pos", "7"}).exitCode, 0);
    const auto reports = blockReports(readWav(out_), 1000);
    ASSERT_EQ(reports.size(), 48u);
    for (const BlockReport& r : reports) {
        // Each of the 48 blocks must report the same place. Beat 7 lies in the bar that starts at
        // 4, which is bar 1 counted from 0. Neither meter nor tempo is given, so this also pins
        // the defaults of four beats to a bar and 120 BPM.
        EXPECT_EQ(r.songBeats, 7.0);
        EXPECT_EQ(r.barStart, 4.0);
        EXPECT_EQ(r.barNumber, 1.0);
        EXPECT_EQ(r.playing, 0.0);
        EXPECT_EQ(r.tempo, 120.0);
    }
}

TEST_F(ProbeRender, InfoListsPortsAndParameters) {
    const ToolRun run = runTool(ZEL_HOST_PATH, {"info", ZEL_PROBE_MODULE_PATH});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* expected :
         {"id:          test.zel.probe\n", "name:        Probe\n", "vendor:      Zel tests\n",
          "version:     0.1\n", "description: Host probe\n", "features:    audio-effect\n",
          "audio inputs (2):\n", "  0  \"Main In\"  2 ch  stereo  main  id 0\n",
          "  1  \"Side In\"  2 ch  stereo  id 1\n", "audio outputs (1):\n",
          "  0  \"Main Out\"  2 ch  stereo  main  id 0\n", "parameters (2):\n",
          "  10  \"Gain\"  min 0  max 4  default 1  flags automatable  value \"1 x\" (1)\n",
          "  20  \"Mode\"  min 0  max 2  default 0  flags stepped,automatable  value \"Pass\" (0)\n"}) {
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\nin:\n" << run.out;
    }
}

// Inputs the host takes but must not take silently.
struct CutCase {
    const char* name;
    int encoding; // libsndfile's sub-format
    // Must be the width of one sample in the encoding above, since the place of the cut is worked
    // out from it.
    int bytesPerSample;
    int channels;
};

void PrintTo(const CutCase& c, std::ostream* out) {
    *out << c.name;
}

class CutShort : public ProbeRender, public testing::WithParamInterface<CutCase> {};

// The header still declares all the frames; the data stops a few bytes into frame 1000.
TEST_P(CutShort, WarnsWithBothFrameCounts) {
    const CutCase& c = GetParam();
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = c.channels;
    info.format = SF_FORMAT_WAV | c.encoding;
    SNDFILE* file = sf_open(in_.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    const std::vector<float> samples(static_cast<size_t>(kFrames * c.channels), 0.25f);
    // The count is in frames, not samples; libsndfile converts the floats to the chosen
    // sub-format.
    sf_writef_float(file, samples.data(), kFrames);
    // Closing completes the header and writes out what is buffered, so it has to come before the
    // file is measured and cut.
    sf_close(file);
    const auto frameBytes = static_cast<uintmax_t>(c.bytesPerSample * c.channels);
    // Removes the last 47000 frames but leaves one byte of the first of them. For Pcm16Mono that
    // is 94000 bytes less, plus 1. The sum works only while the samples are the last thing in the
    // file.
    std::filesystem::resize_file(in_, std::filesystem::file_size(in_) - (kFrames - 1000) * frameBytes + 1);

    const ToolRun run = render({});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "zel-host: warning: " + in_ +
                           " is cut short: read 1000 of the 48000 frames its header "
                           "declares\n");
    // The frame of which only a byte is left must be dropped, not rendered in part.
    EXPECT_EQ(readWav(out_).frames, 1000);
}

INSTANTIATE_TEST_SUITE_P(Encodings, CutShort,
                         testing::Values(CutCase{"FloatStereo", SF_FORMAT_FLOAT, 4, 2},
                                         CutCase{"Pcm16Mono", SF_FORMAT_PCM_16, 2, 1},
                                         CutCase{"Pcm24Stereo", SF_FORMAT_PCM_24, 3, 2},
                                         CutCase{"DoubleMono", SF_FORMAT_DOUBLE, 8, 1}),
                         [](const testing::TestParamInfo<CutCase>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

TEST_F(ProbeRender, WholeInputHasNoWarning) {
    const ToolRun run = render({});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The counterpart to the warnings tested around it: an ordinary file must leave stderr empty.
    EXPECT_EQ(run.err, "");
}

TEST_F(ProbeRender, MoreThanTwoChannelsSaysTheFirstTwoAreUsed) {
    constexpr int kChannels = 6;
    constexpr int kShort = 100;
    std::vector<float> samples;
    for (int i = 0; i < kShort; ++i) {
        for (int c = 0; c < kChannels; ++c) {
            // Channels lie 0.01 apart, and over 100 frames the second term adds at most 0.0099, so
            // the channels' ranges do not overlap and a sample taken from the wrong channel shows.
            samples.push_back(0.01f * static_cast<float>(c + 1) + 0.0001f * static_cast<float>(i));
        }
    }
    const std::string surround = dir_.file("surround.wav").string();
    writeWav(surround, kRate, kChannels, samples);
    const ToolRun run = render({}, surround);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "zel-host: note: " + surround + " has 6 channels; only the first two are used\n");
    const WavData out = readWav(out_);
    ASSERT_EQ(out.frames, kShort);
    for (int i = 0; i < kShort; ++i) {
        // The input steps by six samples per frame and the output by two, so channels 0 and 1 of
        // each frame are compared.
        ASSERT_EQ(out.samples[2 * i], samples[kChannels * i]) << "frame " << i;
        ASSERT_EQ(out.samples[2 * i + 1], samples[kChannels * i + 1]) << "frame " << i;
    }
}

// Non-finite output is a failure with a count, never a quiet "-inf dBFS"; the file stays for a look.
TEST_F(ProbeRender, NonFiniteOutputIsCountedAndFails) {
    std::vector<float> samples(2 * 1000, 0.25f);
    samples[2 * 10] = 3e38f; // finite in, infinite once doubled
    samples[2 * 10 + 1] = -3e38f;
    // Doubled, this is 4e38, beyond the largest float of about 3.4e38. With the two samples in
    // frame 10 that makes the 3 in the message.
    samples[2 * 700 + 1] = 2e38f;
    writeWav(in_, kRate, 2, samples);
    const ToolRun run = render({"--set", "gain=double"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "zel-host: the plug-in wrote 3 samples that are not finite (NaN or infinity), the first "
              "at frame 10; " +
                  out_ + " is kept as written\n");
    const auto summary = parseSummary(run.out);
    ASSERT_TRUE(summary) << run.out;
    // The remaining samples are 0.25 doubled to 0.5, which is -6.02 dBFS; the infinite ones must
    // not enter the peak.
    EXPECT_EQ(summary->peakOut, "-6.02") << "the peak of the finite samples";
    EXPECT_EQ(readWav(out_).frames, 1000);
}

TEST_F(ProbeRender, NonFiniteInputIsNamed) {
    std::vector<float> samples(2 * 1000, 0.25f);
    samples[2 * 3] = std::nanf("");
    samples[2 * 4 + 1] = -INFINITY;
    writeWav(in_, kRate, 2, samples);
    const ToolRun run = render({});
    // At the default gain the two samples pass straight through, so the run reports them twice: as
    // a warning about the input and as the failure of the output.
    ASSERT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("warning: " + in_ + " holds 2 samples that are not finite"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("the plug-in wrote 2 samples that are not finite"), std::string::npos) << run.err;
    const auto summary = parseSummary(run.out);
    ASSERT_TRUE(summary) << run.out;
    // The peak of the finite samples, 0.25; neither the NaN nor the infinity may reach the figure.
    EXPECT_EQ(summary->peakIn, "-12.04");
}

struct SameFileCase {
    const char* name;
    // Arguments after MODULE. IN, SIDE, OUT: the input, the sidechain, a new output; LINK: a symbolic link
    // to the input; DOTS: the input's path with "." steps in it.
    std::vector<std::string> arguments;
    // A part of the one line expected on stderr.
    const char* message;
};

void PrintTo(const SameFileCase& c, std::ostream* out) {
    *out << c.name;
}

class SameFile : public ProbeRender, public testing::WithParamInterface<SameFileCase> {};

// The files are compared as the file system resolves them, so another spelling of a path is caught too.
TEST_P(SameFile, OutputOverAnInputIsRefused) {
    const std::string side = dir_.file("side.wav").string();
    writeWav(side, kRate, 2, std::vector<float>(200, 0.5f));
    const std::string link = dir_.file("link.wav").string();
    std::filesystem::create_symlink(in_, link);
    // Read before the run, so that the checks at the end can tell whether the host touched either
    // file.
    const std::string inputBytes = readText(in_);
    const std::string sideBytes = readText(side);
    std::vector<std::string> arguments{"render", ZEL_PROBE_MODULE_PATH};
    for (const std::string& word : GetParam().arguments) {
        // Replaces the placeholder words by this test's paths and passes other words on as they
        // are. DOTS spells the input's path with extra steps, so it differs as text from in_ but
        // leads to the same file.
        arguments.push_back(word == "IN"     ? in_
                            : word == "SIDE" ? side
                            : word == "LINK" ? link
                            : word == "OUT"  ? out_
                            : word == "DOTS" ? dir_.file(".").string() + "/./in.wav"
                                             : word);
    }
    const ToolRun run = runTool(ZEL_HOST_PATH, arguments);
    EXPECT_EQ(run.exitCode, 1);
    // The refusal has to be a single line, with no second message after it.
    EXPECT_EQ(lineCount(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(readText(in_), inputBytes) << "the input was changed";
    EXPECT_EQ(readText(side), sideBytes) << "the sidechain was changed";
}

// The cases cover the same path, another spelling, a link, and the sidechain as target. In the
// last one the sound goes to a new file and the state would land on the input, so the message has
// to name that option.
INSTANTIATE_TEST_SUITE_P(
    Paths, SameFile,
    testing::Values(SameFileCase{"SamePath", {"IN", "IN"}, "is the input file"},
                    SameFileCase{"OtherSpelling", {"IN", "DOTS"}, "is the input file"},
                    SameFileCase{"Symlink", {"IN", "LINK"}, "is the input file"},
                    SameFileCase{"Sidechain",
                                 {"IN", "SIDE", "--set", "mode=sidechain", "--sidechain", "SIDE"},
                                 "is the input file"},
                    SameFileCase{"StateOverInput", {"IN", "OUT", "--state-out", "IN"}, "--state-out"}),
    [](const testing::TestParamInfo<SameFileCase>& info) { return std::string(info.param.name); });

// A state file that cannot be written whole leaves the old one as it was, and no temporary file beside it.
TEST_F(ProbeRender, FailedStateOutKeepsTheOldFile) {
    const std::string state = dir_.file("state.txt").string();
    const std::string old = "the state saved yesterday\n";
    writeText(state, old);
    writeWav(in_, kRate, 2, {});
    // A file size limit of 512 bytes lets the empty output through but not the product's state.
    ASSERT_GT(runTool(ZEL_HOST_PATH, {"state", ZEL_MODULE_PATH}).out.size(), 512u);
    const ToolRun run =
        runTool("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"", ZEL_HOST_PATH, "render",
                            ZEL_MODULE_PATH, in_, out_, "--state-out", state});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot write state file " + state), std::string::npos) << run.err;
    EXPECT_EQ(readText(state), old);
    std::vector<std::string> left;
    // An empty name stands for the folder itself.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.file(""))) {
        left.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order, so the names are sorted before the comparison. Any
    // fourth name would be a leftover of the failed write.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"in.wav", "out.wav", "state.txt"}));
}

TEST_F(ProbeRender, StateOutReplacesAnOldFile) {
    const std::string state = dir_.file("state.txt").string();
    // The old text is much longer than the new state, so writing over it without cutting the file
    // would leave some of the x's at the end.
    writeText(state, std::string(5000, 'x'));
    ASSERT_EQ(render({"--set", "gain=2", "--state-out", state}).exitCode, 0);
    EXPECT_EQ(readText(state), "probe 1\nlevel=2\nview=0\n");
}

} // namespace
} // namespace zel::test
