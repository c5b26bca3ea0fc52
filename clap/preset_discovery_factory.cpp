/*
 * Lets a host index the product's presets without creating a plug-in instance. The host reads the
 * provider descriptor from the static factory and passes its id to factoryCreate, which makes a
 * Provider. Its init declares the file type and the locations; providerGetMetadata then describes
 * either the whole built-in catalogue or one user file, both through describeOne. The load key
 * given for a built-in is its name, the same key the preset-load extension takes. The provider
 * lives until the host calls destroy.
 */
#include "clap/preset_discovery_factory.h"

#include "clap/clap_helpers.h"
#include "plugin/plugin.h"
#include "presets/preset_catalogue.h"

#include <cstring>
#include <memory>
#include <string>

namespace zel {
namespace {

constexpr const char* kPresetFileType = "Preset";
constexpr const char* kPresetFileExtension = "txt";
constexpr const char* kBuiltInLocationName = "Built-in presets";
constexpr const char* kUserLocationName = "User presets";

clap_preset_discovery_provider_descriptor providerDescriptor(const PresetDiscoverySource& source) {
    // Only pointers are copied, so the source's texts must outlive each descriptor made here.
    return {kClapVersion, source.providerId, source.providerName, source.plugin->vendor};
}

// The factory record first, so a host's pointer to it is a pointer to the whole.
struct DiscoveryFactory {
    clap_preset_discovery_factory clap;
    const PresetDiscoverySource* source;
    clap_preset_discovery_provider_descriptor descriptor;

    static const DiscoveryFactory& of(const clap_preset_discovery_factory* factory) {
        return *reinterpret_cast<const DiscoveryFactory*>(factory);
    }
};

// One provider as a host made it: the indexer it reports to and the user's preset folder, read when the
// provider starts.
struct Provider final {
    clap_preset_discovery_provider clap{};
    clap_preset_discovery_provider_descriptor descriptor{};
    const clap_preset_discovery_indexer* indexer = nullptr;
    const PresetDiscoverySource& source;
    // Must stay declared before folder: members are initialised in declaration order, and folder
    // is computed from library.
    PresetLibrary library;
    // Kept as UTF-8 text because the user location passes its c_str() to the indexer.
    std::string folder;

    Provider(const clap_preset_discovery_indexer* host, const PresetDiscoverySource& from)
        : descriptor(providerDescriptor(from)), indexer(host), source(from),
          library(presetFolder(kMakerFolder, from.plugin->id)), folder(utf8Name(library.folder())) {}

    static Provider& self(const clap_preset_discovery_provider* provider) {
        return *static_cast<Provider*>(provider->provider_data);
    }
};

void describeOne(const Provider& p, const clap_preset_discovery_metadata_receiver* receiver,
                 const CatalogueEntry& entry, const char* loadKey) {
    // A refused preset gets no further calls; everything after this describes the preset just
    // begun. The other receiver functions are optional here, and a missing one skips only its own
    // detail.
    if (receiver->begin_preset == nullptr || !receiver->begin_preset(receiver, entry.name.c_str(), loadKey))
        return;
    const clap_universal_plugin_id id{"clap", p.source.plugin->id};
    if (receiver->add_plugin_id != nullptr)
        receiver->add_plugin_id(receiver, &id);
    // Exactly one of the two content flags is set, and the favourite flag is added to it: a
    // favourite user file gets user content plus favourite.
    uint32_t flags =
        entry.builtIn ? CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT : CLAP_PRESET_DISCOVERY_IS_USER_CONTENT;
    if (entry.favourite)
        flags |= CLAP_PRESET_DISCOVERY_IS_FAVORITE;
    if (receiver->set_flags != nullptr)
        receiver->set_flags(receiver, flags);
    // The maker made the built-in presets; the user's own name is not known.
    if (entry.builtIn && receiver->add_creator != nullptr)
        receiver->add_creator(receiver, p.source.plugin->vendor);
    if (receiver->add_feature != nullptr)
        receiver->add_feature(receiver, entry.category.c_str());
    // Only the modification time is known, so the creation time is passed as unknown; a time of 0
    // or less is not reported at all.
    if (entry.modifiedSeconds > 0 && receiver->set_timestamps != nullptr)
        receiver->set_timestamps(receiver, CLAP_TIMESTAMP_UNKNOWN,
                                 static_cast<clap_timestamp>(entry.modifiedSeconds));
}

bool providerInit(const clap_preset_discovery_provider* provider) noexcept {
    return orFailure(false, [&] {
        Provider& p = Provider::self(provider);
        const clap_preset_discovery_indexer* indexer = p.indexer;
        const clap_preset_discovery_filetype fileType{kPresetFileType, "", kPresetFileExtension};
        if (indexer->declare_filetype != nullptr)
            indexer->declare_filetype(indexer, &fileType);
        const clap_preset_discovery_location builtIns{CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT,
                                                      kBuiltInLocationName,
                                                      CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
        // The built-in location is the one declaration init depends on: without it init fails,
        // while a missing file-type function or a refused user folder is tolerated.
        if (indexer->declare_location == nullptr || !indexer->declare_location(indexer, &builtIns))
            return false;
        // Without a usable folder there are no user presets to find.
        if (!p.folder.empty()) {
            const clap_preset_discovery_location user{CLAP_PRESET_DISCOVERY_IS_USER_CONTENT,
                                                      kUserLocationName, CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                                                      p.folder.c_str()};
            indexer->declare_location(indexer, &user);
        }
        return true;
    });
}

void providerDestroy(const clap_preset_discovery_provider* provider) noexcept {
    // Matches the new in factoryCreate; the clap record is part of the Provider, so the host's
    // pointer is dead after this.
    delete &Provider::self(provider);
}

bool describeBuiltIns(const Provider& p, const clap_preset_discovery_metadata_receiver* receiver) {
    for (const CatalogueEntry& entry : builtInCatalogue(p.library, p.source.builtIns()))
        describeOne(p, receiver, entry, entry.name.c_str());
    return true;
}

bool describeFile(const Provider& p, const char* location,
                  const clap_preset_discovery_metadata_receiver* receiver) {
    // A missing location and a file userFileEntry does not accept both end as no entry, so they
    // share one error report.
    const std::optional<CatalogueEntry> entry =
        location != nullptr ? userFileEntry(p.library, pathFromUtf8(location), p.source.builtIns())
                            : std::nullopt;
    if (!entry) {
        if (receiver->on_error != nullptr)
            receiver->on_error(receiver, 0, "Not a preset file of this plug-in");
        return false;
    }
    // A file holds one preset, so it needs no load key.
    describeOne(p, receiver, *entry, nullptr);
    return true;
}

bool providerGetMetadata(const clap_preset_discovery_provider* provider, uint32_t kind, const char* location,
                         const clap_preset_discovery_metadata_receiver* receiver) noexcept {
    if (receiver == nullptr)
        return false;
    // An exception must not cross this noexcept boundary, as it would end the process; orFailure
    // gives false instead.
    return orFailure(false, [&] {
        const Provider& p = Provider::self(provider);
        if (kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
            return describeBuiltIns(p, receiver);
        if (kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE)
            return describeFile(p, location, receiver);
        return false;
    });
}

const void* providerGetExtension(const clap_preset_discovery_provider*, const char*) noexcept {
    return nullptr;
}

uint32_t factoryCount(const clap_preset_discovery_factory*) noexcept {
    return 1;
}

const clap_preset_discovery_provider_descriptor*
factoryDescriptor(const clap_preset_discovery_factory* factory, uint32_t index) noexcept {
    // Only index 0 exists, matching factoryCount; the returned pointer aims into the static
    // factory and so stays valid.
    return index == 0 && factory != nullptr ? &DiscoveryFactory::of(factory).descriptor : nullptr;
}

const clap_preset_discovery_provider* factoryCreate(const clap_preset_discovery_factory* factory,
                                                    const clap_preset_discovery_indexer* indexer,
                                                    const char* providerId) noexcept {
    if (factory == nullptr || indexer == nullptr || providerId == nullptr)
        return nullptr;
    const PresetDiscoverySource& source = *DiscoveryFactory::of(factory).source;
    if (std::strcmp(providerId, source.providerId) != 0)
        return nullptr;
    return orFailure<const clap_preset_discovery_provider*>(nullptr, [&] {
        auto* p = new Provider(indexer, source);
        // desc and provider_data point into the Provider itself, so it must stay at this address;
        // the host holds it through &p->clap until it calls destroy.
        p->clap.desc = &p->descriptor;
        p->clap.provider_data = p;
        p->clap.init = providerInit;
        p->clap.destroy = providerDestroy;
        p->clap.get_metadata = providerGetMetadata;
        p->clap.get_extension = providerGetExtension;
        return &p->clap;
    });
}

} // namespace

// Keeps the address of source and copies its text pointers into the descriptor, so changing source
// afterwards would leave the two out of step.
const clap_preset_discovery_factory* presetDiscoveryFactory(const PresetDiscoverySource& source) {
    // Made once, by whichever thread asks first; the module offers one source.
    static const DiscoveryFactory factory{
        {factoryCount, factoryDescriptor, factoryCreate}, &source, providerDescriptor(source)};
    return &factory.clap;
}

} // namespace zel
