// The edit controller side of the VST3 object: parameters as the host lists, shows and sets them, and the
// editor's view.
#include "plugin/or_failure.h"
#include "vst3/param_info.h"
#include "vst3/plug_view.h"
#include "vst3/stream_text.h"
#include "vst3/utf16.h"
#include "vst3/vst3_plugin.h"

#include <cmath>
#include <cstring>

namespace zel::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// A NaN fails both comparisons, so it is refused along with values such as -0.1 or 1.5.
bool isNormalised(ParamValue value) {
    return value >= 0.0 && value <= 1.0;
}

} // namespace

tresult PLUGIN_API Vst3Plugin::setComponentState(IBStream* state) noexcept {
    // The component and the controller are one object: setState has already loaded this state into the one
    // core both sides read, so there is nothing to keep a second copy of.
    return state != nullptr ? kResultOk : kInvalidArgument;
}

int32 PLUGIN_API Vst3Plugin::getParameterCount() noexcept {
    return static_cast<int32>(product->paramTable().size());
}

tresult PLUGIN_API Vst3Plugin::getParameterInfo(int32 paramIndex, ParameterInfo& info) noexcept {
    const std::span<const ParamDescriptor> table = product->paramTable();
    // The index is a place in the table, not a ParamID: with 3 parameters, 0 to 2 are valid and 3
    // is refused.
    if (paramIndex < 0 || static_cast<size_t>(paramIndex) >= table.size())
        return kInvalidArgument;
    // The method is noexcept, so an exception leaving it would end the process. Work that may
    // throw goes through orFailure, with kResultFalse as the answer for failure.
    return orFailure<tresult>(kResultFalse, [&]() -> tresult {
        info = parameterInfo(table[static_cast<size_t>(paramIndex)]);
        return kResultOk;
    });
}

tresult PLUGIN_API Vst3Plugin::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                     String128 string) noexcept {
    const ParamDescriptor* descriptor = product->findParam(id);
    if (descriptor == nullptr || string == nullptr || !isNormalised(valueNormalized))
        return kInvalidArgument;
    return orFailure<tresult>(kResultFalse, [&]() -> tresult {
        // The core formats plain values, so the normalised one is converted first; the text then
        // goes to UTF-16, with the String128's 128 units as the limit.
        const std::string text =
            product->formatParam(*descriptor, descriptor->fromNormalised(valueNormalized));
        copyUtf16(toUtf16(text), string, 128);
        return kResultOk;
    });
}

tresult PLUGIN_API Vst3Plugin::getParamValueByString(ParamID id, TChar* string,
                                                     ParamValue& valueNormalized) noexcept {
    const ParamDescriptor* descriptor = product->findParam(id);
    if (descriptor == nullptr || string == nullptr)
        return kInvalidArgument;
    return orFailure<tresult>(kResultFalse, [&]() -> tresult {
        // Hosts pass a String128; nothing longer is read.
        const std::optional<double> value = product->parseParam(*descriptor, toUtf8(string, 128));
        // Text that yields no value leaves valueNormalized untouched.
        if (!value)
            return kResultFalse;
        valueNormalized = descriptor->toNormalised(*value);
        return kResultOk;
    });
}

ParamValue PLUGIN_API Vst3Plugin::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) noexcept {
    const ParamDescriptor* descriptor = product->findParam(id);
    // There is no result code here, so 0.0 also stands for an unknown id. NaN is caught before the
    // clamp, which could not bring it into range; 1.2 is treated as 1.0.
    if (descriptor == nullptr || std::isnan(valueNormalized))
        return 0.0;
    return descriptor->fromNormalised(std::clamp(valueNormalized, 0.0, 1.0));
}

ParamValue PLUGIN_API Vst3Plugin::plainParamToNormalized(ParamID id, ParamValue plainValue) noexcept {
    const ParamDescriptor* descriptor = product->findParam(id);
    if (descriptor == nullptr || std::isnan(plainValue))
        return 0.0;
    // The clamp works in plain units, so it has to come before the conversion.
    return descriptor->toNormalised(descriptor->clampValue(plainValue));
}

ParamValue PLUGIN_API Vst3Plugin::getParamNormalized(ParamID id) noexcept {
    const ParamDescriptor* descriptor = product->findParam(id);
    return descriptor != nullptr ? descriptor->toNormalised(product->paramValue(id)) : 0.0;
}

tresult PLUGIN_API Vst3Plugin::setParamNormalized(ParamID id, ParamValue value) noexcept {
    const ParamDescriptor* descriptor = product->findParam(id);
    if (descriptor == nullptr || !isNormalised(value))
        return kInvalidArgument;
    // The core may decline the value, and the host can tell that from a bad argument: kResultFalse
    // here, kInvalidArgument above.
    return product->setParamValue(id, descriptor->fromNormalised(value)) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API Vst3Plugin::setComponentHandler(IComponentHandler* newHandler) noexcept {
    if (newHandler == handler)
        return kResultOk;
    // The new handler is retained before the old one is released, so that release cannot take the
    // new one with it. Null just drops the current handler, after which edits and change notices
    // go nowhere.
    if (newHandler != nullptr)
        newHandler->addRef();
    if (handler != nullptr)
        handler->release();
    handler = newHandler;
    return kResultOk;
}

IPlugView* PLUGIN_API Vst3Plugin::createView(FIDString name) noexcept {
    // One editor at a time, and none in a module built without the editor library.
    if (name == nullptr || std::strcmp(name, ViewType::kEditor) != 0 || view != nullptr ||
        Plugin::editorFactory() == nullptr)
        return nullptr;
    // The view gets a reference to this object; the view member is not set here but through
    // viewOpened.
    return orFailure<IPlugView*>(nullptr, [&] { return new PlugView(*this); });
}

tresult PLUGIN_API Vst3Plugin::setKnobMode(KnobMode mode) noexcept {
    // The editor's knobs follow vertical drags whatever the host prefers.
    return mode == kLinearMode ? kResultOk : kResultFalse;
}

// False answers both the query and the real request: there is no help to open.
tresult PLUGIN_API Vst3Plugin::openHelp(TBool) noexcept {
    return kResultFalse;
}

tresult PLUGIN_API Vst3Plugin::openAboutBox(TBool) noexcept {
    return kResultFalse;
}

} // namespace zel::vst3
