#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zel::host {

// Walks a command's arguments; options that take a value read it with value().
class Arguments final {
public:
    explicit Arguments(std::span<const std::string_view> arguments) : arguments_(arguments) {}

    bool done() const { return next_ >= arguments_.size(); }
    std::string_view next() { return arguments_[next_++]; }
    // The value after `option`; throws UsageError when the option is the last argument.
    std::string_view value(std::string_view option);

private:
    std::span<const std::string_view> arguments_;
    size_t next_ = 0;
};

bool isHelpRequest(std::string_view argument);

// The MODULE of a command that takes nothing else; none when help was asked for. Throws UsageError, naming
// the command, for any other argument or a missing module.
std::optional<std::string> moduleArgument(std::span<const std::string_view> arguments,
                                          std::string_view command);

// Readers for option values; each throws UsageError naming the option and the accepted range.
double numberOption(std::string_view option, std::string_view text, double minimum, double maximum);
long long integerOption(std::string_view option, std::string_view text, long long minimum, long long maximum);

} // namespace zel::host
