// The audio processor side of the VST3 object. process runs on the audio thread: no allocation, no locks,
// no waiting.
#include "plugin/float_mode.h"
#include "vst3/context_transport.h"
#include "vst3/process_events.h"
#include "vst3/vst3_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zel::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int32 kMainBus = 0;
constexpr int32 kSidechainBus = 1;
constexpr int32 kNoteBus = 0;

float* channelOf(const AudioBusBuffers* buses, int32 busCount, int32 bus, int32 channel) {
    if (buses == nullptr || bus >= busCount)
        return nullptr;
    const AudioBusBuffers& b = buses[bus];
    if (b.channelBuffers32 == nullptr || channel >= b.numChannels)
        return nullptr;
    return b.channelBuffers32[channel];
}

bool isStereo(const AudioBusBuffers* buses, int32 busCount) {
    return buses != nullptr && busCount >= 1 && buses[kMainBus].numChannels == 2 &&
           channelOf(buses, busCount, kMainBus, 0) != nullptr &&
           channelOf(buses, busCount, kMainBus, 1) != nullptr;
}

// Mono, stereo or nothing: what the product's buses can take. Nothing means the bus is left out.
bool servable(SpeakerArrangement arrangement, bool monoAllowed) {
    return arrangement == SpeakerArr::kStereo || (monoAllowed && arrangement == SpeakerArr::kMono);
}

} // namespace

tresult PLUGIN_API Vst3Plugin::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                  SpeakerArrangement* outputs, int32 numOuts) noexcept {
    const int32 inputBuses = product->hasSidechain() ? 2 : 1;
    if (numIns < 0 || numOuts < 0 || numIns > inputBuses || numOuts > 1 ||
        (numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
        return kInvalidArgument;
    if (product->active)
        return kResultFalse;
    // A mono track's main input passes through; the output and the sidechain are stereo.
    if (numOuts == 1 && !servable(outputs[0], false))
        return kResultFalse;
    if (numIns >= 1 && !servable(inputs[kMainBus], true))
        return kResultFalse;
    if (numIns == 2 && !servable(inputs[kSidechainBus], true))
        return kResultFalse;
    mainInputChannels = numIns >= 1 && inputs[kMainBus] == SpeakerArr::kMono ? 1 : 2;
    return kResultOk;
}

tresult PLUGIN_API Vst3Plugin::getBusArrangement(BusDirection dir, int32 index,
                                                 SpeakerArrangement& arr) noexcept {
    const int32 inputBuses = product->hasSidechain() ? 2 : 1;
    if (dir == kOutput && index == kMainBus) {
        arr = SpeakerArr::kStereo;
        return kResultOk;
    }
    if (dir == kInput && index >= 0 && index < inputBuses) {
        arr = index == kMainBus && mainInputChannels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
        return kResultOk;
    }
    return kInvalidArgument;
}

tresult PLUGIN_API Vst3Plugin::canProcessSampleSize(int32 symbolicSampleSize) noexcept {
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API Vst3Plugin::getLatencySamples() noexcept {
    return static_cast<uint32>(std::max<int32_t>(product->latencySamples(), 0));
}

uint32 PLUGIN_API Vst3Plugin::getTailSamples() noexcept {
    // The product's own answer, as the CLAP face gives it: 0 is the format's "no tail".
    return product->tailFrames();
}

uint32 PLUGIN_API Vst3Plugin::getProcessContextRequirements() noexcept {
    using Needs = IProcessContextRequirements::Flags;
    return Needs::kNeedProjectTimeMusic | Needs::kNeedBarPositionMusic | Needs::kNeedTempo |
           Needs::kNeedTimeSignature | Needs::kNeedTransportState;
}

tresult PLUGIN_API Vst3Plugin::setupProcessing(ProcessSetup& setup) noexcept {
    if (setup.symbolicSampleSize != kSample32 || setup.maxSamplesPerBlock <= 0 ||
        !Plugin::sampleRateSupported(setup.sampleRate))
        return kResultFalse;
    // Takes effect at the next activation; the format allows this call only while inactive.
    setupRate = setup.sampleRate;
    product->offline = setup.processMode == kOffline;
    return kResultOk;
}

tresult PLUGIN_API Vst3Plugin::setProcessing(TBool state) noexcept {
    if (state != 0 && !product->active)
        return kResultFalse;
    processing = state != 0;
    return kResultOk;
}

void Vst3Plugin::applyPoint(const AutomationPoint& point) {
    product->setParamValue(point.id, point.plain);
}

void Vst3Plugin::passThrough(const ProcessData& data) const {
    const auto frames = static_cast<size_t>(data.numSamples);
    for (int32 bus = 0; bus < data.numOutputs && data.outputs != nullptr; ++bus) {
        AudioBusBuffers& out = data.outputs[bus];
        // A stale flag from the host would mute what passes.
        out.silenceFlags = 0;
        for (int32 c = 0; c < out.numChannels && out.channelBuffers32 != nullptr; ++c) {
            float* destination = out.channelBuffers32[c];
            if (destination == nullptr)
                continue;
            // A mono input feeds every output channel.
            const int32 inChannels =
                bus < data.numInputs && data.inputs != nullptr ? data.inputs[bus].numChannels : 0;
            const float* source =
                inChannels > 0 ? channelOf(data.inputs, data.numInputs, bus, std::min(c, inChannels - 1))
                               : nullptr;
            if (source == destination)
                continue;
            if (source != nullptr)
                std::memmove(destination, source, frames * sizeof(float));
            else
                std::memset(destination, 0, frames * sizeof(float));
        }
    }
}

tresult PLUGIN_API Vst3Plugin::process(ProcessData& data) noexcept {
    if (data.numSamples < 0 || data.symbolicSampleSize != kSample32)
        return kInvalidArgument;
    const ScopedFlushDenormals flushDenormals;
    automation.collect(data.inputParameterChanges, product->paramValues());
    const std::span<const AutomationPoint> points = automation.points();
    const auto frames = static_cast<uint32_t>(data.numSamples);

    // Without an activation there is no prepared engine: values are still taken, audio passes.
    const bool usable = product->active && isStereo(data.outputs, data.numOutputs) &&
                        isStereo(data.inputs, data.numInputs) && mainInputChannels == 2;
    HostAudio audio;
    for (int32 c = 0; c < 2; ++c) {
        audio.input[c] = channelOf(data.inputs, data.numInputs, kMainBus, c);
        audio.output[c] = channelOf(data.outputs, data.numOutputs, kMainBus, c);
    }
    if (sidechainActive && product->hasSidechain()) {
        const float* left = channelOf(data.inputs, data.numInputs, kSidechainBus, 0);
        // A mono sidechain feeds both sides.
        if (left != nullptr) {
            const float* right = channelOf(data.inputs, data.numInputs, kSidechainBus, 1);
            audio.sidechain[0] = left;
            audio.sidechain[1] = right != nullptr ? right : left;
        }
    }
    product->clearNotes();
    if (product->takesNotes() && notesActive)
        takeNotes(data.inputEvents, kNoteBus, frames, *product);
    const Transport transport = transportFrom(data.processContext);

    // Cut where a value changes, as the CLAP face does: values at a frame apply before it. Notes cut
    // nothing here; the core hands each sub-block the notes that fall in it. Input silence flags are not
    // read: the core finds silence in the samples themselves, which a host's flag cannot contradict.
    const bool any = usable && frames > 0;
    OutputStatus status = allQuiet(any);
    uint32_t start = 0;
    size_t e = 0;
    while (start < frames) {
        uint32_t end = frames;
        for (; e < points.size(); ++e) {
            const auto offset = static_cast<uint32_t>(points[e].offset);
            if (offset > start) {
                end = std::min(offset, frames);
                break;
            }
            applyPoint(points[e]);
        }
        if (usable)
            addUp(status, product->runSubBlock(audio, transport, 0, start, end));
        start = end;
    }
    for (; e < points.size(); ++e)
        applyPoint(points[e]);

    reportChanges(product->paramChangesFromAudio(), product->paramValues(), data.outputParameterChanges);
    if (usable)
        data.outputs[kMainBus].silenceFlags = silentChannelMask(status);
    else
        passThrough(data);
    return kResultOk;
}

} // namespace zel::vst3
