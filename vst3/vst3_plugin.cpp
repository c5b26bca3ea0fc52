// The component side of the VST3 object: identity, buses, activation, state, and the core's host link.
#include "vst3/vst3_plugin.h"

#include "plugin/or_failure.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "vst3/plug_view.h"
#include "vst3/stream_text.h"
#include "vst3/utf16.h"

#include <cstring>

namespace zel::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// A TUID parameter arrives as a pointer, so == would compare addresses; the bytes are compared
// instead.
bool sameId(const TUID a, const TUID b) {
    return FUnknownPrivate::iidEqual(a, b);
}

// The buses the product serves: stereo main in and out, and a stereo sidechain beside the main input.
constexpr int32 kMainBus = 0;
constexpr int32 kSidechainBus = 1;

// True for output 0, input 0, and input 1 when the product has a sidechain. Both getBusInfo and
// activateBus check with it, so they accept the same audio indices that getBusCount announces.
bool isAudioBus(MediaType type, BusDirection dir, int32 index, bool sidechain) {
    if (type != kAudio || index < 0)
        return false;
    if (dir == kOutput)
        return index == kMainBus;
    return dir == kInput && (index == kMainBus || (sidechain && index == kSidechainBus));
}

// The product that reads notes has one event input, the "Notes" bus.
constexpr int32 kNoteBus = 0;
constexpr int32 kNoteChannels = 16;

bool isNoteBus(MediaType type, BusDirection dir, int32 index, bool takesNotes) {
    return takesNotes && type == kEvent && dir == kInput && index == kNoteBus;
}

} // namespace

Vst3Plugin::Vst3Plugin(std::unique_ptr<Plugin> made, const ClassId& id)
    : product(std::move(made)), classId(id) {
    product->setHostLink(this);
}

Vst3Plugin::~Vst3Plugin() {
    // The open view goes first, as it refers to this object. The editor is destroyed while the
    // host link still stands, and the link is cut before the product member itself is destroyed,
    // after this body.
    if (view != nullptr)
        view->detachFromPlugin();
    product->destroyEditor();
    product->setHostLink(nullptr);
    if (handler != nullptr)
        handler->release();
    if (hostContext != nullptr)
        hostContext->release();
}

void Vst3Plugin::viewOpened(PlugView* opened) {
    // No reference is taken: viewClosed or the destructor ends the link.
    view = opened;
}

void Vst3Plugin::viewClosed(PlugView* closed) {
    // Only the view on record clears the pointer, so a late close from an earlier view does not
    // drop the one now open.
    if (view == closed)
        view = nullptr;
}

// ---- FUnknown.

tresult PLUGIN_API Vst3Plugin::queryInterface(const TUID iid, void** object) noexcept {
    if (object == nullptr)
        return kInvalidArgument;
    *object = nullptr;
    if (iid == nullptr)
        return kNoInterface;
    // Several bases carry their own FUnknown, so the cast must name one. Going through IComponent
    // each time gives the host the same FUnknown pointer from every query, which it may compare
    // for identity.
    if (sameId(iid, FUnknown_iid) || sameId(iid, IPluginBase_iid) || sameId(iid, IComponent_iid))
        *object = static_cast<IComponent*>(this);
    else if (sameId(iid, IAudioProcessor_iid))
        *object = static_cast<IAudioProcessor*>(this);
    else if (sameId(iid, IProcessContextRequirements_iid))
        *object = static_cast<IProcessContextRequirements*>(this);
    else if (sameId(iid, IEditController_iid))
        *object = static_cast<IEditController*>(this);
    else if (sameId(iid, IEditController2_iid))
        *object = static_cast<IEditController2*>(this);
    else
        return kNoInterface;
    // The caller owns the reference added here and must release it; a refused query adds none.
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API Vst3Plugin::addRef() noexcept {
    return references.add();
}

uint32 PLUGIN_API Vst3Plugin::release() noexcept {
    // The count is kept in a local because the object, references included, is gone after delete.
    const uint32 left = references.drop();
    if (left == 0)
        delete this;
    return left;
}

// ---- IPluginBase. The host initialises the component and the controller; being one object, the second
// call finds the context already kept.

tresult PLUGIN_API Vst3Plugin::initialize(FUnknown* context) noexcept {
    // Only the first non-null context is retained; once terminate has cleared it, a later
    // initialize can take a new one.
    if (context != nullptr && hostContext == nullptr) {
        hostContext = context;
        hostContext->addRef();
    }
    return kResultOk;
}

tresult PLUGIN_API Vst3Plugin::terminate() noexcept {
    // The editor goes first, while the handler can still carry its last calls. A second call finds
    // the product inactive and both pointers null, so nothing is released twice.
    product->destroyEditor();
    if (product->active)
        product->deactivate();
    processing = false;
    if (handler != nullptr) {
        handler->release();
        handler = nullptr;
    }
    if (hostContext != nullptr) {
        hostContext->release();
        hostContext = nullptr;
    }
    return kResultOk;
}

// ---- IComponent.

tresult PLUGIN_API Vst3Plugin::getControllerClassId(TUID) noexcept {
    // The controller is this object: the host finds it through queryInterface.
    return kNotImplemented;
}

tresult PLUGIN_API Vst3Plugin::setIoMode(IoMode) noexcept {
    return kResultOk;
}

int32 PLUGIN_API Vst3Plugin::getBusCount(MediaType type, BusDirection dir) noexcept {
    // With a sidechain the audio counts are 2 in and 1 out; events have one input when the product
    // takes notes, and no output.
    if (type == kEvent)
        return dir == kInput && product->takesNotes() ? 1 : 0;
    if (type != kAudio)
        return 0;
    if (dir == kOutput)
        return 1;
    return dir == kInput ? (product->hasSidechain() ? 2 : 1) : 0;
}

tresult PLUGIN_API Vst3Plugin::getBusInfo(MediaType type, BusDirection dir, int32 index,
                                          BusInfo& bus) noexcept {
    if (isNoteBus(type, dir, index, product->takesNotes())) {
        bus = BusInfo{};
        bus.mediaType = kEvent;
        bus.direction = kInput;
        bus.channelCount = kNoteChannels;
        copyUtf16(std::string_view("Notes"), bus.name, std::size(bus.name));
        bus.busType = kMain;
        // Active from the start, as hosts expect of an effect's note input: many never activate it.
        bus.flags = BusInfo::kDefaultActive;
        return kResultOk;
    }
    if (!isAudioBus(type, dir, index, product->hasSidechain()))
        return kInvalidArgument;
    bus = BusInfo{};
    bus.mediaType = kAudio;
    bus.direction = dir;
    const bool sidechain = dir == kInput && index == kSidechainBus;
    // The main input reports the 1 or 2 channels that setBusArrangements stored; the sidechain and
    // the output are fixed at 2.
    bus.channelCount = dir == kInput && index == kMainBus ? mainInputChannels : 2;
    copyUtf16(std::string_view(sidechain ? "Sidechain" : (dir == kInput ? "Input" : "Output")), bus.name,
              std::size(bus.name));
    bus.busType = sidechain ? kAux : kMain;
    // Hosts expect a sidechain to wait until the user routes something to it.
    bus.flags = sidechain ? 0 : BusInfo::kDefaultActive;
    return kResultOk;
}

tresult PLUGIN_API Vst3Plugin::getRoutingInfo(RoutingInfo&, RoutingInfo&) noexcept {
    return kResultFalse;
}

tresult PLUGIN_API Vst3Plugin::activateBus(MediaType type, BusDirection dir, int32 index,
                                           TBool state) noexcept {
    if (isNoteBus(type, dir, index, product->takesNotes())) {
        notesActive = state != 0;
        return kResultOk;
    }
    if (!isAudioBus(type, dir, index, product->hasSidechain()))
        return kInvalidArgument;
    // process passes the sidechain to the core only while this is set. It starts false, in step
    // with the flags getBusInfo gives that bus.
    if (dir == kInput && index == kSidechainBus)
        sidechainActive = state != 0;
    return kResultOk;
}

tresult PLUGIN_API Vst3Plugin::setActive(TBool state) noexcept {
    if (state == 0) {
        // setProcessing accepts a start only while the core is active, so the flag falls with the
        // activation.
        processing = false;
        if (product->active)
            product->deactivate();
        return kResultOk;
    }
    // A repeated activation does nothing, so a new rate from setupProcessing reaches the core only
    // after a deactivation.
    if (product->active)
        return kResultOk;
    return orFailure<tresult>(
        kResultFalse, [&]() -> tresult { return product->activate(setupRate) ? kResultOk : kResultFalse; });
}

tresult PLUGIN_API Vst3Plugin::setState(IBStream* state) noexcept {
    if (state == nullptr)
        return kInvalidArgument;
    return orFailure<tresult>(kResultFalse, [&]() -> tresult { return loadState(state); });
}

tresult Vst3Plugin::loadState(IBStream* state) {
    const std::optional<std::string> text = readStreamText(state);
    if (!text)
        return kResultFalse;
    return product->loadStateText(*text) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API Vst3Plugin::getState(IBStream* state) noexcept {
    if (state == nullptr)
        return kInvalidArgument;
    return orFailure<tresult>(kResultFalse, [&] {
        return writeStreamText(state, product->stateText()) ? kResultOk : kResultFalse;
    });
}

// ---- HostLink. Each host interface is looked up at its use, and nothing is asked of a host that has gone.

void Vst3Plugin::restart(int32 flags) noexcept {
    // Before the host sets a handler, and after terminate, the notice is dropped.
    if (handler != nullptr)
        handler->restartComponent(flags);
}

void Vst3Plugin::beginEdit(uint32_t id) noexcept {
    if (handler != nullptr)
        handler->beginEdit(id);
}

void Vst3Plugin::performEdit(uint32_t id, double value) noexcept {
    const ParamDescriptor* descriptor = product->findParam(id);
    // The core speaks in plain values and the host in normalised ones: on a linear range of 0 to
    // 10, 5 goes out as 0.5. An unknown id has no range to convert with, so it is dropped.
    if (handler != nullptr && descriptor != nullptr)
        handler->performEdit(id, descriptor->toNormalised(value));
}

void Vst3Plugin::endEdit(uint32_t id) noexcept {
    if (handler != nullptr)
        handler->endEdit(id);
}

void Vst3Plugin::valuesChanged() noexcept {
    restart(kParamValuesChanged);
}

void Vst3Plugin::textsChanged() noexcept {
    // Hosts reread a value's text only with its value.
    restart(kParamValuesChanged);
}

void Vst3Plugin::latencyChanged() noexcept {
    restart(kLatencyChanged);
}

void Vst3Plugin::markDirty() noexcept {
    if (handler == nullptr)
        return;
    IComponentHandler2* second = nullptr;
    // IComponentHandler2 is optional for a host. The query hands back a reference of its own,
    // which is released after the one call.
    if (handler->queryInterface(IComponentHandler2_iid, reinterpret_cast<void**>(&second)) != kResultOk ||
        second == nullptr)
        return;
    second->setDirty(true);
    second->release();
}

bool Vst3Plugin::requestResize(int width, int height) noexcept {
    // Without an open view there is nothing to resize, and the core gets false.
    return view != nullptr && view->requestResize(width, height);
}

void Vst3Plugin::startEditorClock(uint32_t periodMs) noexcept {
    // The clock is run by the view, so without one open no ticks start.
    if (view != nullptr)
        view->startClock(periodMs);
}

void Vst3Plugin::stopEditorClock() noexcept {
    if (view != nullptr)
        view->stopClock();
}

} // namespace zel::vst3
