/*
 * Reads the command line of the host tool's commands and turns every bad argument into a
 * UsageError whose text names the option or command at fault. The number readers parse first and
 * check the range second, and report both failures with the same message.
 */
#include "tools/host/arguments.h"

#include "tools/host/host_error.h"
#include "tools/host/numbers.h"

namespace zel::host {

namespace {

// Being noreturn, it lets the callers dereference their optional right after the check.
[[noreturn]] void outOfRange(std::string_view option, std::string_view text, const std::string& minimum,
                             const std::string& maximum) {
    throw UsageError(std::string(option) + " takes a number from " + minimum + " to " + maximum + ", not '" +
                     std::string(text) + "'");
}

} // namespace

std::string_view Arguments::value(std::string_view option) {
    // next() does not check its bounds, so the end has to be caught here. The value may start with
    // a dash, which lets negative numbers through.
    if (done()) {
        throw UsageError(std::string(option) + " needs a value");
    }
    return next();
}

bool isHelpRequest(std::string_view argument) {
    return argument == "--help" || argument == "-h" || argument == "help";
}

std::optional<std::string> moduleArgument(std::span<const std::string_view> arguments,
                                          std::string_view command) {
    Arguments args(arguments);
    std::string modulePath;
    while (!args.done()) {
        const std::string_view argument = args.next();
        if (isHelpRequest(argument)) {
            return std::nullopt;
        }
        // Rejects options as well as a second module. Arguments are judged in order, so a help
        // request after a bad argument is not reached.
        if (argument.starts_with("-") || !modulePath.empty()) {
            throw UsageError(std::string(command) + ": unexpected argument '" + std::string(argument) + "'");
        }
        modulePath = argument;
    }
    if (modulePath.empty()) {
        throw UsageError(std::string(command) + " needs a MODULE");
    }
    return modulePath;
}

double numberOption(std::string_view option, std::string_view text, double minimum, double maximum) {
    const auto value = parseNumber(text);
    // The range test is negated as a whole so that NaN, which fails both comparisons, is rejected.
    if (!value || !(*value >= minimum && *value <= maximum)) {
        outOfRange(option, text, formatShortest(minimum), formatShortest(maximum));
    }
    return *value;
}

long long integerOption(std::string_view option, std::string_view text, long long minimum,
                        long long maximum) {
    const auto value = parseInteger(text);
    if (!value || *value < minimum || *value > maximum) {
        outOfRange(option, text, formatInteger(minimum), formatInteger(maximum));
    }
    return *value;
}

} // namespace zel::host
