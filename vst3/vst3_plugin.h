#pragma once
#include "plugin/host_link.h"
#include "plugin/plugin.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "vst3/automation_points.h"
#include "vst3/class_id.h"
#include "vst3/reference_count.h"

#include <memory>

namespace zel::vst3 {

class PlugView;

// The product as one VST3 object: the component with its audio processor and the edit controller in one,
// so that both sides share one core and one truth. It is the core's HostLink too, reaching the host through
// the component handler the host hands to the controller.
//
// Threads, as the format assigns them: process, setProcessing and the bus and latency queries the audio
// thread or any; everything else the host's UI (main) thread.
class Vst3Plugin final : public Steinberg::Vst::IComponent,
                         public Steinberg::Vst::IAudioProcessor,
                         public Steinberg::Vst::IProcessContextRequirements,
                         public Steinberg::Vst::IEditController,
                         public Steinberg::Vst::IEditController2,
                         public HostLink {
public:
    Vst3Plugin(std::unique_ptr<Plugin> product, const ClassId& classId);

    Vst3Plugin(const Vst3Plugin&) = delete;
    Vst3Plugin& operator=(const Vst3Plugin&) = delete;

    Plugin& core() { return *product; }
    // What the host handed to initialize, or null (main thread).
    Steinberg::FUnknown* context() const { return hostContext; }
    // The view calls these as the host opens and closes the editor (main thread).
    void viewOpened(PlugView* view);
    void viewClosed(PlugView* view);

    // ---- FUnknown (any thread).
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) noexcept override;
    Steinberg::uint32 PLUGIN_API addRef() noexcept override;
    Steinberg::uint32 PLUGIN_API release() noexcept override;

    // ---- IPluginBase, for both sides (main thread).
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) noexcept override;
    Steinberg::tresult PLUGIN_API terminate() noexcept override;

    // ---- IComponent (main thread).
    Steinberg::tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) noexcept override;
    Steinberg::tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) noexcept override;
    Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type,
                                            Steinberg::Vst::BusDirection dir) noexcept override;
    Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                             Steinberg::int32 index,
                                             Steinberg::Vst::BusInfo& bus) noexcept override;
    Steinberg::tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                                 Steinberg::Vst::RoutingInfo& outInfo) noexcept override;
    Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type,
                                              Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                              Steinberg::TBool state) noexcept override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) noexcept override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) noexcept override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) noexcept override;

    // ---- IAudioProcessor.
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) noexcept override;
    Steinberg::tresult PLUGIN_API
    getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                      Steinberg::Vst::SpeakerArrangement& arr) noexcept override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) noexcept override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() noexcept override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) noexcept override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) noexcept override;
    // Audio thread: nothing here allocates, locks or waits.
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) noexcept override;
    Steinberg::uint32 PLUGIN_API getTailSamples() noexcept override;

    // ---- IProcessContextRequirements (any thread).
    Steinberg::uint32 PLUGIN_API getProcessContextRequirements() noexcept override;

    // ---- IEditController (main thread).
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) noexcept override;
    Steinberg::int32 PLUGIN_API getParameterCount() noexcept override;
    Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                   Steinberg::Vst::ParameterInfo& info) noexcept override;
    Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                        Steinberg::Vst::ParamValue valueNormalized,
                                                        Steinberg::Vst::String128 string) noexcept override;
    Steinberg::tresult PLUGIN_API
    getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                          Steinberg::Vst::ParamValue& valueNormalized) noexcept override;
    Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(
        Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized) noexcept override;
    Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(
        Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue plainValue) noexcept override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) noexcept override;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) noexcept override;
    Steinberg::tresult PLUGIN_API
    setComponentHandler(Steinberg::Vst::IComponentHandler* handler) noexcept override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) noexcept override;

    // ---- IEditController2 (main thread).
    Steinberg::tresult PLUGIN_API setKnobMode(Steinberg::Vst::KnobMode mode) noexcept override;
    Steinberg::tresult PLUGIN_API openHelp(Steinberg::TBool onlyCheck) noexcept override;
    Steinberg::tresult PLUGIN_API openAboutBox(Steinberg::TBool onlyCheck) noexcept override;

    // ---- HostLink (main thread).
    void beginEdit(uint32_t id) noexcept override;
    void performEdit(uint32_t id, double value) noexcept override;
    void endEdit(uint32_t id) noexcept override;
    void valuesChanged() noexcept override;
    void textsChanged() noexcept override;
    void latencyChanged() noexcept override;
    void markDirty() noexcept override;
    bool requestResize(int width, int height) noexcept override;
    std::vector<ui::MenuItem> parameterMenuEntries(uint32_t id) override;
    void startEditorClock(uint32_t periodMs) noexcept override;
    void stopEditorClock() noexcept override;

private:
    // Released through release() only.
    ~Vst3Plugin();

    void restart(Steinberg::int32 flags) noexcept;
    void applyPoint(const AutomationPoint& point);
    void passThrough(const Steinberg::Vst::ProcessData& data) const;
    // Both sides' state moves between the host and the core through these (main thread).
    Steinberg::tresult loadState(Steinberg::IBStream* state);

    std::unique_ptr<Plugin> product;
    ClassId classId;
    ReferenceCount references;

    Steinberg::FUnknown* hostContext = nullptr;
    Steinberg::Vst::IComponentHandler* handler = nullptr;
    PlugView* view = nullptr;

    // The setup the host last gave; active only after setActive(true) succeeded with it.
    double setupRate = 48000.0;
    bool processing = false;
    bool sidechainActive = false;
    // The "Notes" event bus; a host that switched it off sends no notes, and any it sends are not read.
    bool notesActive = true;
    // The main input's channels as the host arranged them: 2, or 1 for a mono track.
    int32_t mainInputChannels = 2;

    AutomationPoints automation;
};

} // namespace zel::vst3
