#include "support/module_host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>

namespace zel::test {
namespace {

// ---- Event lists over vectors.

struct InputList {
    clap_input_events events{};
    const std::vector<clap_event_param_value>* items = nullptr;

    explicit InputList(const std::vector<clap_event_param_value>& list) : items(&list) {
        events.ctx = this;
        events.size = [](const clap_input_events* e) noexcept {
            return static_cast<uint32_t>(static_cast<const InputList*>(e->ctx)->items->size());
        };
        events.get = [](const clap_input_events* e, uint32_t index) noexcept {
            const auto& list = *static_cast<const InputList*>(e->ctx)->items;
            return index < list.size() ? &list[index].header : nullptr;
        };
    }
};

struct OutputList {
    clap_output_events events{};
    std::vector<SentEvent>* sent = nullptr;

    explicit OutputList(std::vector<SentEvent>& target) : sent(&target) {
        events.ctx = this;
        events.try_push = [](const clap_output_events* e, const clap_event_header* h) noexcept {
            auto& out = *static_cast<OutputList*>(e->ctx)->sent;
            if (h->space_id != CLAP_CORE_EVENT_SPACE_ID)
                return true;
            if (h->type == CLAP_EVENT_PARAM_VALUE) {
                const auto* v = reinterpret_cast<const clap_event_param_value*>(h);
                out.push_back({h->type, v->param_id, v->value});
            } else if (h->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || h->type == CLAP_EVENT_PARAM_GESTURE_END) {
                const auto* g = reinterpret_cast<const clap_event_param_gesture*>(h);
                out.push_back({h->type, g->param_id, 0.0});
            }
            return true;
        };
    }
};

clap_event_param_value valueEvent(clap_id id, double value, uint32_t frame) {
    clap_event_param_value e{};
    e.header.size = sizeof(e);
    e.header.time = frame;
    e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    e.header.type = CLAP_EVENT_PARAM_VALUE;
    e.param_id = id;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    return e;
}

clap_beattime beatTime(double beats) {
    return static_cast<clap_beattime>(std::llround(beats * static_cast<double>(CLAP_BEATTIME_FACTOR)));
}

// ---- Streams over strings.

struct WriteStream {
    clap_ostream stream{};
    std::string text;
    WriteStream() {
        stream.ctx = this;
        stream.write = [](const clap_ostream* s, const void* buffer, uint64_t size) noexcept -> int64_t {
            static_cast<WriteStream*>(s->ctx)->text.append(static_cast<const char*>(buffer), size);
            return static_cast<int64_t>(size);
        };
    }
};

struct ReadStream {
    clap_istream stream{};
    std::string_view text;
    size_t position = 0;
    explicit ReadStream(std::string_view source) : text(source) {
        stream.ctx = this;
        stream.read = [](const clap_istream* s, void* buffer, uint64_t size) noexcept -> int64_t {
            auto* self = static_cast<ReadStream*>(s->ctx);
            const size_t n = std::min<size_t>(size, self->text.size() - self->position);
            std::memcpy(buffer, self->text.data() + self->position, n);
            self->position += n;
            return static_cast<int64_t>(n);
        };
    }
};

HostRecord& recordOf(const clap_host* h) {
    return *static_cast<HostRecord*>(h->host_data);
}

} // namespace

StereoBuffer StereoBuffer::constant(size_t frames, float value) {
    return {std::vector<float>(frames, value), std::vector<float>(frames, value)};
}

StereoBuffer StereoBuffer::slice(size_t start, size_t count) const {
    const auto from = static_cast<std::ptrdiff_t>(start);
    const auto to = static_cast<std::ptrdiff_t>(start + count);
    return {{left.begin() + from, left.begin() + to}, {right.begin() + from, right.begin() + to}};
}

HostRecord::HostRecord() {
    host.clap_version = kClapVersion;
    host.host_data = this;
    host.name = "module test host";
    host.vendor = "";
    host.url = "";
    host.version = "1";
    host.get_extension = [](const clap_host*, const char*) noexcept -> const void* { return nullptr; };
    host.request_restart = [](const clap_host* h) noexcept { recordOf(h).restartRequests++; };
    host.request_process = [](const clap_host* h) noexcept { recordOf(h).processRequests++; };
    host.request_callback = [](const clap_host* h) noexcept { recordOf(h).callbackRequests++; };
}

ModuleHost::ModuleHost(const char* modulePath) {
    library = dlopen(modulePath, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        fail(std::string("dlopen: ") + dlerror());
        return;
    }
    entry = static_cast<const clap_plugin_entry*>(dlsym(library, "clap_entry"));
    if (entry == nullptr) {
        fail("no clap_entry");
        return;
    }
    entryReady = entry->init(modulePath);
    if (!entryReady) {
        fail("clap_entry init failed");
        return;
    }
    factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr)
        fail("no plug-in factory");
}

ModuleHost::~ModuleHost() {
    if (instance != nullptr) {
        deactivate();
        instance->destroy(instance);
    }
    if (entryReady)
        entry->deinit();
    if (library != nullptr)
        dlclose(library);
}

bool ModuleHost::fail(std::string message) {
    lastError = std::move(message);
    return false;
}

bool ModuleHost::create(std::string_view pluginId) {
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
    if (!instance->init(instance))
        return fail("init failed");
    return true;
}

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

void ModuleHost::deactivate() {
    if (processing)
        instance->stop_processing(instance);
    processing = false;
    if (active)
        instance->deactivate(instance);
    active = false;
}

void ModuleHost::locate(double beats) {
    origin = beats;
    sinceOrigin = 0;
}

double ModuleHost::songBeats() const {
    return origin + static_cast<double>(sinceOrigin) * transport.tempo / (60.0 * rate);
}

void ModuleHost::queueParam(clap_id id, double value, uint32_t frame) {
    queued.push_back(valueEvent(id, value, frame));
    std::stable_sort(queued.begin(), queued.end(),
                     [](const auto& a, const auto& b) { return a.header.time < b.header.time; });
}

StereoBuffer ModuleHost::process(const StereoBuffer& input, const StereoBuffer* sidechain) {
    const auto frames = static_cast<uint32_t>(input.frames());
    StereoBuffer output = inPlace ? input : StereoBuffer::silence(frames);
    if (instance == nullptr || !processing)
        return output;
    const StereoBuffer quiet = StereoBuffer::silence(sidechainBus && sidechain == nullptr ? frames : 0);
    const StereoBuffer& side = sidechain != nullptr ? *sidechain : quiet;

    const StereoBuffer& source = inPlace ? output : input;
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
              CLAP_TRANSPORT_HAS_TIME_SIGNATURE | (transport.playing ? uint32_t{CLAP_TRANSPORT_IS_PLAYING} : 0u);
    const double beats = songBeats();
    const double barBeats = transport.numerator * 4.0 / transport.denominator;
    t.song_pos_beats = beatTime(beats);
    t.bar_start = beatTime(std::floor(beats / barBeats) * barBeats);
    t.tempo = transport.tempo;
    t.tsig_num = transport.numerator;
    t.tsig_denom = transport.denominator;

    std::vector<clap_event_param_value> events;
    events.swap(queued);
    InputList inEvents(events);
    OutputList outEvents(sent);

    clap_process call{};
    call.steady_time = static_cast<int64_t>(steadyTime);
    call.frames_count = frames;
    call.transport = transport.present ? &t : nullptr;
    call.audio_inputs = inputs;
    call.audio_inputs_count = sidechainBus ? 2 : 1;
    call.audio_outputs = outputs;
    call.audio_outputs_count = 1;
    call.in_events = &inEvents.events;
    call.out_events = &outEvents.events;
    instance->process(instance, &call);

    steadyTime += frames;
    ++blocks;
    if (transport.playing)
        sinceOrigin += frames;
    return output;
}

StereoBuffer ModuleHost::run(const StereoBuffer& input, uint32_t blockSize, const StereoBuffer* sidechain) {
    StereoBuffer output{std::vector<float>(), std::vector<float>()};
    output.left.reserve(input.frames());
    output.right.reserve(input.frames());
    for (size_t start = 0; start < input.frames(); start += blockSize) {
        const size_t n = std::min<size_t>(blockSize, input.frames() - start);
        const StereoBuffer side = sidechain != nullptr ? sidechain->slice(start, n) : StereoBuffer{};
        const StereoBuffer block = process(input.slice(start, n), sidechain != nullptr ? &side : nullptr);
        output.left.insert(output.left.end(), block.left.begin(), block.left.end());
        output.right.insert(output.right.end(), block.right.begin(), block.right.end());
    }
    return output;
}

std::optional<double> ModuleHost::paramValue(clap_id id) const {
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

std::optional<std::string> ModuleHost::saveState() const {
    const auto* state = extension<clap_plugin_state>(CLAP_EXT_STATE);
    WriteStream stream;
    if (state == nullptr || !state->save(instance, &stream.stream))
        return std::nullopt;
    return stream.text;
}

bool ModuleHost::loadState(std::string_view text) {
    const auto* state = extension<clap_plugin_state>(CLAP_EXT_STATE);
    ReadStream stream(text);
    return state != nullptr && state->load(instance, &stream.stream);
}

void ModuleHost::flushParams() {
    const auto* params = extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    if (params == nullptr)
        return;
    std::vector<clap_event_param_value> events;
    events.swap(queued);
    InputList inEvents(events);
    OutputList outEvents(sent);
    params->flush(instance, &inEvents.events, &outEvents.events);
}

} // namespace zel::test
