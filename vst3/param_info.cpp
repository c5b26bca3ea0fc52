/*
 * Converts a plug-in parameter descriptor into the record a VST3 host lists, turning its text into
 * UTF-16 and its default into a normalised value.
 */
#include "vst3/param_info.h"

#include "pluginterfaces/vst/ivstunits.h"
#include "vst3/utf16.h"

#include <cmath>

namespace zel::vst3 {

namespace {

int32_t stepCountOf(const ParamDescriptor& descriptor) {
    if (!descriptor.stepped())
        return 0;
    // VST3 counts the steps between values, not the values themselves: a stepped range of 0 to 3
    // has four settings and gives 3. The 0 returned above means continuous.
    return static_cast<int32_t>(std::llround(descriptor.max - descriptor.min));
}

} // namespace

const char16_t* unitOf(ParamKind kind) {
    switch (kind) {
    case ParamKind::Decibels:
        return u"dB";
    case ParamKind::Percent:
        return u"%";
    case ParamKind::Hertz:
        return u"Hz";
    case ParamKind::Milliseconds:
        return u"ms";
    default:
        return u"";
    }
}

Steinberg::Vst::ParameterInfo parameterInfo(const ParamDescriptor& descriptor) {
    using Info = Steinberg::Vst::ParameterInfo;
    Info info{};
    info.id = descriptor.id;
    const std::u16string title = toUtf16(descriptor.name);
    copyUtf16(title, info.title, std::size(info.title));
    copyUtf16(title, info.shortTitle, std::size(info.shortTitle));
    copyUtf16(unitOf(descriptor.kind), info.units, std::size(info.units));
    info.stepCount = stepCountOf(descriptor);
    info.defaultNormalizedValue = descriptor.toNormalised(descriptor.defaultValue);
    info.unitId = Steinberg::Vst::kRootUnitId;
    // Hidden parameters are kept for old sessions only: the host neither shows nor automates them.
    info.flags = descriptor.hidden ? Info::kIsHidden | Info::kIsReadOnly : Info::kCanAutomate;
    // Added with |= after the flags are chosen, so a hidden choice keeps its hidden and read-only
    // bits.
    if (descriptor.kind == ParamKind::Choice)
        info.flags |= Info::kIsList;
    return info;
}

} // namespace zel::vst3
