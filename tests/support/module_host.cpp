/*
 * Loads a CLAP module and takes one plug-in through its life: the library is opened, the entry
 * initialised, the factory fetched, then the instance is created, activated, run and torn down in
 * reverse. Parameter and note events wait in a sorted queue until a process call or a flush drains
 * them. Each process call builds its buses, transport and event list on the stack, and afterwards
 * moves the steady time on, and the song position too if the transport is playing. Steps that fail
 * leave a text behind and return false.
 */
#include "support/module_host.h"

#include "support/shared_library.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zel::test {
namespace {

// Rounds to the nearest step instead of cutting off: 0.1 beats is 214748364.8 steps and becomes
// 214748365.
clap_beattime beatTime(double beats) {
    return static_cast<clap_beattime>(std::llround(beats * static_cast<double>(CLAP_BEATTIME_FACTOR)));
}

} // namespace

StereoBuffer StereoBuffer::constant(size_t frames, float value) {
    return {std::vector<float>(frames, value), std::vector<float>(frames, value)};
}

// `start + count` must not exceed the length of either channel; nothing here checks it.
StereoBuffer StereoBuffer::slice(size_t start, size_t count) const {
    const auto from = static_cast<std::ptrdiff_t>(start);
    const auto to = static_cast<std::ptrdiff_t>(start + count);
    return {{left.begin() + from, left.begin() + to}, {right.begin() + from, right.begin() + to}};
}

void StereoBuffer::append(const StereoBuffer& more) {
    left.insert(left.end(), more.left.begin(), more.left.end());
    right.insert(right.end(), more.right.begin(), more.right.end());
}

// 1000 frames in blocks of 256 give 256, 256, 256 and 232. `blockSize` must be above 0 or the loop
// never advances, and a sidechain must be at least as long as the input.
StereoBuffer runInBlocks(const StereoBuffer& input, uint32_t blockSize, const StereoBuffer* sidechain,
                         const BlockProcessor& process) {
    StereoBuffer output{std::vector<float>(), std::vector<float>()};
    output.left.reserve(input.frames());
    output.right.reserve(input.frames());
    for (size_t start = 0; start < input.frames(); start += blockSize) {
        const size_t n = std::min<size_t>(blockSize, input.frames() - start);
        const StereoBuffer side = sidechain != nullptr ? sidechain->slice(start, n) : StereoBuffer{};
        output.append(process(input.slice(start, n), sidechain != nullptr ? &side : nullptr));
    }
    return output;
}

double HostTransport::barStart(double beats) const {
    // CLAP beats are quarter notes, so a 6/8 bar lasts 6 * 4 / 8 = 3 beats, and beat 7.5 lies in
    // the bar that starts at 6. The floor also holds before beat 0: in 4/4, beat -1 belongs to the
    // bar at -4.
    const double barBeats = numerator * 4.0 / denominator;
    return std::floor(beats / barBeats) * barBeats;
}

// A constructor cannot return failure, so a problem shows as a null library or entry plus the
// error text.
ClapModule::ClapModule(const char* modulePath) : path(modulePath) {
    library = openLibrary(modulePath, lastError);
    if (library == nullptr)
        return;
    clapEntry = static_cast<const clap_plugin_entry*>(librarySymbol(library, "clap_entry"));
    if (clapEntry == nullptr)
        fail("no clap_entry");
}

// deinit is code inside the library, so it has to run before the library is closed.
ClapModule::~ClapModule() {
    if (initialised)
        clapEntry->deinit();
    if (library != nullptr)
        closeLibrary(library);
}

// Always returns false, so a caller can store the reason and return in one statement.
bool ClapModule::fail(std::string message) {
    lastError = std::move(message);
    return false;
}

// Once the entry's init has succeeded, calling this again only fetches the factory anew, which
// keeps init and deinit paired. After a failed init, another call tries again. A null entry
// returns at once and keeps the constructor's error.
bool ClapModule::init() {
    if (clapEntry == nullptr)
        return false;
    if (!initialised) {
        initialised = clapEntry->init(path.c_str());
        if (!initialised)
            return fail("clap_entry init failed");
    }
    pluginFactory = static_cast<const clap_plugin_factory*>(clapEntry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    return pluginFactory != nullptr || fail("no plug-in factory");
}

ModuleHost::ModuleHost(const char* modulePath) : ownModule(std::make_unique<ClapModule>(modulePath)) {
    module = ownModule.get();
    if (!ownModule->init())
        fail(ownModule->error());
}

ModuleHost::ModuleHost(const ClapModule& shared) : module(&shared) {
    if (shared.factory() == nullptr)
        fail(shared.error().empty() ? "the module is not initialised" : shared.error());
}

// The instance goes first, while its code is still loaded: an own module is a member and closes
// only after this body has run.
ModuleHost::~ModuleHost() {
    if (instance != nullptr) {
        deactivate();
        instance->destroy(instance);
    }
}

bool ModuleHost::fail(std::string message) {
    lastError = std::move(message);
    return false;
}

bool ModuleHost::create(std::string_view pluginId) {
    const clap_plugin_factory* factory = module->factory();
    // The constructor has already stored the reason, so it is not overwritten here.
    if (factory == nullptr)
        return false;
    if (factory->get_plugin_count(factory) == 0)
        return fail("the factory offers no plug-in");
    std::string id(pluginId);
    if (id.empty())
        id = factory->get_plugin_descriptor(factory, 0)->id;
    instance = factory->create_plugin(factory, record.get(), id.c_str());
    if (instance == nullptr)
        return fail("create_plugin returned null for " + id);
    // The instance stays set when init fails, so the destructor still destroys it.
    if (!instance->init(instance))
        return fail("init failed");
    return true;
}

// Deactivates first, so a test can call it again to change the rate or block size. If
// start_processing fails, `active` stays true and the next deactivate still balances the
// activation.
bool ModuleHost::activate(double sampleRate, uint32_t maxFrames) {
    if (instance == nullptr)
        return fail("no plug-in");
    deactivate();
    rate = sampleRate;
    if (!instance->activate(instance, sampleRate, 1, maxFrames))
        return fail("activate failed");
    active = true;
    processing = instance->start_processing(instance);
    return processing || fail("start_processing failed");
}

// CLAP wants processing stopped before deactivation. The two flags make a repeated call do
// nothing.
void ModuleHost::deactivate() {
    if (processing)
        instance->stop_processing(instance);
    processing = false;
    if (active)
        instance->deactivate(instance);
    active = false;
}

void ModuleHost::locate(double beats) {
    song.locate(beats);
}

// All frames since `locate` are measured at the present tempo and rate, so a tempo change also
// shifts the position reached: 48000 frames at 48 kHz are 2 beats at 120 but 1 beat at 60.
double ModuleHost::songBeats() const {
    return song.beats(transport.tempo, rate);
}

void ModuleHost::queueParam(clap_id id, double value, uint32_t frame) {
    queued.push_back({frame, id, value, false});
    // The stable sort keeps events on the same frame in the order they were queued.
    std::stable_sort(queued.begin(), queued.end(),
                     [](const auto& a, const auto& b) { return a.frame < b.frame; });
}

void ModuleHost::queueNote(int16_t key, uint32_t frame, bool on) {
    // Notes share the queue with parameters, so both kinds keep one common order; the key travels
    // in the id field.
    queued.push_back({frame, static_cast<clap_id>(key), on ? 1.0 : 0.0, true});
    std::stable_sort(queued.begin(), queued.end(),
                     [](const auto& a, const auto& b) { return a.frame < b.frame; });
}

StereoBuffer ModuleHost::process(const StereoBuffer& input, const StereoBuffer* sidechain) {
    const auto frames = static_cast<uint32_t>(input.frames());
    StereoBuffer output = inPlace ? input : StereoBuffer::silence(frames);
    // Returns before the queue is drained, so waiting events are kept for the first block that
    // really runs. The caller gets silence, or its input back when in place.
    if (instance == nullptr || !processing)
        return output;
    const StereoBuffer quiet = StereoBuffer::silence(sidechainBus && sidechain == nullptr ? frames : 0);
    const StereoBuffer& side = sidechain != nullptr ? *sidechain : quiet;

    // In place, the input pointers must be those of `output`, which already holds a copy of the
    // input.
    const StereoBuffer& source = inPlace ? output : input;
    // CLAP's buffer struct has only mutable sample pointers, even for inputs, hence the casts.
    float* in[2] = {const_cast<float*>(source.left.data()), const_cast<float*>(source.right.data())};
    float* sc[2] = {const_cast<float*>(side.left.data()), const_cast<float*>(side.right.data())};
    float* out[2] = {output.left.data(), output.right.data()};
    clap_audio_buffer inputs[2]{};
    inputs[0].data32 = in;
    inputs[0].channel_count = 2;
    inputs[1].data32 = sc;
    inputs[1].channel_count = 2;
    clap_audio_buffer outputs[1]{};
    outputs[0].data32 = out;
    outputs[0].channel_count = 2;

    clap_event_transport t{};
    t.header.size = sizeof(t);
    t.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    t.header.type = CLAP_EVENT_TRANSPORT;
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
              CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
              (transport.playing ? uint32_t{CLAP_TRANSPORT_IS_PLAYING} : 0u);
    const double beats = songBeats();
    t.song_pos_beats = beatTime(beats);
    t.bar_start = beatTime(transport.barStart(beats));
    t.tempo = transport.tempo;
    t.tsig_num = transport.numerator;
    t.tsig_denom = transport.denominator;

    InputEvents events;
    takeQueued(events);

    clap_process call{};
    call.steady_time = static_cast<int64_t>(steadyTime);
    call.frames_count = frames;
    call.transport = transport.present ? &t : nullptr;
    call.audio_inputs = inputs;
    // With the bus switched off, the count of 1 hides the second entry, even if the caller passed
    // a sidechain.
    call.audio_inputs_count = sidechainBus ? 2 : 1;
    call.audio_outputs = outputs;
    call.audio_outputs_count = 1;
    call.in_events = events.get();
    call.out_events = sent.get();
    // All bits are set beforehand, so a plug-in that never writes the mask shows up as all ones.
    outputs[0].constant_mask = ~uint64_t{0}; // what the plug-in leaves here is its own answer
    status = instance->process(instance, &call);
    constantMask = outputs[0].constant_mask;

    // The steady time runs on with every block, while the song stands still when the transport is
    // stopped.
    steadyTime += frames;
    ++blocks;
    if (transport.playing)
        song.advance(frames);
    return output;
}

StereoBuffer ModuleHost::run(const StereoBuffer& input, uint32_t blockSize, const StereoBuffer* sidechain) {
    return runInBlocks(
        input, blockSize, sidechain,
        [this](const StereoBuffer& block, const StereoBuffer* side) { return process(block, side); });
}

std::optional<double> ModuleHost::paramValue(clap_id id) const {
    // `extension` gives null both without an instance and without the extension, so one check
    // covers the two.
    const auto* params = extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    double value = 0.0;
    if (params == nullptr || !params->get_value(instance, id, &value))
        return std::nullopt;
    return value;
}

std::optional<std::string> ModuleHost::paramText(clap_id id, double value) const {
    const auto* params = extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    char buffer[256] = {};
    if (params == nullptr || !params->value_to_text(instance, id, value, buffer, sizeof(buffer)))
        return std::nullopt;
    return std::string(buffer);
}

std::optional<std::string> ModuleHost::saveState(size_t bytesPerWrite) const {
    const auto* state = extension<clap_plugin_state>(CLAP_EXT_STATE);
    TestStream stream;
    // A small step forces the plug-in to cope with partial writes.
    stream.step = bytesPerWrite;
    if (state == nullptr || !state->save(instance, &stream.out))
        return std::nullopt;
    return stream.text;
}

bool ModuleHost::loadState(std::string_view text) {
    const auto* state = extension<clap_plugin_state>(CLAP_EXT_STATE);
    TestStream stream;
    stream.text = text;
    // Lifts the stream's limit on read size, so a plug-in may ask for any amount at once.
    stream.readLimit = UINT64_MAX;
    return state != nullptr && state->load(instance, &stream.in);
}

// Without the params extension the queue stays as it is. Queued notes are passed on along with the
// parameters.
void ModuleHost::flushParams() {
    const auto* params = extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    if (params == nullptr)
        return;
    InputEvents events;
    takeQueued(events);
    params->flush(instance, events.get(), sent.get());
}

// The queue is already sorted by frame, so the list comes out in ascending time. Clearing it
// ensures that each event is delivered once.
void ModuleHost::takeQueued(InputEvents& events) {
    for (const QueuedParam& q : queued) {
        if (q.note)
            events.note(q.frame, q.value != 0.0, static_cast<int16_t>(q.id));
        else
            events.paramValue(q.frame, q.id, q.value);
    }
    queued.clear();
}

} // namespace zel::test
