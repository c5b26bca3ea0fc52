// The host's process call cut into sub-blocks for the product. Runs on the audio thread: no allocation,
// no locks, no waiting.
#include "clap/clap_helpers.h"
#include "clap/clap_plugin.h"
#include "plugin/float_mode.h"
#include "plugin/transport.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace zel {

namespace {

// A bus's channel, or null where the host gave none: a null bus, a null channel list, a channel past the
// count or a null channel pointer are all an absent channel.
float* channelOf(const clap_audio_buffer* buses, uint32_t busCount, uint32_t bus, uint32_t channel) {
    // The bus index is checked before the bus is read, so callers may ask for buses the host never
    // gave.
    if (buses == nullptr || bus >= busCount)
        return nullptr;
    const clap_audio_buffer& b = buses[bus];
    if (b.data32 == nullptr || channel >= b.channel_count)
        return nullptr;
    return b.data32[channel];
}

// Only bus 0 counts, and it must have exactly two channels, both with a 32-bit buffer; a mono or
// 64-bit-only bus fails.
bool isStereo(const clap_audio_buffer* buses, uint32_t busCount) {
    return buses != nullptr && busCount >= 1 && buses[0].channel_count == 2 &&
           channelOf(buses, busCount, 0, 0) != nullptr && channelOf(buses, busCount, 0, 1) != nullptr;
}

bool hasUsableAudio(const clap_process* process, PluginKind kind) {
    if (!isStereo(process->audio_outputs, process->audio_outputs_count))
        return false;
    if (kind == PluginKind::Instrument)
        return true;
    return isStereo(process->audio_inputs, process->audio_inputs_count);
}

// Runs before processGlue looks at whether the audio is usable, so it must cope with absent
// channels and may hand out null pointers. An instrument has no input of its own: its input points
// at its output, which processGlue clears first.
HostAudio hostAudio(const clap_process* process, PluginKind kind, bool sidechain) {
    HostAudio audio;
    const clap_audio_buffer* outs = process->audio_outputs;
    const uint32_t outCount = process->audio_outputs_count;
    const clap_audio_buffer* ins = process->audio_inputs;
    const uint32_t inCount = process->audio_inputs_count;
    for (uint32_t c = 0; c < 2; ++c) {
        audio.output[c] = channelOf(outs, outCount, 0, c);
        audio.input[c] = kind == PluginKind::Instrument ? audio.output[c] : channelOf(ins, inCount, 0, c);
    }
    if (sidechain && kind != PluginKind::Instrument) {
        const float* left = channelOf(ins, inCount, 1, 0);
        const float* right = channelOf(ins, inCount, 1, 1);
        // A mono sidechain feeds both sides; one with only a right channel is as good as none.
        if (left != nullptr) {
            audio.sidechain[0] = left;
            // A non-null left channel proves that bus 1 exists, so ins[1] can be read here.
            audio.sidechain[1] = ins[1].channel_count > 1 ? right : left;
        }
    }
    return audio;
}

// Note-type events are taken where they fall without ending a sub-block.
bool isNoteType(const clap_event_header* event) {
    // Type numbers mean something only within their own space; an event from another space is
    // never a note, whatever its number.
    if (event->space_id != CLAP_CORE_EVENT_SPACE_ID)
        return false;
    switch (event->type) {
    case CLAP_EVENT_NOTE_ON:
    case CLAP_EVENT_NOTE_OFF:
    case CLAP_EVENT_NOTE_CHOKE:
    case CLAP_EVENT_NOTE_END:
    case CLAP_EVENT_NOTE_EXPRESSION:
    case CLAP_EVENT_MIDI:
    case CLAP_EVENT_MIDI_SYSEX:
    case CLAP_EVENT_MIDI2:
        return true;
    default:
        return false;
    }
}

void readTransport(const clap_event_transport* record, Transport& transport) {
    // Starting from the defaults means that a field whose flag is missing does not keep the value
    // of an earlier record.
    transport = Transport{};
    if (record == nullptr)
        return;
    if ((record->flags & CLAP_TRANSPORT_HAS_TEMPO) && usableTempo(record->tempo))
        transport.tempo = record->tempo;
    // The playing flag is taken only together with a beat position, because a moving transport
    // without one gives nothing to follow.
    if (record->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) {
        transport.playing = (record->flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
        // Beat times are fixed-point: a raw value of 4.5 times the factor becomes 4.5 beats.
        transport.songBeats = static_cast<double>(record->song_pos_beats) / CLAP_BEATTIME_FACTOR;
        transport.barStartBeats = static_cast<double>(record->bar_start) / CLAP_BEATTIME_FACTOR;
    }
    // Bar lengths are worked out by dividing by the denominator, so a zero one leaves the default
    // signature in place.
    if ((record->flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) && record->tsig_denom != 0) {
        transport.numerator = record->tsig_num;
        transport.denominator = record->tsig_denom;
    }
}

// The product's own parameter changes of the call, as value events at their frames.
void reportChanges(std::span<const Plugin::ParamChange> changes, const clap_output_events* out) {
    for (const Plugin::ParamChange& change : changes)
        pushParamValue(out, change.time, change.id, change.value);
}

} // namespace

// Takes the notes of the whole call in one pass before any sub-block runs. That is why the loop in
// processGlue need not cut at notes: their frames count from the start of the call.
void ClapPlugin::collectNotes(const clap_input_events* in, uint32_t frames) {
    const uint32_t n = in ? in->size(in) : 0;
    for (uint32_t i = 0; i < n; ++i) {
        const clap_event_header* event = in->get(in, i);
        if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;
        NoteEvent note;
        note.time = noteFrame(event->time, frames);
        if (event->type == CLAP_EVENT_NOTE_ON || event->type == CLAP_EVENT_NOTE_OFF) {
            const auto* e = reinterpret_cast<const clap_event_note*>(event);
            // Only the first port is taken; CLAP's wildcard port of -1 passes too.
            if (e->port_index >= 1)
                continue;
            note.on = event->type == CLAP_EVENT_NOTE_ON;
            note.key = e->key;
            note.channel = e->channel;
            note.velocity = noteVelocity(e->velocity);
            note.noteId = e->note_id;
        } else if (event->type == CLAP_EVENT_MIDI) {
            const auto* e = reinterpret_cast<const clap_event_midi*>(event);
            const uint8_t status = e->data[0] & 0xF0;
            if (e->port_index != 0 || (status != 0x80 && status != 0x90))
                continue;
            // In MIDI a note-on with velocity 0 is a note-off: bytes 0x93, 60, 0 release key 60 on
            // channel 3.
            note.on = status == 0x90 && e->data[2] > 0;
            note.key = static_cast<int16_t>(e->data[1] & 0x7F);
            note.channel = static_cast<int16_t>(e->data[0] & 0x0F);
            note.velocity = static_cast<float>(e->data[2] & 0x7F) / 127.0f;
            // MIDI carries no note id, and -1 is CLAP's value for an unspecified one.
            note.noteId = -1;
        } else {
            continue;
        }
        core.addNote(note);
    }
}

// Used when the audio layout cannot be processed: each output channel gets the input channel of
// the same bus and number, or silence where there is none, so no output is left with stale
// samples.
void ClapPlugin::passThrough(const clap_process* process) const {
    const uint32_t frames = process->frames_count;
    if (process->audio_outputs == nullptr)
        return;
    for (uint32_t i = 0; i < process->audio_outputs_count; ++i) {
        const clap_audio_buffer& out = process->audio_outputs[i];
        for (uint32_t j = 0; j < out.channel_count && out.data32 != nullptr; ++j) {
            float* destination = out.data32[j];
            if (destination == nullptr)
                continue;
            const float* source = channelOf(process->audio_inputs, process->audio_inputs_count, i, j);
            if (source == destination)
                continue;
            // The host's buffers may overlap, which memcpy would not allow.
            if (source != nullptr)
                std::memmove(destination, source, frames * sizeof(float));
            else
                std::memset(destination, 0, frames * sizeof(float));
        }
    }
}

void ClapPlugin::checkLatency() {
    // A negative latency turns the check off, and restartAsked keeps a lasting difference from
    // sending a request in every call.
    if (latency < 0 || core.latencySamples() == latency || restartAsked || host == nullptr)
        return;
    restartAsked = true;
    // CLAP lets request_restart be called from any thread, so asking from the audio thread is
    // allowed.
    if (host->request_restart)
        host->request_restart(host);
}

// Cuts the call at each later event that is not a note, so that a change takes effect at its own
// frame. With 512 frames, parameter events at 0 and 100 and a note at 50, the first sub-block is 0
// to 100 and the second 100 to 512.
clap_process_status ClapPlugin::processGlue(const clap_process* process) {
    const ScopedFlushDenormals flushDenormals;
    reportEdits(process->out_events);

    const uint32_t frames = process->frames_count;
    const clap_input_events* in = process->in_events;
    // Must come before collectNotes, which checks only the list itself for null.
    if (in != nullptr && (in->size == nullptr || in->get == nullptr))
        in = nullptr;
    const uint32_t n = in ? in->size(in) : 0;
    const PluginKind kind = core.kind;
    const bool usable = hasUsableAudio(process, kind);
    const HostAudio audio = hostAudio(process, kind, core.hasSidechain());

    core.clearNotes();
    if (core.takesNotes())
        collectNotes(in, frames);

    if (kind == PluginKind::Instrument && usable) {
        // The instrument's input is this same buffer, so whatever the host left in it would
        // otherwise be read as input.
        std::memset(audio.output[0], 0, frames * sizeof(float));
        std::memset(audio.output[1], 0, frames * sizeof(float));
    }

    Transport transport;
    uint32_t transportFrame = 0;
    readTransport(process->transport, transport);

    // Quiet only when every sub-block said so, and there was at least one.
    const bool any = usable && frames > 0;
    OutputStatus status = allQuiet(any);
    uint32_t start = 0;
    // Shared by all sub-blocks and the loop after them: the event that ends a sub-block is not
    // consumed and is applied at the start of the next.
    uint32_t e = 0;
    while (start < frames) {
        uint32_t end = frames;
        for (; e < n; ++e) {
            const clap_event_header* event = in->get(in, e);
            if (event == nullptr)
                continue;
            // Strictly later, so an event at or before the start is applied at once and every
            // sub-block has at least one frame.
            if (event->time > start && !isNoteType(event)) {
                end = std::min(event->time, frames);
                break;
            }
            if (event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_TRANSPORT) {
                readTransport(reinterpret_cast<const clap_event_transport*>(event), transport);
                // The position in the record holds at this frame, not at the start of the
                // sub-block or the call.
                transportFrame = event->time;
            } else {
                applyParamEvent(event);
            }
        }
        // Without usable audio the loop still runs, so that parameter and transport events are
        // taken.
        if (usable)
            addUp(status, core.runSubBlock(audio, transport, transportFrame, start, end));
        start = end;
    }
    // What is left are events at or past the last frame, and the whole list when the call has no
    // frames.
    for (; e < n; ++e)
        if (const clap_event_header* event = in->get(in, e))
            applyParamEvent(event);

    // Sent after the last sub-block, when the changes made while processing are complete.
    reportChanges(core.paramChangesFromAudio(), process->out_events);
    checkLatency();
    if (!usable) {
        passThrough(process);
        return CLAP_PROCESS_CONTINUE;
    }
    // Reached only with usable audio, which guarantees that output bus 0 exists.
    process->audio_outputs[0].constant_mask = silentChannelMask(status);
    return status.quiet ? CLAP_PROCESS_CONTINUE_IF_NOT_QUIET : CLAP_PROCESS_CONTINUE;
}

} // namespace zel
