#pragma once
#include "plugin/params.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace zel::vst3 {

// A parameter as a VST3 host lists it: title, unit, steps for choices and toggles, default, flags.
Steinberg::Vst::ParameterInfo parameterInfo(const ParamDescriptor& descriptor);

// The unit word a host may show beside a value; empty for kinds without one.
const char16_t* unitOf(ParamKind kind);

} // namespace zel::vst3
