// zel-host: a command-line CLAP host. It loads a module the way a DAW does and drives one plug-in from it.

#include "tools/host/arguments.h"
#include "tools/host/commands/commands.h"
#include "tools/host/host_error.h"
#include "tools/host/version.h"

#include <exception>
#include <iostream>
#include <span>
#include <string_view>
#include <vector>

namespace {

constexpr int kFailure = 1;
constexpr int kUsageFailure = 2;

constexpr std::string_view kUsage =
    "usage: zel-host COMMAND ...\n"
    "commands:\n"
    "  info MODULE                  descriptor, extensions, audio ports and parameters\n"
    "  render MODULE IN OUT [opts]  run an audio file through the plug-in\n"
    "  presets MODULE               the plug-in's presets: name, tab, category\n"
    "  state MODULE [opts]          print the plug-in's saved state (after --state-in, --preset, --set)\n"
    "  editor MODULE [opts]         open the plug-in's editor in an X11 window; --play IN runs audio\n"
    "  help                         this text\n"
    "  --version                    the host's version\n"
    "zel-host COMMAND --help shows a command's options.\n";

// run receives the arguments after the command's name, and its result becomes the process exit
// code.
struct Command {
    std::string_view name;
    int (*run)(std::span<const std::string_view>);
};

// dispatch compares these names exactly, letter case included. The usage text is a separate
// literal, so a new command needs an entry in both.
constexpr Command kCommands[] = {
    {"info", &zel::host::runInfo},   {"render", &zel::host::runRender}, {"presets", &zel::host::runPresets},
    {"state", &zel::host::runState}, {"editor", &zel::host::runEditor},
};

// Looks only at the first argument, so "info --help" reaches runInfo with --help still in its
// list.
int dispatch(std::span<const std::string_view> arguments) {
    if (arguments.empty()) {
        std::cout << kUsage;
        // A bare zel-host prints the same text as a help request but exits with 2, so a script can
        // tell the two apart.
        return kUsageFailure;
    }
    if (zel::host::isHelpRequest(arguments.front())) {
        std::cout << kUsage;
        return 0;
    }
    if (arguments.front() == "--version") {
        std::cout << "zel-host " << zel::host::hostVersion() << '\n';
        return 0;
    }
    for (const Command& command : kCommands) {
        if (arguments.front() == command.name) {
            // Drops the command's own name: "info a.clap" hands runInfo just "a.clap".
            return command.run(arguments.subspan(1));
        }
    }
    // For "foo", main prints "zel-host: unknown command 'foo' (see zel-host --help)" and exits
    // with 2.
    throw zel::host::UsageError("unknown command '" + std::string(arguments.front()) + "'");
}

} // namespace

int main(int argc, char** argv) {
    // The views borrow argv's text and skip the program name. dispatch gets a span over this
    // vector, so the vector has to outlive the call.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    try {
        return dispatch(arguments);
    } catch (const zel::host::UsageError& error) {
        std::cerr << "zel-host: " << error.what() << " (see zel-host --help)\n";
        return kUsageFailure;
    } catch (const zel::host::HostError& error) {
        std::cerr << "zel-host: " << error.what() << '\n';
        // Has to stay the last handler: both host error types derive from std::exception, and
        // placed earlier it would catch usage errors too and lose their exit code.
        return kFailure;
    } catch (const std::exception& error) {
        std::cerr << "zel-host: " << error.what() << '\n';
        return kFailure;
    }
}
