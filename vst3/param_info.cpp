#include "vst3/param_info.h"

#include "pluginterfaces/vst/ivstunits.h"
#include "vst3/utf16.h"

#include <cmath>

namespace zel::vst3 {

namespace {

int32_t stepCountOf(const ParamDescriptor& descriptor) {
    if (!descriptor.stepped())
        return 0;
    return static_cast<int32_t>(std::llround(descriptor.max - descriptor.min));
}

} // namespace

const char* unitOf(ParamKind kind) {
    switch (kind) {
    case ParamKind::Decibels:
        return "dB";
    case ParamKind::Percent:
        return "%";
    case ParamKind::Hertz:
        return "Hz";
    case ParamKind::Milliseconds:
        return "ms";
    default:
        return "";
    }
}

Steinberg::Vst::ParameterInfo parameterInfo(const ParamDescriptor& descriptor) {
    using Info = Steinberg::Vst::ParameterInfo;
    Info info{};
    info.id = descriptor.id;
    const Utf16 title = toUtf16(descriptor.name);
    copyUtf16(title, info.title, std::size(info.title));
    copyUtf16(title, info.shortTitle, std::size(info.shortTitle));
    copyUtf16(unitOf(descriptor.kind), info.units, std::size(info.units));
    info.stepCount = stepCountOf(descriptor);
    info.defaultNormalizedValue = descriptor.toNormalised(descriptor.defaultValue);
    info.unitId = Steinberg::Vst::kRootUnitId;
    // Hidden parameters are kept for old sessions only: the host neither shows nor automates them.
    info.flags = descriptor.hidden ? Info::kIsHidden | Info::kIsReadOnly : Info::kCanAutomate;
    if (descriptor.kind == ParamKind::Choice)
        info.flags |= Info::kIsList;
    return info;
}

} // namespace zel::vst3
