/*
 * Renders an audio file through a plug-in offline into a new file. runRender checks the options
 * and reads the main input before it loads the module, prepares the session and runs a Renderer.
 * Its run activates the plug-in, then block by block fills the input buffers, processes, copies
 * the main output to two staging vectors and writes those. copyOutput also gathers the peak and
 * the non-finite count in the RenderResult, from which the summary and the final verdict are made.
 * A HostError during the run removes the output file; non-finite output keeps it.
 */
#include "tools/host/audio_file.h"
#include "tools/host/commands/commands.h"
#include "tools/host/commands/render_options.h"
#include "tools/host/commands/session_setup.h"
#include "tools/host/event_lists.h"
#include "tools/host/host_error.h"
#include "tools/host/module_loader.h"
#include "tools/host/numbers.h"
#include "tools/host/plugin_session.h"
#include "tools/host/port_layout.h"
#include "tools/host/process_buffers.h"
#include "tools/host/progress_bar.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>

namespace zel::host {

namespace {

// Of the finite samples: non-finite ones are counted apart.
float peakOf(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (const float sample : samples) {
        // NaN has no place in an ordering and an infinity would swamp the peak, so both are passed
        // over; with no finite sample at all the peak is 0.
        if (std::isfinite(sample)) {
            peak = std::max(peak, std::abs(sample));
        }
    }
    return peak;
}

struct RenderResult {
    // Includes the tail, so it can exceed the input's frame count.
    uint64_t frames = 0;
    float outputPeak = 0.0f; // of the finite samples
    uint64_t nonFiniteSamples = 0;
    // Has a meaning just when nonFiniteSamples is above 0, since 0 is also a real frame number.
    uint64_t firstNonFiniteFrame = 0;
    double seconds = 0.0;
};

class Renderer final {
public:
    // options is kept by reference and must outlive the renderer, while the layout is needed just
    // here to size the buffers. The staging vectors hold blockSize frames, the most a block can
    // have.
    Renderer(PluginSession& session, const PortLayout& layout, const RenderOptions& options, double rate)
        : session_(session), options_(options), rate_(rate),
          buffers_(layout.inputs, layout.outputs, options.blockSize), outLeft_(options.blockSize),
          outRight_(options.blockSize) {}

    RenderResult run(const StereoAudio& input, const std::optional<StereoAudio>& sidechain) {
        // A tail of 0.5 s at 44100 Hz adds 22050 frames. The rate is the one told to the plug-in,
        // which --rate may set apart from the file's own.
        const auto tail = static_cast<uint64_t>(std::llround(options_.tailSeconds * rate_));
        const uint64_t total = input.frames() + tail;
        StereoFileWriter writer(options_.outputPath, rate_);
        ProgressBar progress(total, ProgressBar::wanted(total, rate_));
        const auto start = std::chrono::steady_clock::now();
        // One frame is the smallest block announced, since the last one can be as short as that.
        session_.activate(rate_, 1, options_.blockSize);
        session_.startProcessing();
        RenderResult result;
        for (uint64_t frame = 0; frame < total; frame += options_.blockSize) {
            // The last block takes what is left: 1000 frames in blocks of 256 give three full ones
            // and then 232 at frame 768.
            const auto count = static_cast<uint32_t>(std::min<uint64_t>(options_.blockSize, total - frame));
            processBlock(input, sidechain, frame, count);
            copyOutput(count, frame, result);
            writer.write(outLeft_.data(), outRight_.data(), count);
            // Served between blocks, as this one thread plays both the audio and the main-thread
            // role.
            session_.runMainThreadRequests();
            progress.update(frame + count);
        }
        // Undoes startProcessing and activate in reverse order, as CLAP requires.
        session_.stopProcessing();
        session_.deactivate();
        writer.close();
        progress.finish();
        result.frames = total;
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return result;
    }

private:
    void processBlock(const StereoAudio& input, const std::optional<StereoAudio>& sidechain, uint64_t frame,
                      uint32_t count) {
        // Whatever is not fed below must be silence, such as a second input without --sidechain or
        // the frames of the tail, and not the previous block's samples.
        buffers_.clearInputs();
        if (buffers_.inputPorts() > kMainPort) {
            feedPort(buffers_, kMainPort, input, frame, count);
        }
        if (sidechain) {
            feedPort(buffers_, kSidechainPort, *sidechain, frame, count);
        }
        const clap_event_transport transport =
            transportAt(options_.transport, static_cast<int64_t>(frame), rate_);
        // No events are sent while rendering, as parameters are set beforehand by prepareSession;
        // the output list is emptied so that it does not grow from block to block.
        inEvents_.clear();
        outEvents_.clear();
        const clap_process_status status =
            session_.process(buffers_, count, static_cast<int64_t>(frame), &transport, inEvents_, outEvents_);
        if (status == CLAP_PROCESS_ERROR) {
            throw HostError("plug-in reported a processing error at frame " +
                            formatInteger(static_cast<long long>(frame)));
        }
    }

    // The main output, a mono one on both sides, into the result's peak and count of non-finite samples.
    void copyOutput(uint32_t count, uint64_t firstFrame, RenderResult& result) {
        const bool mono = buffers_.outputChannels(kMainPort) == 1;
        const float* left = buffers_.output(kMainPort, 0);
        // A mono output has no channel 1, so channel 0 is used for both sides.
        const float* right = buffers_.output(kMainPort, mono ? 0 : 1);
        for (uint32_t i = 0; i < count; ++i) {
            outLeft_[i] = left[i];
            outRight_[i] = right[i];
            for (const float sample : {left[i], right[i]}) {
                if (std::isfinite(sample)) {
                    result.outputPeak = std::max(result.outputPeak, std::abs(sample));
                } else if (result.nonFiniteSamples++ == 0) {
                    // The count is tested before it goes up, so this runs for the first bad sample
                    // alone: at i 10 in the block from frame 512 it stores 522.
                    result.firstNonFiniteFrame = firstFrame + i;
                }
            }
        }
    }

    PluginSession& session_;
    const RenderOptions& options_;
    double rate_;
    ProcessBuffers buffers_;
    InputEvents inEvents_;
    OutputEvents outEvents_;
    std::vector<float> outLeft_;
    std::vector<float> outRight_;
};

std::string summaryLine(float inputPeak, const RenderResult& result, double rate) {
    // 441000 frames at 44100 Hz are 10 s; rendered in 0.5 s, that is shown as 20.0x. An elapsed
    // time of 0 gives a speed of 0 instead of a division by zero.
    const double audioSeconds = static_cast<double>(result.frames) / rate;
    const double speed = result.seconds > 0.0 ? audioSeconds / result.seconds : 0.0;
    return "peak in " + formatDecibels(inputPeak) + " dBFS, peak out " + formatDecibels(result.outputPeak) +
           " dBFS, " + formatInteger(static_cast<long long>(result.frames)) + " frames, " +
           formatFixed(result.seconds, 3) + " s, " + formatFixed(speed, 1) + "x real time";
}

// Writing over IN or the sidechain file would destroy what the user rendered from.
void refuseOverwritingInputs(const RenderOptions& options) {
    // equivalent compares the files themselves, so another spelling of the path or a link is
    // caught too. With the error_code overload a path that does not exist yet gives false, the
    // usual case for a new output, and unset options are skipped as empty.
    const auto same = [](const std::string& a, const std::string& b) {
        std::error_code error;
        return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, error);
    };
    for (const std::string* input : {&options.inputPath, &options.sidechainPath}) {
        if (same(options.outputPath, *input)) {
            throw HostError("render: the output " + options.outputPath + " is the input file " + *input +
                            "; choose another output");
        }
        if (same(options.stateOutPath, *input)) {
            throw HostError("render: --state-out " + options.stateOutPath + " is the input file " + *input);
        }
    }
    if (same(options.stateOutPath, options.outputPath)) {
        throw HostError("render: --state-out " + options.stateOutPath + " is the output file");
    }
}

// A plug-in that writes NaN or infinity has failed, though the file is whole: it is kept for a look.
void reportNonFinite(const RenderResult& result, const std::string& outputPath) {
    if (result.nonFiniteSamples == 0) {
        return;
    }
    throw HostError("the plug-in wrote " + formatInteger(static_cast<long long>(result.nonFiniteSamples)) +
                    " samples that are not finite (NaN or infinity), the first at frame " +
                    formatInteger(static_cast<long long>(result.firstNonFiniteFrame)) + "; " + outputPath +
                    " is kept as written");
}

} // namespace

std::string_view renderUsage() {
    return "usage: zel-host render MODULE IN OUT [options]\n"
           "  Runs the audio file IN through the plug-in into the new file OUT. IN is anything libsndfile\n"
           "  reads (mono is played on both channels); OUT's extension picks the format (.wav is 32-bit "
           "float,\n"
           "  .flac 24-bit, ...). OUT may not be IN or the sidechain file. Fails, keeping OUT, when the\n"
           "  plug-in writes NaN or infinite samples.\n"
           "options:\n"
           "  --rate HZ        sample rate told to the plug-in (default: IN's), used without resampling:\n"
           "                   it only changes what the plug-in believes; OUT is written at that rate\n"
           "  --block N        frames per process call (default 256; the last block may be shorter)\n"
           "  --tempo BPM      transport tempo (default 120)\n"
           "  --sig N/D        time signature (default 4/4)\n"
           "  --pos BEATS      song position at the start, in quarter notes (default 0)\n"
           "  --stopped        transport not playing (default: playing)\n"
           "  --set KEY=VALUE  set a parameter before rendering; KEY is its name (any case) or its state "
           "key,\n"
           "                   VALUE is typed text such as 1/8 or \"-30 dB\", else a plain number "
           "(repeatable)\n"
           "  --sidechain FILE audio for the plug-in's second input\n"
           "  --state-in FILE  load this saved state before rendering\n"
           "  --preset NAME    load the plug-in's preset NAME (after --state-in; zel-host presets lists\n"
           "                   them), in any letter case when no name matches exactly; the --set values\n"
           "                   apply on top of both\n"
           "  --state-out FILE save the plug-in's state after rendering: the bytes its clap.state writes,\n"
           "                   which for this product is its state text (readable, and fit for --state-in);\n"
           "                   the file is replaced whole or, on failure, left as it was\n"
           "  --tail SECONDS   keep rendering this long after IN ends, with silent input (default 0)\n";
}

int runRender(std::span<const std::string_view> arguments) {
    const RenderOptions options = parseRenderOptions(arguments);
    if (options.helpRequested) {
        std::cout << renderUsage();
        return 0;
    }
    outputFormatFor(options.outputPath); // a bad extension fails before any work
    // Must come before the output is opened for writing, which would already destroy the input.
    refuseOverwritingInputs(options);
    const StereoAudio input = readStereoFile(options.inputPath);
    noteInputProblems(options.inputPath, input);
    const double rate = options.sampleRate.value_or(input.sampleRate);
    if (rate != input.sampleRate) {
        warn("note: " + options.inputPath + " is at " + formatShortest(input.sampleRate) +
             " Hz; the plug-in runs at " + formatShortest(rate) + " Hz without resampling");
    }
    const std::string stateIn = readStateFile(options.setup.stateInPath);

    const Module module(options.modulePath);
    PluginSession session(module);
    const PortLayout layout = portLayout(session);
    const std::optional<StereoAudio> sidechain = readSidechain(options.sidechainPath, layout, rate);
    prepareSession(session, options.setup, stateIn);

    Renderer renderer(session, layout, options, rate);
    RenderResult result;
    try {
        result = renderer.run(input, sidechain);
    } catch (const HostError&) {
        // The writer inside run is gone by the time this is reached, as unwinding comes first. The
        // error_code keeps a failed removal from replacing the original exception.
        std::error_code ignored;
        std::filesystem::remove(options.outputPath, ignored); // no half-written file left behind
        throw;
    }
    if (!options.stateOutPath.empty()) {
        writeStateFile(options.stateOutPath, session.saveState());
    }
    std::cout << summaryLine(std::max(peakOf(input.left), peakOf(input.right)), result, rate) << std::endl;
    // Stands outside the try above, so that this error does not remove the file, and comes after
    // the state and the summary are out.
    reportNonFinite(result, options.outputPath);
    return 0;
}

} // namespace zel::host
