/*
 * Puts the CLAP API behind one include and fills gaps with __has_include: where the header copy
 * has the render or context menu header, that header is used, and otherwise the same names are
 * declared here, so that code using them compiles alike either way. One branch is taken per
 * extension, because both together would define the types twice. The fallback records cross the
 * module boundary as plain C, so member order, member types and enum values are a binary contract
 * and can't be rearranged.
 */
#pragma once
// The CLAP headers this plug-in uses, plus the few extensions that older header copies lack. Everything
// declared here follows the CLAP 1.2 ABI, so a host built against newer headers sees the same records.
#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/fixedpoint.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>
#include <clap/plugin-features.h>
#include <clap/plugin.h>
#include <clap/process.h>
#include <clap/stream.h>

#include "clap/clap_host_extensions.h"

#include <cstdint>

// The version this plug-in implements, whatever the header copy it is compiled against says.
inline constexpr clap_version_t kClapVersion{1, 2, 6};

// CLAP_PARAM_IS_ENUM of CLAP 1.2, which older header copies lack.
inline constexpr uint32_t kClapParamIsEnum = 1u << 16;

#if __has_include(<clap/ext/render.h>)
#include <clap/ext/render.h>
#else
extern "C" {
// Extensions are found by comparing this text, so a single changed character makes the extension
// unknown to the other side.
static CLAP_CONSTEXPR const char CLAP_EXT_RENDER[] = "clap.render";

enum {
    CLAP_RENDER_REALTIME = 0,
    CLAP_RENDER_OFFLINE = 1,
};
typedef int32_t clap_plugin_render_mode;

typedef struct clap_plugin_render {
    bool(CLAP_ABI* has_hard_realtime_requirement)(const clap_plugin_t* plugin);
    bool(CLAP_ABI* set)(const clap_plugin_t* plugin, clap_plugin_render_mode mode);
} clap_plugin_render_t;
}
#endif

#if __has_include(<clap/ext/context-menu.h>)
#include <clap/ext/context-menu.h>
#else
extern "C" {
static CLAP_CONSTEXPR const char CLAP_EXT_CONTEXT_MENU[] = "clap.context-menu/1";
// Hosts that predate the final id know the extension by this one; parameterMenuEntries tries it
// second.
static CLAP_CONSTEXPR const char CLAP_EXT_CONTEXT_MENU_COMPAT[] = "clap.context-menu.draft/0";

enum {
    CLAP_CONTEXT_MENU_TARGET_KIND_GLOBAL = 0,
    CLAP_CONTEXT_MENU_TARGET_KIND_PARAM = 1,
};

typedef struct clap_context_menu_target {
    uint32_t kind;
    // Carries the parameter's id when kind is the parameter target; the global target has no use
    // for it.
    clap_id id;
} clap_context_menu_target_t;

// The values follow from the order, from 0 for an entry to 5 for a title, so a new kind can only
// be added at the end.
enum {
    CLAP_CONTEXT_MENU_ITEM_ENTRY,
    CLAP_CONTEXT_MENU_ITEM_CHECK_ENTRY,
    CLAP_CONTEXT_MENU_ITEM_SEPARATOR,
    CLAP_CONTEXT_MENU_ITEM_BEGIN_SUBMENU,
    CLAP_CONTEXT_MENU_ITEM_END_SUBMENU,
    CLAP_CONTEXT_MENU_ITEM_TITLE,
};
typedef uint32_t clap_context_menu_item_kind_t;

typedef struct clap_context_menu_entry {
    const char* label;
    bool is_enabled;
    clap_id action_id;
} clap_context_menu_entry_t;

// Not interchangeable with the plain entry: is_checked sits before action_id, so reading one
// record as the other would misplace the id.
typedef struct clap_context_menu_check_entry {
    const char* label;
    bool is_enabled;
    bool is_checked;
    clap_id action_id;
} clap_context_menu_check_entry_t;

typedef struct clap_context_menu_item_title {
    const char* title;
    bool is_enabled;
} clap_context_menu_item_title_t;

typedef struct clap_context_menu_submenu {
    const char* label;
    bool is_enabled;
} clap_context_menu_submenu_t;

// The kind passed to add_item tells which record item_data points to, such as a check entry for
// the check kind; a separator and the end of a submenu carry none. A mismatch can't be caught by
// the compiler, as the pointer is untyped.
typedef struct clap_context_menu_builder {
    void* ctx;
    bool(CLAP_ABI* add_item)(const struct clap_context_menu_builder* builder,
                             clap_context_menu_item_kind_t item_kind, const void* item_data);
    bool(CLAP_ABI* supports)(const struct clap_context_menu_builder* builder,
                             clap_context_menu_item_kind_t item_kind);
} clap_context_menu_builder_t;

typedef struct clap_plugin_context_menu {
    bool(CLAP_ABI* populate)(const clap_plugin_t* plugin, const clap_context_menu_target_t* target,
                             const clap_context_menu_builder_t* builder);
    bool(CLAP_ABI* perform)(const clap_plugin_t* plugin, const clap_context_menu_target_t* target,
                            clap_id action_id);
} clap_plugin_context_menu_t;

// The host's side of the menu: populate adds its entries to a builder supplied by the caller, and
// perform later runs the one whose action_id was chosen.
typedef struct clap_host_context_menu {
    bool(CLAP_ABI* populate)(const clap_host_t* host, const clap_context_menu_target_t* target,
                             const clap_context_menu_builder_t* builder);
    bool(CLAP_ABI* perform)(const clap_host_t* host, const clap_context_menu_target_t* target,
                            clap_id action_id);
    bool(CLAP_ABI* can_popup)(const clap_host_t* host);
    bool(CLAP_ABI* popup)(const clap_host_t* host, const clap_context_menu_target_t* target,
                          int32_t screen_index, int32_t x, int32_t y);
} clap_host_context_menu_t;
}
#endif
