#pragma once
#include <stdexcept>

namespace zel::host {

// A failure the user has to hear about: a missing file, a module that will not load, a plug-in that refuses
// to start. Commands throw it, main prints its message on one line and exits with a failure code.
class HostError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Arguments that do not make a valid command line; main adds a pointer to the help text.
class UsageError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace zel::host
