/*
 * Fills a CLAP descriptor from a PluginIdentity by pointing at the identity's own texts; only the
 * feature list is copied, as an array of pointers.
 */
#include "clap/descriptor.h"

namespace zel {

namespace {

const char* text(const char* value) {
    return value != nullptr ? value : "";
}

} // namespace

ClapDescriptor::ClapDescriptor(const PluginIdentity& identity)
    : features(identity.features.begin(), identity.features.end()) {
    // Pushed before data() is taken: a later push_back could reallocate and leave record.features
    // dangling.
    features.push_back(nullptr);
    record.clap_version = kClapVersion;
    record.id = text(identity.id);
    record.name = text(identity.name);
    record.vendor = text(identity.vendor);
    record.url = text(identity.url);
    record.manual_url = text(identity.manualUrl);
    record.support_url = text(identity.supportUrl);
    record.version = text(identity.version);
    record.description = text(identity.description);
    // Older CLAP headers declare the list without the inner const.
    record.features = const_cast<decltype(record.features)>(features.data());
}

} // namespace zel
