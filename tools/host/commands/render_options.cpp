/*
 * Turns the words after `render` into a RenderOptions value in one pass from left to right. A word
 * that is not an option's value is tried as a help request, then as a transport option, then as an
 * option known here; what remains fills the path slots. Options and paths can therefore be mixed
 * freely, and a single-valued option given twice keeps its last value.
 */
#include "tools/host/commands/render_options.h"

#include "tools/host/arguments.h"
#include "tools/host/commands/transport_options.h"
#include "tools/host/host_error.h"

namespace zel::host {

namespace {

constexpr double kMinRate = 1000.0;
constexpr double kMaxRate = 1536000.0;
constexpr double kMaxTail = 3600.0;

// The first slot still empty takes the word, so position alone decides its role. An empty word
// leaves its slot empty, and the next one fills it.
void takePositional(RenderOptions& options, std::string_view argument) {
    if (options.modulePath.empty()) {
        options.modulePath = argument;
    } else if (options.inputPath.empty()) {
        options.inputPath = argument;
    } else if (options.outputPath.empty()) {
        options.outputPath = argument;
    } else {
        throw UsageError("render: unexpected argument '" + std::string(argument) + "'");
    }
}

} // namespace

RenderOptions parseRenderOptions(std::span<const std::string_view> arguments) {
    RenderOptions options;
    Arguments args(arguments);
    while (!args.done()) {
        const std::string_view argument = args.next();
        // Help returns before the check for missing paths, so `render --help` needs no files.
        if (isHelpRequest(argument)) {
            options.helpRequested = true;
            return options;
        }
        if (readTransportOption(args, argument, options.blockSize, options.transport)) {
            continue;
        }
        if (argument == "--rate") {
            options.sampleRate = numberOption(argument, args.value(argument), kMinRate, kMaxRate);
        } else if (argument == "--stopped") {
            options.transport.playing = false;
        } else if (argument == "--set") {
            // Repeats are kept in command-line order, which is the order applySettings sends them
            // in.
            options.setup.settings.push_back(parseSetting(args.value(argument)));
        } else if (argument == "--preset") {
            options.setup.preset = parsePresetName(args.value(argument));
        } else if (argument == "--sidechain") {
            options.sidechainPath = args.value(argument);
        } else if (argument == "--state-in") {
            options.setup.stateInPath = args.value(argument);
        } else if (argument == "--state-out") {
            options.stateOutPath = args.value(argument);
        } else if (argument == "--tail") {
            options.tailSeconds = numberOption(argument, args.value(argument), 0.0, kMaxTail);
        } else if (argument.size() > 1 && argument.starts_with("-")) {
            throw UsageError("render: unknown option '" + std::string(argument) + "'");
        } else {
            // A lone "-" also arrives here and is taken as an ordinary path.
            takePositional(options, argument);
        }
    }
    // Slots fill in order, so an output path implies the other two.
    if (options.outputPath.empty()) {
        throw UsageError("render needs MODULE IN.wav OUT.wav");
    }
    return options;
}

} // namespace zel::host
