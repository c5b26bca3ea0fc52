// zel-make-loop: writes a short stereo demo loop for trying the plug-in with zel-host.

#include "tools/host/arguments.h"
#include "tools/host/audio_file.h"
#include "tools/host/host_error.h"
#include "tools/loop/loop_synth.h"

#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int kFailure = 1;
// Separate from kFailure so a script can tell a wrong command line from a failed run.
constexpr int kUsageFailure = 2;
constexpr double kBeatsPerLoop = 16.0; // four bars of 4/4

constexpr std::string_view kUsage =
    "usage: zel-make-loop OUT [--seconds S] [--tempo BPM] [--rate HZ]\n"
    "  Writes a stereo demo loop (pad chord, kick and hats) to OUT, a .wav or any format libsndfile writes.\n"
    "  --seconds S   length (default: four bars at the tempo)\n"
    "  --tempo BPM   tempo of kick and hats (default 120)\n"
    "  --rate HZ     sample rate (default 48000)\n";

struct Options {
    std::string outputPath;
    // Stays empty unless --seconds is given, because the default length depends on a tempo that
    // may come later on the command line.
    std::optional<double> seconds;
    zel::host::LoopSettings loop;
};

// Reads options in any order around a single OUT path; a repeated option overrides its earlier
// value.
Options parseOptions(std::span<const std::string_view> arguments) {
    using namespace zel::host;
    Options options;
    Arguments args(arguments);
    while (!args.done()) {
        const std::string_view argument = args.next();
        if (argument == "--seconds") {
            options.seconds = numberOption(argument, args.value(argument), 0.001, 3600.0);
        } else if (argument == "--tempo") {
            options.loop.tempo = numberOption(argument, args.value(argument), 1.0, 999.0);
        } else if (argument == "--rate") {
            options.loop.sampleRate =
                static_cast<double>(integerOption(argument, args.value(argument), 1000, 768000));
        } else if (argument.starts_with("-") || !options.outputPath.empty()) {
            throw UsageError("unexpected argument '" + std::string(argument) + "'");
        } else {
            options.outputPath = argument;
        }
    }
    if (options.outputPath.empty()) {
        throw UsageError("needs an OUT file");
    }
    // Worked out after the loop, when the tempo is final: 16 beats at 120 BPM last 16 * 60 / 120 =
    // 8 seconds, and at 60 BPM 16 seconds.
    options.loop.seconds = options.seconds.value_or(kBeatsPerLoop * 60.0 / options.loop.tempo);
    return options;
}

int run(std::span<const std::string_view> arguments) {
    // Help is looked for only in the first argument. An empty command line prints the same text
    // but returns the usage code, while a request for help returns 0.
    if (arguments.empty() || zel::host::isHelpRequest(arguments.front())) {
        std::cout << kUsage;
        return arguments.empty() ? kUsageFailure : 0;
    }
    // Parsing and synthesis finish before the writer is created, so a bad command line never
    // reaches the output file.
    const Options options = parseOptions(arguments);
    const zel::host::StereoLoop loop = zel::host::synthesiseLoop(options.loop);
    zel::host::StereoFileWriter writer(options.outputPath, options.loop.sampleRate);
    writer.write(loop.left.data(), loop.right.data(), loop.left.size());
    // Closed explicitly, still under main's try block, so an exception from it becomes an error
    // message and an exit code.
    writer.close();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Skips the program name. The views point into argv, which lasts as long as the program.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // Handlers are tried in order, so UsageError has to stay ahead of std::exception, which would
    // otherwise catch any error derived from it.
    try {
        return run(arguments);
    } catch (const zel::host::UsageError& error) {
        std::cerr << "zel-make-loop: " << error.what() << " (see zel-make-loop --help)\n";
        return kUsageFailure;
    } catch (const std::exception& error) {
        std::cerr << "zel-make-loop: " << error.what() << '\n';
        return kFailure;
    }
}
