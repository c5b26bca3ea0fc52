/*
 * Answers the host's questions about remote control pages. Each call finds the plug-in behind the
 * host's pointer and reads its page list afresh, so nothing is kept here between calls.
 */
#include "clap/remote_controls_extension.h"

#include "clap/clap_helpers.h"
#include "clap/clap_plugin.h"

namespace zel {
namespace {

uint32_t remoteCount(const clap_plugin* plugin) noexcept {
    return static_cast<uint32_t>(ClapPlugin::fromClap(plugin)->plugin().remotePages().size());
}

bool remoteGet(const clap_plugin* plugin, uint32_t index, clap_remote_controls_page* page) noexcept {
    const std::span<const RemotePage> pages = ClapPlugin::fromClap(plugin)->plugin().remotePages();
    // On failure the host's record is left untouched.
    if (page == nullptr || index >= pages.size())
        return false;
    const RemotePage& source = pages[index];
    *page = clap_remote_controls_page{};
    copyString(page->section_name, sizeof page->section_name, source.section);
    page->page_id = source.id;
    copyString(page->page_name, sizeof page->page_name, source.name);
    // The loop below fills the host's fixed array, so a differing count would overrun it or leave
    // slots unset.
    static_assert(CLAP_REMOTE_CONTROLS_COUNT == kRemoteControlsPerPage);
    for (size_t i = 0; i < kRemoteControlsPerPage; ++i)
        page->param_ids[i] = source.params[i] == kNoRemoteParam ? CLAP_INVALID_ID : source.params[i];
    page->is_for_preset = false;
    return true;
}

} // namespace

const clap_plugin_remote_controls& remoteControlsExtension() {
    static const clap_plugin_remote_controls extension{remoteCount, remoteGet};
    return extension;
}

} // namespace zel
