/*
 * Runs the `state` command: it parses the words, reads any state file, opens a session on the
 * module, applies the setup and prints what the session saves. With no options, that is the state
 * of a freshly opened session. Both help and success return 0; failures leave as exceptions for
 * the caller to handle.
 */
#include "tools/host/arguments.h"
#include "tools/host/commands/commands.h"
#include "tools/host/commands/session_setup.h"
#include "tools/host/host_error.h"
#include "tools/host/module_loader.h"
#include "tools/host/plugin_session.h"

#include <iostream>
#include <string>

namespace zel::host {

std::string_view stateUsage() {
    return "usage: zel-host state MODULE [options]\n"
           "  Prints the plug-in's saved state to standard output: the bytes its clap.state writes, which "
           "for\n"
           "  this product is its state text. Nothing is rendered.\n"
           "options:\n"
           "  --state-in FILE  load this saved state first\n"
           "  --preset NAME    then load the plug-in's preset NAME (zel-host presets lists them)\n"
           "  --set KEY=VALUE  then set a parameter, as render --set does (repeatable)\n";
}

int runState(std::span<const std::string_view> arguments) {
    Arguments args(arguments);
    std::string modulePath;
    SessionSetup setup;
    while (!args.done()) {
        const std::string_view argument = args.next();
        // Help ends the parse at once, so it works without a MODULE and ignores the words after
        // it.
        if (isHelpRequest(argument)) {
            std::cout << stateUsage();
            return 0;
        }
        if (argument == "--state-in") {
            setup.stateInPath = args.value(argument);
        } else if (argument == "--preset") {
            setup.preset = parsePresetName(args.value(argument));
        } else if (argument == "--set") {
            setup.settings.push_back(parseSetting(args.value(argument)));
        } else if (argument.size() > 1 && argument.starts_with("-")) {
            throw UsageError("state: unknown option '" + std::string(argument) + "'");
        } else if (!modulePath.empty()) {
            throw UsageError("state: unexpected argument '" + std::string(argument) + "'");
        } else {
            modulePath = argument;
        }
    }
    if (modulePath.empty()) {
        throw UsageError("state needs a MODULE");
    }
    const std::string stateIn = readStateFile(setup.stateInPath);
    // The module is declared before the session because locals are destroyed in reverse order: the
    // session must go while its module still exists.
    const Module module(modulePath);
    PluginSession session(module);
    prepareSession(session, setup, stateIn);
    // Nothing is added, not even a closing newline, so the output can be kept in a file and given
    // back through --state-in. The flush happens before the session and module are torn down.
    std::cout << session.saveState() << std::flush;
    return 0;
}

} // namespace zel::host
