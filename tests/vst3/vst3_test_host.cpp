/*
 * Runs a plug-in through a whole host session inside the test process and records what it says
 * back. The library is opened and entered first, then its first class is created and asked for its
 * processor and controller, and teardown runs in reverse. Parameter points and the song position
 * gather between blocks; each processed block hands them to the plug-in, then drops the points and
 * moves the position on. The streams, queues, handler and application are the objects the plug-in
 * calls into, and they keep plain data that a test can read or set directly.
 */
#include "vst3/vst3_test_host.h"

#include "support/shared_library.h"
#include "vst3/module_entry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zel::test {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

bool isOneOf(const TUID iid, std::initializer_list<const TUID*> ids) {
    return std::any_of(ids.begin(), ids.end(),
                       [&](const TUID* id) { return FUnknownPrivate::iidEqual(iid, *id); });
}

// Shared body of the queryInterface methods. The pointer goes out exactly as given and no
// reference is added, so a class with several interface bases must cast `self` to the right base
// first, and one that counts references must call addRef itself. A refused query leaves *object
// null.
template <class Interface>
tresult answer(Interface* self, const TUID iid, void** object, std::initializer_list<const TUID*> ids) {
    if (object == nullptr)
        return kInvalidArgument;
    *object = nullptr;
    if (!isOneOf(iid, ids))
        return kNoInterface;
    *object = self;
    return kResultOk;
}

// The beat positions a CLAP host can express: CLAP's fixed point with 31 fraction bits. Both faces are fed
// positions of that grid so that they see the same numbers.
constexpr double kBeatTimeFactor = 2147483648.0;

// Rounds to the nearest multiple of 1/2^31: 0.1 becomes 214748365 / 2^31, about 0.1000000000931.
// The scaled value has to fit a long long, so positions must stay below 2^32 beats.
double onBeatGrid(double beats) {
    return static_cast<double>(std::llround(beats * kBeatTimeFactor)) / kBeatTimeFactor;
}

} // namespace

// ---- MemoryStream.

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    if (numBytesRead != nullptr)
        *numBytesRead = 0;
    // Checking failAt here also keeps `failAt - position` below from wrapping around.
    if (buffer == nullptr || numBytes < 0 || position >= failAt)
        return kInternalError;
    // A read may give less than was asked, so the reader has to loop. With ten bytes of text and a
    // step of 4, reads of 8 bytes give 4, 4, 2 and then 0.
    const size_t n =
        std::min({static_cast<size_t>(numBytes), step, text.size() - position, failAt - position});
    std::memcpy(buffer, text.data() + position, n);
    position += n;
    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32>(n);
    // A request for zero bytes also counts as the end here.
    return n == 0 && falseAtEnd ? kResultFalse : kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;
    if (buffer == nullptr || numBytes < 0 || position >= failAt)
        return kInternalError;
    // A write that crosses failAt is cut short and still succeeds; the next one fails. With failAt
    // 10 and position 8, a write of 4 moves 2 bytes.
    const size_t n = std::min({static_cast<size_t>(numBytes), step, failAt - position});
    // The text grows but never shrinks: overwriting in the middle keeps the tail, and a gap left
    // by seeking past the end is filled with zero bytes.
    if (position + n > text.size())
        text.resize(position + n);
    std::memcpy(text.data() + position, buffer, n);
    position += n;
    if (numBytesWritten != nullptr)
        *numBytesWritten = static_cast<int32>(n);
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result) {
    // Any mode other than current or end counts from the start.
    int64 base = 0;
    if (mode == kIBSeekCur)
        base = static_cast<int64>(position);
    else if (mode == kIBSeekEnd)
        base = static_cast<int64>(text.size());
    const int64 target = base + pos;
    // A target before the start is refused and leaves the position where it was.
    if (target < 0)
        return kInvalidArgument;
    position = static_cast<size_t>(target);
    if (result != nullptr)
        *result = target;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos) {
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = static_cast<int64>(position);
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::queryInterface(const TUID iid, void** object) {
    return answer(this, iid, object, {&FUnknown_iid, &IBStream_iid});
}

// ---- Parameter queues.

tresult PLUGIN_API ValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
    if (index < 0 || static_cast<size_t>(index) >= points.size())
        return kInvalidArgument;
    sampleOffset = points[static_cast<size_t>(index)].first;
    value = points[static_cast<size_t>(index)].second;
    return kResultOk;
}

tresult PLUGIN_API ValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
    // Points keep the order in which they were added. They are not sorted by offset, and two
    // points at one offset both stay.
    points.emplace_back(sampleOffset, value);
    index = static_cast<int32>(points.size() - 1);
    return kResultOk;
}

tresult PLUGIN_API ValueQueue::queryInterface(const TUID iid, void** object) {
    return answer(this, iid, object, {&FUnknown_iid, &IParamValueQueue_iid});
}

ValueQueue& ParameterChanges::queueOf(ParamID id) {
    for (const auto& queue : queues)
        if (queue->id == id)
            return *queue;
    // Each queue is allocated on its own, so references and pointers handed out earlier stay valid
    // when the vector grows. They end when the queues are cleared after a block.
    queues.push_back(std::make_unique<ValueQueue>(id));
    return *queues.back();
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
    if (index < 0 || static_cast<size_t>(index) >= queues.size())
        return nullptr;
    return queues[static_cast<size_t>(index)].get();
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index) {
    ValueQueue& queue = queueOf(id);
    // Finds the position by address. queueOf has just found or made the queue, so one entry
    // matches and `index` is set on every call.
    for (size_t i = 0; i < queues.size(); ++i)
        if (queues[i].get() == &queue)
            index = static_cast<int32>(i);
    return &queue;
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** object) {
    return answer(this, iid, object, {&FUnknown_iid, &IParameterChanges_iid});
}

// ---- Handler and application.

tresult PLUGIN_API ComponentHandler::beginEdit(ParamID id) {
    calls.push_back({HandlerCall::Begin, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized) {
    calls.push_back({HandlerCall::Perform, id, valueNormalized});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(ParamID id) {
    calls.push_back({HandlerCall::End, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags) {
    // Restart and Dirty concern no parameter, so their id is a plain 0. A double holds every int32
    // exactly, so the flags can be cast back without loss.
    calls.push_back({HandlerCall::Restart, 0, static_cast<double>(flags)});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::setDirty(TBool state) {
    calls.push_back({HandlerCall::Dirty, 0, state ? 1.0 : 0.0});
    return kResultOk;
}

// The menu starts with one reference, which belongs to whoever asked for it. It writes into the
// caller's tag list and counter, so both must outlive it.
HostContextMenu::HostContextMenu(std::vector<int32>& executedTags, int& menusAlive)
    : executed(executedTags), alive(menusAlive) {
    const auto entry = [](const char16_t* name, int32 tag, int32 flags) {
        // Zeroed first: at most 127 of the 128 units are copied, so the name always keeps its
        // terminator.
        Item item{};
        const std::u16string_view text(name);
        // The SDK's unit is char16_t on Linux and wchar_t on Windows: copied unit by unit.
        std::copy_n(text.begin(), std::min<size_t>(text.size(), 127), item.name);
        item.tag = tag;
        item.flags = flags;
        return item;
    };
    items = {entry(u"Automate Depth", 1, 0), entry(u"", 0, Item::kIsSeparator),
             entry(u"Learn MIDI", 2, Item::kIsChecked)};
    ++alive;
}

HostContextMenu::~HostContextMenu() {
    --alive;
}

tresult PLUGIN_API HostContextMenu::getItem(int32 index, Item& item, IContextMenuTarget** target) {
    if (index < 0 || static_cast<size_t>(index) >= items.size())
        return kInvalidArgument;
    item = items[static_cast<size_t>(index)];
    // The menu is the target of its own entries. No reference is added for it, so the target is
    // good only while the menu itself is held.
    if (target != nullptr)
        *target = this;
    return kResultOk;
}

tresult PLUGIN_API HostContextMenu::executeMenuItem(int32 tag) {
    executed.push_back(tag);
    return kResultOk;
}

tresult PLUGIN_API HostContextMenu::queryInterface(const TUID iid, void** object) {
    // The two interface bases have different addresses, so the target needs its own cast. FUnknown
    // is reached through both, and the IContextMenu side answers for it below.
    if (object != nullptr && FUnknownPrivate::iidEqual(iid, IContextMenuTarget_iid)) {
        *object = static_cast<IContextMenuTarget*>(this);
        addRef();
        return kResultOk;
    }
    const tresult result =
        answer(static_cast<IContextMenu*>(this), iid, object, {&FUnknown_iid, &IContextMenu_iid});
    if (result == kResultOk)
        addRef();
    return result;
}

uint32 PLUGIN_API HostContextMenu::release() {
    // The count is copied because the member no longer exists after the delete.
    const uint32 left = --references;
    if (left == 0)
        delete this;
    return left;
}

IContextMenu* PLUGIN_API ComponentHandler::createContextMenu(IPlugView* view, const ParamID* paramID) {
    if (view == nullptr || paramID == nullptr)
        return nullptr;
    // The request is noted before the menu exists, so the list keeps the parameter even after the
    // menu is released.
    menuRequests.push_back(*paramID);
    return new HostContextMenu(executedTags, menusAlive);
}

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID iid, void** object) {
    if (object != nullptr && FUnknownPrivate::iidEqual(iid, IComponentHandler2_iid)) {
        *object = static_cast<IComponentHandler2*>(this);
        return kResultOk;
    }
    // With offerMenus off, the query falls through to the plain refusal, and the plug-in sees a
    // host without context menus.
    if (object != nullptr && offerMenus && FUnknownPrivate::iidEqual(iid, IComponentHandler3_iid)) {
        *object = static_cast<IComponentHandler3*>(this);
        return kResultOk;
    }
    return answer(static_cast<IComponentHandler*>(this), iid, object,
                  {&FUnknown_iid, &IComponentHandler_iid});
}

tresult PLUGIN_API HostApplication::getName(String128 name) {
    const char16_t text[] = u"test host";
    // sizeof counts the terminator too: nine characters and the zero make 20 bytes.
    std::memcpy(name, text, sizeof text);
    return kResultOk;
}

// Makes no host objects, so a plug-in that asks for a message or an attribute list gets null and
// kNoInterface.
tresult PLUGIN_API HostApplication::createInstance(TUID, TUID, void** object) {
    if (object != nullptr)
        *object = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API HostApplication::queryInterface(const TUID iid, void** object) {
    // Checked ahead of the object's own interfaces. The offered pointer goes out unconverted and
    // uncounted, so it must already point to the interface that the id names. The id is kept by
    // address and must stay alive as long as the offer.
    if (object != nullptr && offered != nullptr && FUnknownPrivate::iidEqual(iid, offeredIid)) {
        *object = offered;
        return kResultOk;
    }
    return answer(this, iid, object, {&FUnknown_iid, &IHostApplication_iid});
}

// ---- The module.

Vst3Module::Vst3Module(const char* modulePath) {
    library = openLibrary(modulePath, lastError);
    if (library == nullptr)
        return;
    using GetFactory = IPluginFactory* (*)();
    // Looked up before the module is entered, so a library without a factory function is never
    // entered. The function is called only after entry has succeeded. Each early return leaves
    // `factory` null, which is what loaded() tests, while the library stays open for the
    // destructor to close.
    auto getFactory = reinterpret_cast<GetFactory>(librarySymbol(library, "GetPluginFactory"));
    if (getFactory == nullptr) {
        lastError = "GetPluginFactory missing";
        return;
    }
    entered = enterVst3Module(library);
    if (!entered) {
        lastError = "the module's entry function is missing or failed";
        return;
    }
    factory = getFactory();
    if (factory == nullptr)
        lastError = "GetPluginFactory gave no factory";
}

// Undoes the constructor in reverse. The factory's code lives in the library, so it must be
// released before the module is exited and unloaded; exit runs only if entry succeeded.
Vst3Module::~Vst3Module() {
    if (factory != nullptr)
        factory->release();
    if (library == nullptr)
        return;
    if (entered)
        exitVst3Module(library);
    closeLibrary(library);
}

// Gives nothing for a null factory or one that fails to describe class 0.
std::optional<std::array<uint8_t, 16>> firstClassId(IPluginFactory* factory) {
    PClassInfo info{};
    if (factory == nullptr || factory->getClassInfo(0, &info) != kResultOk)
        return std::nullopt;
    std::array<uint8_t, 16> id{};
    std::memcpy(id.data(), info.cid, id.size());
    return id;
}

// ---- The host.

Vst3Host::Vst3Host(const char* modulePath) : loadedModule(modulePath) {}

// Processing stops first, then the two extra interfaces are released, and the component is
// terminated and released last. The module member is destroyed after this body, so the plug-in's
// code is still loaded throughout. The handler and application are declared before the module and
// so outlive it.
Vst3Host::~Vst3Host() {
    deactivate();
    if (controller != nullptr)
        controller->release();
    if (processor != nullptr)
        processor->release();
    if (component != nullptr) {
        component->terminate();
        component->release();
    }
}

// Returns false in every case, so a caller can store the message and leave in one statement.
bool Vst3Host::fail(std::string message) {
    lastError = std::move(message);
    return false;
}

// Processor and controller are both queried from the component, so a plug-in whose controller is a
// separate class ends with "no IEditController". After a failure the pointers gained so far stay
// in the members, and the destructor releases them.
bool Vst3Host::create() {
    if (!loadedModule.loaded())
        return fail(loadedModule.error());
    PClassInfo info{};
    if (loadedModule.factory->getClassInfo(0, &info) != kResultOk)
        return fail("no class info");
    void* made = nullptr;
    if (loadedModule.factory->createInstance(info.cid, IComponent_iid, &made) != kResultOk || made == nullptr)
        return fail("createInstance failed");
    component = static_cast<IComponent*>(made);
    if (component->initialize(&application) != kResultOk)
        return fail("initialize failed");
    void* found = nullptr;
    if (component->queryInterface(IAudioProcessor_iid, &found) != kResultOk)
        return fail("no IAudioProcessor");
    processor = static_cast<IAudioProcessor*>(found);
    if (component->queryInterface(IEditController_iid, &found) != kResultOk)
        return fail("no IEditController");
    controller = static_cast<IEditController*>(found);
    if (controller->setComponentHandler(&handler) != kResultOk)
        return fail("setComponentHandler failed");
    return true;
}

bool Vst3Host::activate(double sampleRate, int32 maxBlock) {
    if (processor == nullptr)
        return fail("no plug-in");
    // VST3 allows setupProcessing only while the component is inactive, so activating again, for
    // example at another rate, first stops the running session.
    deactivate();
    rate = sampleRate;
    ProcessSetup setup{kRealtime, kSample32, maxBlock, sampleRate};
    if (processor->setupProcessing(setup) != kResultOk)
        return fail("setupProcessing failed");
    // Input bus 1 is the sidechain. It is switched on before setActive so that the plug-in knows
    // its buses when it becomes active.
    if (sidechainBus && component->activateBus(kAudio, kInput, 1, true) != kResultOk)
        return fail("activateBus failed");
    if (component->setActive(true) != kResultOk)
        return fail("setActive failed");
    // Set before setProcessing, so that if that call fails, deactivate() still takes back
    // setActive.
    active = true;
    if (processor->setProcessing(true) != kResultOk)
        return fail("setProcessing failed");
    return true;
}

// Does nothing when not active, so activate() and the destructor can call it freely. The calls
// mirror activate() in reverse order.
void Vst3Host::deactivate() {
    if (!active)
        return;
    processor->setProcessing(false);
    component->setActive(false);
    active = false;
}

void Vst3Host::locate(double beats) {
    origin = beats;
    sinceOrigin = 0;
}

// Derived from a frame count rather than summed block by block, so rounding errors do not pile up:
// 24000 frames at tempo 120 and 48000 Hz are exactly 1 beat. The current tempo and rate apply to
// the whole stretch since locate(), so changing either one moves the position.
double Vst3Host::songBeats() const {
    return origin + static_cast<double>(sinceOrigin) * transport.tempo / (60.0 * rate);
}

// `frame` counts from the start of the next block. With run(), the points reach the first block
// only, so a later change needs a call of its own between blocks.
void Vst3Host::queueParam(ParamID id, double normalised, int32 frame) {
    pending.queueOf(id).points.emplace_back(frame, normalised);
}

StereoBuffer Vst3Host::process(const StereoBuffer& input, const StereoBuffer* sidechain) {
    const auto frames = static_cast<int32>(input.frames());
    // In place, the output begins as a copy of the input. Without a plug-in, that copy or silence
    // is what comes back, and queued points and position stay untouched.
    StereoBuffer output = inPlace ? input : StereoBuffer::silence(input.frames());
    if (processor == nullptr)
        return output;
    // An active sidechain bus without a signal gets silence of full length, so its channel
    // pointers are readable for the whole block. Otherwise this stays empty.
    const StereoBuffer quiet =
        StereoBuffer::silence(sidechainBus && sidechain == nullptr ? input.frames() : 0);
    const StereoBuffer& side = sidechain != nullptr ? *sidechain : quiet;
    // In place, both sides point to the same samples, so the plug-in overwrites its own input.
    const StereoBuffer& source = inPlace ? output : input;
    // The VST3 buffer type takes non-const pointers for inputs too.
    float* in[2] = {const_cast<float*>(source.left.data()), const_cast<float*>(source.right.data())};
    float* sc[2] = {const_cast<float*>(side.left.data()), const_cast<float*>(side.right.data())};
    float* out[2] = {output.left.data(), output.right.data()};
    AudioBusBuffers inputs[2]{};
    inputs[0].numChannels = 2;
    inputs[0].channelBuffers32 = in;
    inputs[1].numChannels = 2;
    inputs[1].channelBuffers32 = sc;
    AudioBusBuffers outputs[1]{};
    outputs[0].numChannels = 2;
    outputs[0].channelBuffers32 = out;

    ProcessContext context{};
    context.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
                    ProcessContext::kProjectTimeMusicValid | ProcessContext::kBarPositionValid |
                    (transport.playing ? uint32{ProcessContext::kPlaying} : 0u);
    context.sampleRate = rate;
    const double beats = songBeats();
    // Bar length in quarter notes: 6/8 gives 6 * 4 / 8 = 3, and 7/8 gives 3.5.
    const double barBeats = transport.numerator * 4.0 / transport.denominator;
    context.projectTimeMusic = onBeatGrid(beats);
    // The last bar line at or before the block's start: beat 7.25 in 6/8 gives floor(2.41) * 3 =
    // 6. floor also rounds down before zero, so beat -1 belongs to the bar starting at -3.
    context.barPositionMusic = onBeatGrid(std::floor(beats / barBeats) * barBeats);
    context.tempo = transport.tempo;
    context.timeSigNumerator = transport.numerator;
    context.timeSigDenominator = transport.denominator;

    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    // With the sidechain bus off, the second entry of `inputs` is hidden, even if a sidechain was
    // passed.
    data.numInputs = sidechainBus ? 2 : 1;
    data.numOutputs = 1;
    data.inputs = inputs;
    data.outputs = outputs;
    data.inputParameterChanges = &pending;
    // Without a transport the plug-in gets no context at all, yet the song position still moves on
    // below while playing.
    data.processContext = transport.present ? &context : nullptr;
    // This block's audio buffers are already allocated, so the hook brackets the plug-in's own
    // work.
    if (aroundProcess != nullptr)
        aroundProcess(true);
    lastResult = processor->process(data);
    if (aroundProcess != nullptr)
        aroundProcess(false);
    // The points belong to one block and are dropped whatever the result was. The position
    // advances after the call, since the context holds the block's start.
    pending.queues.clear();
    if (transport.playing)
        sinceOrigin += static_cast<uint64_t>(frames);
    return output;
}

// The last block may be shorter: 1000 frames in blocks of 256 end with one of 232. blockSize must
// be above zero, or the loop never advances, and within the maxBlock given to activate().
// Afterwards lastResult tells only of the last block.
StereoBuffer Vst3Host::run(const StereoBuffer& input, uint32_t blockSize, const StereoBuffer* sidechain) {
    StereoBuffer output{std::vector<float>(), std::vector<float>()};
    for (size_t start = 0; start < input.frames(); start += blockSize) {
        const size_t n = std::min<size_t>(blockSize, input.frames() - start);
        const StereoBuffer side = sidechain != nullptr ? sidechain->slice(start, n) : StereoBuffer{};
        const StereoBuffer block = process(input.slice(start, n), sidechain != nullptr ? &side : nullptr);
        output.left.insert(output.left.end(), block.left.begin(), block.left.end());
        output.right.insert(output.right.end(), block.right.begin(), block.right.end());
    }
    return output;
}

std::optional<std::string> Vst3Host::saveState(size_t bytesPerWrite) {
    MemoryStream stream;
    // A small limit makes the plug-in's writes come up short, so a plug-in that ignores the
    // written count loses bytes in the result.
    stream.step = bytesPerWrite;
    if (component == nullptr || component->getState(&stream) != kResultOk)
        return std::nullopt;
    return stream.text;
}

bool Vst3Host::loadState(std::string_view text) {
    if (component == nullptr)
        return false;
    MemoryStream stream{std::string(text)};
    if (component->setState(&stream) != kResultOk)
        return false;
    // A fresh stream, because the component has already moved the first one's position.
    MemoryStream again{std::string(text)};
    return controller->setComponentState(&again) == kResultOk;
}

std::optional<std::string> Vst3Host::paramText(ParamID id, double normalised) {
    String128 text{};
    if (controller == nullptr || controller->getParamStringByValue(id, normalised, text) != kResultOk)
        return std::nullopt;
    std::string out;
    // The bound also ends a text that fills all 128 units without a terminator.
    for (size_t i = 0; i < 128 && text[i] != 0; ++i) {
        const char16_t c = text[i];
        // The tests' texts are ASCII and a few symbols; those are kept as UTF-8.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes: the degree sign U+00B0 becomes C2 B0.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three bytes: the infinity sign U+221E becomes E2 88 9E.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace zel::test
