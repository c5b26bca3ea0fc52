#pragma once
#include "tools/host/arguments.h"
#include "tools/host/transport.h"

#include <cstdint>
#include <string_view>

namespace zel::host {

// The options of the commands that play audio which set the song and the block size: --block, --tempo,
// --sig and --pos. False, with nothing read, for any other argument; throws UsageError for a bad value.
bool readTransportOption(Arguments& args, std::string_view argument, uint32_t& blockSize,
                         TransportSettings& transport);

} // namespace zel::host
