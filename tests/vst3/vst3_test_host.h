#pragma once
// A small VST3 host for tests. It loads the built module with dlopen, makes the plug-in through
// GetPluginFactory and drives it as a host does: the component, its processor and controller, stereo
// blocks with an optional sidechain, a process context that moves with the frames, parameter queues with
// points at chosen frames, state through memory streams. Host-side objects live as long as the host and
// count no references: the plug-in is released before them.
//
//   zel::test::Vst3Host host(ZEL_VST3_MODULE_PATH);
//   ASSERT_TRUE(host.create()) << host.error();
//   ASSERT_TRUE(host.activate(48000.0));
//   host.queueParam(3, 0.25, 64);                  // normalised, at frame 64 of the next block
//   StereoBuffer out = host.run(StereoBuffer::constant(48000, 0.5f), 256);
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "support/module_host.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::test {

// A stream over a text, in memory. `step` limits the bytes of one read or write; `failAt` makes every
// call fail once that many bytes have moved; `falseAtEnd` answers the end with kResultFalse, as some hosts
// do.
class MemoryStream final : public Steinberg::IBStream {
public:
    explicit MemoryStream(std::string initial = {}) : text(std::move(initial)) {}

    std::string text;
    size_t position = 0;
    size_t step = SIZE_MAX;
    size_t failAt = SIZE_MAX;
    bool falseAtEnd = false;

    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes,
                                       Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode,
                                       Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// One parameter's points of one block.
class ValueQueue final : public Steinberg::Vst::IParamValueQueue {
public:
    explicit ValueQueue(Steinberg::Vst::ParamID paramId) : id(paramId) {}

    Steinberg::Vst::ParamID id;
    std::vector<std::pair<Steinberg::int32, double>> points;

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override {
        return static_cast<Steinberg::int32>(points.size());
    }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

class ParameterChanges final : public Steinberg::Vst::IParameterChanges {
public:
    std::vector<std::unique_ptr<ValueQueue>> queues;

    // The queue of `id`, made on first use, in the order of first use.
    ValueQueue& queueOf(Steinberg::Vst::ParamID id);

    Steinberg::int32 PLUGIN_API getParameterCount() override {
        return static_cast<Steinberg::int32>(queues.size());
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// What the plug-in tells its component handler, in order.
struct HandlerCall {
    enum Kind { Begin, Perform, End, Restart, Dirty };
    Kind kind;
    Steinberg::Vst::ParamID id = 0;
    double value = 0.0; // normalised for Perform, the flags for Restart
};

// The host's context menu for one parameter: two entries of its own and a separator. It counts its
// references, so a test sees when the plug-in has let go of it; executing an entry records its tag.
class HostContextMenu final : public Steinberg::Vst::IContextMenu, public Steinberg::Vst::IContextMenuTarget {
public:
    HostContextMenu(std::vector<Steinberg::int32>& executedTags, int& menusAlive);
    ~HostContextMenu();

    Steinberg::int32 PLUGIN_API getItemCount() override {
        return static_cast<Steinberg::int32>(items.size());
    }
    Steinberg::tresult PLUGIN_API getItem(Steinberg::int32 index, Item& item,
                                          Steinberg::Vst::IContextMenuTarget** target) override;
    Steinberg::tresult PLUGIN_API addItem(const Item&, Steinberg::Vst::IContextMenuTarget*) override {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API removeItem(const Item&, Steinberg::Vst::IContextMenuTarget*) override {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API popup(Steinberg::UCoord, Steinberg::UCoord) override {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API executeMenuItem(Steinberg::int32 tag) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override;

private:
    std::vector<Item> items;
    std::vector<Steinberg::int32>& executed;
    int& alive;
    Steinberg::uint32 references = 1;
};

class ComponentHandler final : public Steinberg::Vst::IComponentHandler,
                               public Steinberg::Vst::IComponentHandler2,
                               public Steinberg::Vst::IComponentHandler3 {
public:
    std::vector<HandlerCall> calls;
    // Offer IComponentHandler3 and its context menus.
    bool offerMenus = false;
    // The parameter of each menu asked for, and the tags of the host entries executed.
    std::vector<Steinberg::Vst::ParamID> menuRequests;
    std::vector<Steinberg::int32> executedTags;
    // Menus made and not yet released by the plug-in.
    int menusAlive = 0;

    Steinberg::Vst::IContextMenu* PLUGIN_API
    createContextMenu(Steinberg::IPlugView* view, const Steinberg::Vst::ParamID* paramID) override;

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;
    Steinberg::tresult PLUGIN_API setDirty(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API requestOpenEditor(Steinberg::FIDString) override {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API startGroupEdit() override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API finishGroupEdit() override { return Steinberg::kResultOk; }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

class HostApplication final : public Steinberg::Vst::IHostApplication {
public:
    // One more interface the application object answers for, as a few Linux hosts offer their run loop
    // there; none by default. `iid` names it, `object` is what a query for it gets.
    void offer(const void* iid, void* object) {
        offeredIid = iid;
        offered = object;
    }
    const void* offeredIid = nullptr;
    void* offered = nullptr;

    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID, Steinberg::TUID, void** object) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// The built module opened as a host opens it: dlopen, ModuleEntry, GetPluginFactory; ModuleExit and
// dlclose when it goes.
class Vst3Module final {
public:
    explicit Vst3Module(const char* modulePath);
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    bool loaded() const { return factory != nullptr; }
    const std::string& error() const { return lastError; }
    Steinberg::IPluginFactory* factory = nullptr;
    void* library = nullptr;

private:
    bool entered = false;
    std::string lastError;
};

class Vst3Host final {
public:
    explicit Vst3Host(const char* modulePath);
    ~Vst3Host();
    Vst3Host(const Vst3Host&) = delete;
    Vst3Host& operator=(const Vst3Host&) = delete;

    const std::string& error() const { return lastError; }
    Vst3Module& module() { return loadedModule; }

    // Makes the factory's first class, initialises it and hands it the component handler.
    bool create();
    // setupProcessing, the sidechain bus's activation, setActive and setProcessing.
    bool activate(double sampleRate, Steinberg::int32 maxBlock = 4096);
    void deactivate();
    double sampleRate() const { return rate; }

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    ComponentHandler handler;
    HostApplication application;

    // ---- Audio, with the CLAP test host's conventions so that both faces can be fed alike.
    HostTransport transport;
    // Activate and feed the sidechain bus.
    bool sidechainBus = true;
    bool inPlace = false;
    void locate(double beats);
    double songBeats() const;
    // A normalised value for the next block at `frame`.
    void queueParam(Steinberg::Vst::ParamID id, double normalised, Steinberg::int32 frame = 0);
    StereoBuffer process(const StereoBuffer& input, const StereoBuffer* sidechain = nullptr);
    StereoBuffer run(const StereoBuffer& input, uint32_t blockSize, const StereoBuffer* sidechain = nullptr);
    // Called with true right before the plug-in's process and with false right after it.
    void (*aroundProcess)(bool starting) = nullptr;
    // The result of the last process call.
    Steinberg::tresult lastResult = Steinberg::kResultOk;

    // ---- Main thread.
    std::optional<std::string> saveState(size_t bytesPerWrite = SIZE_MAX);
    // setState on the component, then setComponentState on the controller with the same bytes.
    bool loadState(std::string_view text);
    std::optional<std::string> paramText(Steinberg::Vst::ParamID id, double normalised);

private:
    bool fail(std::string message);

    Vst3Module loadedModule;
    double rate = 48000.0;
    bool active = false;
    double origin = 0.0;
    uint64_t sinceOrigin = 0;
    ParameterChanges pending;
    std::string lastError;
};

// The class id the factory gives its first class.
std::optional<std::array<uint8_t, 16>> firstClassId(Steinberg::IPluginFactory* factory);

} // namespace zel::test
