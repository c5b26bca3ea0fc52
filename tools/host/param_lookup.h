#pragma once
#include "tools/host/plugin_session.h"

#include <optional>
#include <string_view>
#include <vector>

namespace zel::host {

// Finds parameters the way a user names them on the command line: by the name the plug-in reports (any letter
// case), else by the key under which the plug-in saves it, when the saved state reveals the keys.
class ParamLookup final {
public:
    explicit ParamLookup(const PluginSession& session);

    const std::vector<ParamInfo>& params() const { return params_; }
    // Throws HostError listing the known names when nothing matches.
    const ParamInfo& find(std::string_view key);
    // Typed text through the plug-in's text_to_value, else a plain number; throws HostError when neither
    // reads.
    double readValue(const ParamInfo& param, std::string_view text) const;

private:
    void learnStateKeys();

    const PluginSession& session_;
    std::vector<ParamInfo> params_;
    std::vector<std::string> stateKeys_;
    bool keysLearned_ = false;
};

} // namespace zel::host
