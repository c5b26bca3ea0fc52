/*
 * Turns the editor command's arguments into an EditorOptions. One pass tries the editor's own
 * options, then readPlayOption for those tied to playback, and takes what is left as an unknown
 * option or the module path. Rules that depend on the whole line, a module being given and
 * playback options coming with --play, are checked after the pass, so options may stand in any
 * order.
 */
#include "tools/host/commands/editor_options.h"

#include "tools/host/arguments.h"
#include "tools/host/commands/transport_options.h"
#include "tools/host/host_error.h"

namespace zel::host {

namespace {

// Seven days, 604800 s; as nanoseconds that is about 6.0e14, well inside a 64-bit clock count when
// runEditor adds it to the start time.
constexpr double kMaxSeconds = 7.0 * 24.0 * 3600.0;
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 4.0;

// Options that only mean something while audio plays.
struct PlayOnly {
    bool used = false;
    // Keeps the first such option for the error message: --out followed by --sidechain, without
    // --play, is reported as "--out needs --play".
    std::string_view first;

    void note(std::string_view option) {
        if (!used) {
            used = true;
            first = option;
        }
    }
};

bool readPlayOption(EditorOptions& options, Arguments& args, std::string_view argument) {
    if (argument == "--play") {
        options.playPath = args.value(argument);
    } else if (argument == "--sidechain") {
        options.sidechainPath = args.value(argument);
    } else if (argument == "--out") {
        options.outputPath = args.value(argument);
    } else {
        return readTransportOption(args, argument, options.blockSize, options.transport);
    }
    return true;
}

} // namespace

EditorOptions parseEditorOptions(std::span<const std::string_view> arguments) {
    EditorOptions options;
    PlayOnly playOnly;
    Arguments args(arguments);
    while (!args.done()) {
        const std::string_view argument = args.next();
        if (isHelpRequest(argument)) {
            // Help wins over the checks below, so modulePath may be empty in what is returned
            // here.
            options.helpRequested = true;
            return options;
        }
        if (argument == "--seconds") {
            options.seconds = numberOption(argument, args.value(argument), 0.001, kMaxSeconds);
        } else if (argument == "--until") {
            options.untilPath = args.value(argument);
        } else if (argument == "--zoom") {
            options.zoom = numberOption(argument, args.value(argument), kMinZoom, kMaxZoom);
        } else if (argument == "--set") {
            options.setup.settings.push_back(parseSetting(args.value(argument)));
        } else if (argument == "--preset") {
            options.setup.preset = parsePresetName(args.value(argument));
        } else if (argument == "--state-in") {
            options.setup.stateInPath = args.value(argument);
        } else if (argument == "--state-out") {
            options.stateOutPath = args.value(argument);
        } else if (readPlayOption(options, args, argument)) {
            if (argument != "--play") {
                playOnly.note(argument);
            }
        } else if (argument.size() > 1 && argument.starts_with("-")) {
            // A lone "-" is not caught here and counts as a module path.
            throw UsageError("editor: unknown option '" + std::string(argument) + "'");
        } else if (!options.modulePath.empty()) {
            throw UsageError("editor: unexpected argument '" + std::string(argument) + "'");
        } else {
            options.modulePath = argument;
        }
    }
    if (options.modulePath.empty()) {
        throw UsageError("editor needs a MODULE");
    }
    if (playOnly.used && !options.playing()) {
        throw UsageError(std::string(playOnly.first) + " needs --play");
    }
    return options;
}

} // namespace zel::host
