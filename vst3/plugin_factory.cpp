/*
 * Answers a VST3 host's questions about the one class the module offers and builds instances of it
 * on request. The identity supplies the texts of the records, and the class id computed from it at
 * construction is both written into each class record and compared on creation, so a host gets an
 * object only by handing back the id it read. Shared templates fill the three generations of class
 * record, the field types choosing between narrow and UTF-16 copies.
 */
#include "vst3/plugin_factory.h"

#include "plugin/or_failure.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/vsttypes.h"
#include "vst3/utf16.h"
#include "vst3/vst3_plugin.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace zel::vst3 {

using namespace Steinberg;

namespace {

// Cuts a long text to capacity - 1 bytes so the terminator fits: "dynamics" into 4 bytes becomes
// "dyn" and a 0. Capacity must be at least 1, since 0 would wrap around in the subtraction.
void copyText(char* destination, size_t capacity, std::string_view text) {
    const size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(destination, text.data(), length);
    destination[length] = '\0';
}

// Takes the capacity from the array type itself, so a record field cannot be given a wrong size.
template <size_t N>
void copyText(char (&destination)[N], std::string_view text) {
    copyText(destination, N, text);
}

// The same text in a record of the Unicode generation.
template <size_t N>
void copyText(char16 (&destination)[N], std::string_view text) {
    copyUtf16(toUtf16(text), destination, N);
}

bool hasFeature(const PluginIdentity& identity, std::string_view feature) {
    // The null test must come first, because a string_view cannot be compared with a null pointer.
    // Words match whole and case-sensitively.
    return std::any_of(identity.features.begin(), identity.features.end(),
                       [&](const char* word) { return word != nullptr && feature == word; });
}

// Every generation of the class record says this of the one class; the texts take each record's own form.
template <class Info>
void describeClass(Info& info, const ClassId& classId, const PluginIdentity& identity) {
    std::memcpy(info.cid, classId.data(), classId.size());
    info.cardinality = PClassInfo::kManyInstances;
    copyText(info.category, kVstAudioEffectClass);
    copyText(info.name, identity.name);
}

// What the records from the second generation on add.
template <class Info>
void describeClassFurther(Info& info, const PluginIdentity& identity) {
    // Processor and controller are one object, so the two cannot run apart.
    info.classFlags = 0;
    // The sub-categories stay narrow even in the Unicode record, while vendor and version are
    // UTF-16 there; overload resolution picks the right copy for each.
    copyText(info.subCategories, subCategoriesOf(identity));
    copyText(info.vendor, identity.vendor);
    copyText(info.version, identity.version);
    copyText(info.sdkVersion, kVstVersionString);
}

} // namespace

const char* subCategoriesOf(const PluginIdentity& identity) {
    // Instrument wins whatever other features are listed; a product without that word counts as an
    // effect.
    if (hasFeature(identity, "instrument"))
        return Vst::PlugType::kInstrument;
    // The closest VST3 has for a volume shaper: a dynamics effect.
    return Vst::PlugType::kFxDynamics;
}

// The identity is kept by reference, so it must outlive the factory.
PluginFactory::PluginFactory(const PluginIdentity& productIdentity, ProductMaker make)
    : identity(productIdentity), maker(make), classId(classIdFor(productIdentity.id, kComponentRole)) {}

tresult PLUGIN_API PluginFactory::queryInterface(const TUID iid, void** object) noexcept {
    if (object == nullptr)
        return kInvalidArgument;
    *object = nullptr;
    if (iid == nullptr)
        return kNoInterface;
    if (FUnknownPrivate::iidEqual(iid, FUnknown_iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory_iid) ||
        FUnknownPrivate::iidEqual(iid, IPluginFactory2_iid) ||
        FUnknownPrivate::iidEqual(iid, IPluginFactory3_iid)) {
        *object = static_cast<IPluginFactory3*>(this);
        // The four interfaces form one inheritance chain, so a single pointer serves them all. No
        // reference is added, as counting has no effect on this object.
        return kResultOk;
    }
    return kNoInterface;
}

tresult PLUGIN_API PluginFactory::getFactoryInfo(PFactoryInfo* info) noexcept {
    if (info == nullptr)
        return kInvalidArgument;
    *info = PFactoryInfo{};
    copyText(info->vendor, identity.vendor);
    copyText(info->url, identity.url);
    copyText(info->email, "");
    // Tells the host that the class texts are also to be had as UTF-16, through
    // getClassInfoUnicode.
    info->flags = PFactoryInfo::kUnicode;
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo(int32 index, PClassInfo* info) noexcept {
    // Index 0 is the only valid one, in step with countClasses answering 1; the other record
    // getters hold to the same range.
    if (index != 0 || info == nullptr)
        return kInvalidArgument;
    *info = PClassInfo{};
    describeClass(*info, classId, identity);
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo2(int32 index, PClassInfo2* info) noexcept {
    if (index != 0 || info == nullptr)
        return kInvalidArgument;
    *info = PClassInfo2{};
    describeClass(*info, classId, identity);
    describeClassFurther(*info, identity);
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) noexcept {
    if (index != 0 || info == nullptr)
        return kInvalidArgument;
    // Converting to UTF-16 allocates and may throw, which must not leave a noexcept method; the
    // narrow getters copy straight into the record and need no such guard.
    return orFailure<tresult>(kResultFalse, [&]() -> tresult {
        *info = PClassInfoW{};
        describeClass(*info, classId, identity);
        describeClassFurther(*info, identity);
        return kResultOk;
    });
}

tresult PLUGIN_API PluginFactory::createInstance(FIDString cid, FIDString iid, void** object) noexcept {
    if (object == nullptr)
        return kInvalidArgument;
    *object = nullptr;
    if (cid == nullptr || iid == nullptr)
        return kInvalidArgument;
    // The id arrives as raw bytes despite its string type, so it is compared by length and may
    // contain zeros.
    if (std::memcmp(cid, classId.data(), classId.size()) != 0)
        return kNoInterface;
    return orFailure<tresult>(kOutOfMemory, [&]() -> tresult {
        std::unique_ptr<Plugin> product = maker();
        if (!product)
            return kResultFalse;
        // From here the plug-in object owns the product.
        auto* made = new Vst3Plugin(std::move(product), classId);
        // The host's reference comes from queryInterface; the one the object was born with goes.
        const tresult result = made->queryInterface(reinterpret_cast<const int8*>(iid), object);
        // Must follow queryInterface: the count goes from 1 to 2 and back to 1, held by the host.
        // If the interface was refused, this gives up the only reference and object stays null.
        made->release();
        return result;
    });
}

// The context is neither kept nor used, so no reference is taken on it.
tresult PLUGIN_API PluginFactory::setHostContext(FUnknown*) noexcept {
    return kResultOk;
}

} // namespace zel::vst3
