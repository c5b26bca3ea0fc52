/*
 * Declares the records of four CLAP features, namely tail, remote controls, preset loading and
 * preset discovery, each behind its own __has_include test so that a header copy having only some
 * of them still works. The first three are extensions asked for on a plug-in or host, while preset
 * discovery is a separate factory reached through the module entry, before a plug-in exists. In
 * discovery, the factory creates a provider, the provider declares its locations to the host's
 * indexer, and the host then asks for metadata, which comes back through a receiver. The layouts
 * are shared with the host and must stay as they are.
 */
#pragma once
// The CLAP 1.2 extensions through which a host browses presets, sleeps a silent plug-in and maps controllers,
// for header copies older than them; each follows the CLAP 1.2 ABI. Included through clap_extras.h.
#include <clap/host.h>
#include <clap/plugin.h>
#include <clap/string-sizes.h>

#include <cstdint>

#if __has_include(<clap/ext/tail.h>)
#include <clap/ext/tail.h>
#else
extern "C" {
static CLAP_CONSTEXPR const char CLAP_EXT_TAIL[] = "clap.tail";

// The length is counted in sample frames, and the host may stop processing a silent plug-in once
// it has passed.
typedef struct clap_plugin_tail {
    uint32_t(CLAP_ABI* get)(const clap_plugin_t* plugin);
} clap_plugin_tail_t;
}
#endif

#if __has_include(<clap/ext/remote-controls.h>)
#include <clap/ext/remote-controls.h>
#else
extern "C" {
static CLAP_CONSTEXPR const char CLAP_EXT_REMOTE_CONTROLS[] = "clap.remote-controls/2";
// The draft id leads to the same record, so a plug-in can answer both ids with one table.
static CLAP_CONSTEXPR const char CLAP_EXT_REMOTE_CONTROLS_COMPAT[] = "clap.remote-controls.draft/2";

// A page has exactly this many slots: 11 parameters need two pages, with 8 on the first and 3 on
// the second. Slots left over hold CLAP_INVALID_ID.
enum { CLAP_REMOTE_CONTROLS_COUNT = 8 };

typedef struct clap_remote_controls_page {
    // The text is stored in the record itself, so a name has to fit CLAP_NAME_SIZE with its
    // terminator.
    char section_name[CLAP_NAME_SIZE];
    // Identifies the page across calls, whereas page_index in get is only its place in the list.
    clap_id page_id;
    char page_name[CLAP_NAME_SIZE];
    clap_id param_ids[CLAP_REMOTE_CONTROLS_COUNT];
    bool is_for_preset;
} clap_remote_controls_page_t;

typedef struct clap_plugin_remote_controls {
    uint32_t(CLAP_ABI* count)(const clap_plugin_t* plugin);
    bool(CLAP_ABI* get)(const clap_plugin_t* plugin, uint32_t page_index, clap_remote_controls_page_t* page);
} clap_plugin_remote_controls_t;
}
#endif

#if __has_include(<clap/ext/preset-load.h>)
#include <clap/ext/preset-load.h>
#else
extern "C" {
static CLAP_CONSTEXPR const char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load/2";
static CLAP_CONSTEXPR const char CLAP_EXT_PRESET_LOAD_COMPAT[] = "clap.preset-load.draft/2";

// location_kind decides how location is read: it is a path for a file, and null for presets that
// live inside the plug-in, where load_key alone picks the preset.
typedef struct clap_plugin_preset_load {
    bool(CLAP_ABI* from_location)(const clap_plugin_t* plugin, uint32_t location_kind, const char* location,
                                  const char* load_key);
} clap_plugin_preset_load_t;

// The host's half: after from_location the plug-in reports either loaded or on_error, repeating
// the location and key so that the host can tell which preset is meant.
typedef struct clap_host_preset_load {
    void(CLAP_ABI* on_error)(const clap_host_t* host, uint32_t location_kind, const char* location,
                             const char* load_key, int32_t os_error, const char* msg);
    void(CLAP_ABI* loaded)(const clap_host_t* host, uint32_t location_kind, const char* location,
                           const char* load_key);
} clap_host_preset_load_t;
}
#endif

#if __has_include(<clap/factory/preset-discovery.h>)
#include <clap/factory/preset-discovery.h>
#else
extern "C" {
typedef uint64_t clap_timestamp;
// Zero stands for a time that isn't known, so it can't be used as a real timestamp.
static CLAP_CONSTEXPR const clap_timestamp CLAP_TIMESTAMP_UNKNOWN = 0;

// Names a plug-in across formats: the same id text under another abi is a different plug-in.
typedef struct clap_universal_plugin_id {
    const char* abi;
    const char* id;
} clap_universal_plugin_id_t;

// Asked for at the module entry, not through a plug-in's get_extension.
static const CLAP_CONSTEXPR char CLAP_PRESET_DISCOVERY_FACTORY_ID[] = "clap.preset-discovery-factory/2";
static const CLAP_CONSTEXPR char CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT[] =
    "clap.preset-discovery-factory/draft-2";

// Passed as a plain uint32_t in the calls, so values outside this list can arrive and have to be
// expected.
enum clap_preset_discovery_location_kind {
    CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,
    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1,
};

// Single bits to be combined: factory content that is also a favourite is 1 | 8 = 9.
enum clap_preset_discovery_flags {
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1 << 0,
    CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1 << 1,
    CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1 << 2,
    CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1 << 3,
};

// The calls depend on their order: begin_preset opens a preset, and the ids, creators, features
// and flags that follow belong to it until the next begin_preset. When begin_preset returns false,
// the provider has to stop there.
typedef struct clap_preset_discovery_metadata_receiver {
    void* receiver_data;
    void(CLAP_ABI* on_error)(const struct clap_preset_discovery_metadata_receiver* receiver, int32_t os_error,
                             const char* error_message);
    bool(CLAP_ABI* begin_preset)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                 const char* name, const char* load_key);
    void(CLAP_ABI* add_plugin_id)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                  const clap_universal_plugin_id_t* plugin_id);
    void(CLAP_ABI* set_soundpack_id)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                     const char* soundpack_id);
    // Replaces the flags that the preset would otherwise take over from its location.
    void(CLAP_ABI* set_flags)(const struct clap_preset_discovery_metadata_receiver* receiver, uint32_t flags);
    void(CLAP_ABI* add_creator)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                const char* creator);
    void(CLAP_ABI* set_description)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                    const char* description);
    void(CLAP_ABI* set_timestamps)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                   clap_timestamp creation_time, clap_timestamp modification_time);
    void(CLAP_ABI* add_feature)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                const char* feature);
    void(CLAP_ABI* add_extra_info)(const struct clap_preset_discovery_metadata_receiver* receiver,
                                   const char* key, const char* value);
} clap_preset_discovery_metadata_receiver_t;

typedef struct clap_preset_discovery_filetype {
    const char* name;
    const char* description;
    // Written without the leading dot.
    const char* file_extension;
} clap_preset_discovery_filetype_t;

typedef struct clap_preset_discovery_location {
    uint32_t flags;
    const char* name;
    uint32_t kind;
    // A path for the file kind and null for the plug-in kind, so kind has to be looked at first.
    const char* location;
} clap_preset_discovery_location_t;

typedef struct clap_preset_discovery_soundpack {
    uint32_t flags;
    const char* id;
    const char* name;
    const char* description;
    const char* homepage_url;
    const char* vendor;
    const char* image_path;
    clap_timestamp release_timestamp;
} clap_preset_discovery_soundpack_t;

typedef struct clap_preset_discovery_provider_descriptor {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
} clap_preset_discovery_provider_descriptor_t;

// The host calls init once after creation, then get_metadata for the locations declared, and
// finally destroy, after which the record may not be used.
typedef struct clap_preset_discovery_provider {
    const clap_preset_discovery_provider_descriptor_t* desc;
    void* provider_data;
    bool(CLAP_ABI* init)(const struct clap_preset_discovery_provider* provider);
    void(CLAP_ABI* destroy)(const struct clap_preset_discovery_provider* provider);
    bool(CLAP_ABI* get_metadata)(const struct clap_preset_discovery_provider* provider,
                                 uint32_t location_kind, const char* location,
                                 const clap_preset_discovery_metadata_receiver_t* metadata_receiver);
    const void*(CLAP_ABI* get_extension)(const struct clap_preset_discovery_provider* provider,
                                         const char* extension_id);
} clap_preset_discovery_provider_t;

// Implemented by the host. A provider makes its declarations during init, and a false return means
// the host didn't accept that one.
typedef struct clap_preset_discovery_indexer {
    clap_version_t clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;
    bool(CLAP_ABI* declare_filetype)(const struct clap_preset_discovery_indexer* indexer,
                                     const clap_preset_discovery_filetype_t* filetype);
    bool(CLAP_ABI* declare_location)(const struct clap_preset_discovery_indexer* indexer,
                                     const clap_preset_discovery_location_t* location);
    bool(CLAP_ABI* declare_soundpack)(const struct clap_preset_discovery_indexer* indexer,
                                      const clap_preset_discovery_soundpack_t* soundpack);
    const void*(CLAP_ABI* get_extension)(const struct clap_preset_discovery_indexer* indexer,
                                         const char* extension_id);
} clap_preset_discovery_indexer_t;

// Descriptors can be listed without creating anything; create then takes the id from a descriptor,
// not its index.
typedef struct clap_preset_discovery_factory {
    uint32_t(CLAP_ABI* count)(const struct clap_preset_discovery_factory* factory);
    const clap_preset_discovery_provider_descriptor_t*(CLAP_ABI* get_descriptor)(
        const struct clap_preset_discovery_factory* factory, uint32_t index);
    const clap_preset_discovery_provider_t*(CLAP_ABI* create)(
        const struct clap_preset_discovery_factory* factory, const clap_preset_discovery_indexer_t* indexer,
        const char* provider_id);
} clap_preset_discovery_factory_t;
}
#endif
