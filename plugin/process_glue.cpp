// The host's process call cut into sub-blocks for the product. Runs on the audio thread: no allocation,
// no locks, no waiting.
#include "plugin/float_mode.h"
#include "plugin/plugin.h"

#include <algorithm>
#include <cstring>

namespace zel {

namespace {

bool isStereo(const clap_audio_buffer& bus) {
    return bus.channel_count == 2 && bus.data32 != nullptr && bus.data32[0] != nullptr &&
           bus.data32[1] != nullptr;
}

// Must hold before runSubBlock, which reads the main buses without checking them. An instrument
// needs only the output bus, as its input pointers are taken from there too.
bool hasUsableAudio(const clap_process* process, PluginKind kind) {
    if (process->audio_outputs_count < 1 || process->audio_outputs == nullptr ||
        !isStereo(process->audio_outputs[0]))
        return false;
    if (kind == PluginKind::Instrument)
        return true;
    return process->audio_inputs_count >= 1 && process->audio_inputs != nullptr &&
           isStereo(process->audio_inputs[0]);
}

// Note-type events are taken where they fall without ending a sub-block.
bool isNoteType(const clap_event_header* event) {
    // Type numbers have their core meaning only in the core space; another space may use the same
    // number for something else.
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

// NaN fails the comparison and so becomes 0.
float unitRange(double x) {
    return x > 0.0 ? static_cast<float>(std::min(x, 1.0)) : 0.0f;
}

// Channel bits of the output bus the host may treat as constant: those the product found silent.
uint64_t silentMask(const OutputStatus& status) {
    return (status.silent[0] ? 1u : 0u) | (status.silent[1] ? 2u : 0u);
}

} // namespace

void Plugin::setParamFromAudio(uint32_t id, double value, uint32_t frame) {
    // Compares stored values, before and after, so a request that is refused or leaves the
    // parameter where it was reports nothing to the host.
    const double before = values.paramValue(id);
    if (!values.setParamValue(id, value) || values.paramValue(id) == before)
        return;
    // A full list keeps the latest value in its last entry, so the host still ends on what is stored.
    const size_t slot = std::min(audioChangeCount, kMaxAudioChanges - 1);
    // The product counts frames from its sub-block, the host from the call: frame 10 of a
    // sub-block starting at 64 is reported at 74. The value is read back so that the host hears
    // what was stored, not what was asked for.
    audioChanges[slot] = {subBlockStart + frame, id, values.paramValue(id)};
    audioChangeCount = slot + 1;
}

void Plugin::reportAudioChanges(const clap_output_events* out) {
    const size_t count = audioChangeCount;
    // Emptied before the checks below, so changes a host cannot receive are dropped instead of
    // lingering in the list.
    audioChangeCount = 0;
    if (out == nullptr || out->try_push == nullptr)
        return;
    for (size_t i = 0; i < count; ++i) {
        clap_event_param_value event{};
        event.header = {sizeof event, audioChanges[i].time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE,
                        0};
        event.param_id = audioChanges[i].id;
        event.cookie = nullptr;
        // In CLAP, -1 is the wildcard for note, port, channel and key: the change concerns the
        // parameter as a whole, not one voice.
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = audioChanges[i].value;
        out->try_push(out, &event.header);
    }
}

void Plugin::readTransport(const clap_event_transport* record, uint32_t time, Transport& transport) {
    // Starts from the defaults, so a field the new record does not flag as valid cannot keep a
    // value from the record before. The time is the frame the record describes, from which
    // runSubBlock counts the song position onwards.
    transport = Transport{};
    transport.time = time;
    if (record == nullptr)
        return;
    if ((record->flags & CLAP_TRANSPORT_HAS_TEMPO) && record->tempo > 0.0)
        transport.tempo = record->tempo;
    // Beat positions are fixed-point integers, which the factor turns into quarter notes. Without
    // this timeline the playing flag is ignored as well, and the transport stays at its default.
    if (record->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) {
        transport.playing = (record->flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
        transport.songBeats = static_cast<double>(record->song_pos_beats) / CLAP_BEATTIME_FACTOR;
        transport.barStartBeats = static_cast<double>(record->bar_start) / CLAP_BEATTIME_FACTOR;
    }
    if ((record->flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) && record->tsig_denom != 0) {
        transport.numerator = record->tsig_num;
        transport.denominator = record->tsig_denom;
    }
}

// Keeps the first noteCount entries sorted by time, which runSubBlock needs because it stops at
// the first note beyond its end. When the list is full the new note is dropped and counted in
// noteOverflow.
void Plugin::insertNote(const NoteEvent& note) {
    if (noteCount >= kMaxNotes) {
        ++noteOverflow;
        return;
    }
    const auto first = notes.begin();
    const auto last = first + static_cast<std::ptrdiff_t>(noteCount);
    // After every note of an equal time, so simultaneous notes keep the host's order.
    const auto at = std::upper_bound(first, last, note.time,
                                     [](uint32_t time, const NoteEvent& other) { return time < other.time; });
    // Shifts the later notes up by one, back to front because source and target overlap. The
    // capacity check above guarantees the free entry at the end. With times 0, 10, 20, a second 10
    // lands just before the 20.
    std::move_backward(at, last, last + 1);
    *at = note;
    ++noteCount;
}

// Gathers the notes of the whole call before its first sub-block runs, from both CLAP note events
// and raw MIDI; runSubBlock then hands them out by time.
void Plugin::collectNotes(const clap_input_events* in, uint32_t frames) {
    const uint32_t n = in ? in->size(in) : 0;
    const uint32_t lastFrame = frames > 0 ? frames - 1 : 0;
    for (uint32_t i = 0; i < n; ++i) {
        const clap_event_header* event = in->get(in, i);
        if (event == nullptr || event->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;
        NoteEvent note;
        // A time past the call is pulled to its last frame, so the last sub-block still plays the
        // note: with 256 frames, 300 becomes 255.
        note.time = std::min(event->time, lastFrame);
        if (event->type == CLAP_EVENT_NOTE_ON || event->type == CLAP_EVENT_NOTE_OFF) {
            const auto* e = reinterpret_cast<const clap_event_note*>(event);
            // Lets through port 0 and the wildcard -1.
            if (e->port_index >= 1)
                continue;
            note.on = event->type == CLAP_EVENT_NOTE_ON;
            note.key = e->key;
            note.channel = e->channel;
            note.velocity = unitRange(e->velocity);
            note.noteId = e->note_id;
        } else if (event->type == CLAP_EVENT_MIDI) {
            const auto* e = reinterpret_cast<const clap_event_midi*>(event);
            // The high four bits name the message and the low four the channel: 0x93 is a note-on
            // (0x90) for channel 3.
            const uint8_t status = e->data[0] & 0xF0;
            if (e->port_index != 0 || (status != 0x80 && status != 0x90))
                continue;
            // By MIDI convention a note-on with velocity 0 is a note-off.
            note.on = status == 0x90 && e->data[2] > 0;
            note.key = static_cast<int16_t>(e->data[1] & 0x7F);
            note.channel = static_cast<int16_t>(e->data[0] & 0x0F);
            note.velocity = static_cast<float>(e->data[2] & 0x7F) / 127.0f;
            note.noteId = -1;
        } else {
            continue;
        }
        insertNote(note);
    }
}

void Plugin::runSubBlock(const clap_process* call, const Transport& transport,
                         const clap_audio_buffer* sidechain, uint32_t start, uint32_t end,
                         OutputStatus& status) {
    const clap_audio_buffer& out = call->audio_outputs[0];
    // An instrument's input pointers lead to its output buffer, which processGlue has zeroed, so
    // it reads silence and not null pointers.
    const clap_audio_buffer& in = kind == PluginKind::Instrument ? out : call->audio_inputs[0];
    ProcessBlock block;
    block.input[0] = in.data32[0] + start;
    block.input[1] = in.data32[1] + start;
    block.output[0] = out.data32[0] + start;
    block.output[1] = out.data32[1] + start;
    block.frames = end - start;
    if (sidechain != nullptr) {
        block.sidechain[0] = sidechain->data32[0] + start;
        block.sidechain[1] = sidechain->data32[sidechain->channel_count > 1 ? 1 : 0] + start;
    }
    block.playing = transport.playing;
    block.tempo = transport.tempo;
    block.barStartBeats = transport.barStartBeats;
    block.numerator = transport.numerator;
    block.denominator = transport.denominator;
    block.songBeats = transport.songBeats;
    // Moves the position from the record's frame to the sub-block's first: 240 frames later at 120
    // BPM and 48000 Hz adds 240 * 120 / (60 * 48000) = 0.01 beats.
    if (transport.playing)
        block.songBeats += (static_cast<double>(start) - static_cast<double>(transport.time)) *
                           transport.tempo / (60.0 * sampleRate);

    // Takes the notes before the end and rewrites their times in place: 100 in a sub-block from 64
    // to 128 becomes 36. Moving noteRead past them keeps a note from being converted or played
    // twice, so sub-blocks must run in ascending order.
    uint64_t last = noteRead;
    while (last < noteCount && notes[last].time < end) {
        NoteEvent& note = notes[last];
        note.time = note.time > start ? note.time - start : 0;
        ++last;
    }
    block.notes = notes.data() + noteRead;
    block.noteCount = static_cast<size_t>(last - noteRead);
    noteRead = last;

    OutputStatus found;
    block.status = &found;
    // Set before process, so that changes the product makes through setParamFromAudio while it
    // runs get the right time.
    subBlockStart = start;
    process(block);
    // One sounding sub-block is enough to make the whole call count as sounding.
    status.quiet = status.quiet && found.quiet;
    status.silent[0] = status.silent[0] && found.silent[0];
    status.silent[1] = status.silent[1] && found.silent[1];
}

// Copies each output channel from the input bus and channel of the same number, and writes silence
// where there is no such input.
void Plugin::passThrough(const clap_process* process) const {
    const uint32_t frames = process->frames_count;
    for (uint32_t i = 0; i < process->audio_outputs_count; ++i) {
        const clap_audio_buffer& out = process->audio_outputs[i];
        if (out.data32 == nullptr)
            continue;
        for (uint32_t j = 0; j < out.channel_count; ++j) {
            float* destination = out.data32[j];
            if (destination == nullptr)
                continue;
            const float* source = nullptr;
            if (i < process->audio_inputs_count && process->audio_inputs[i].data32 != nullptr &&
                j < process->audio_inputs[i].channel_count)
                source = process->audio_inputs[i].data32[j];
            // A host working in place passes the same buffer for both, which already holds the
            // right samples.
            if (source == destination)
                continue;
            if (source != nullptr)
                std::memmove(destination, source, frames * sizeof(float));
            else
                std::memset(destination, 0, frames * sizeof(float));
        }
    }
}

void Plugin::checkLatency() {
    // The flag stops the request from being repeated in later calls while the latencies still
    // differ.
    if (latencySamples() == latency || restartRequested || host == nullptr)
        return;
    restartRequested = true;
    if (host->request_restart)
        host->request_restart(host);
}

// Walks events and frames together: applies what is due at the start of a sub-block, cuts at the
// next event that is not a note, and runs the product up to there. In a call of 256 frames,
// parameter events at 0 and 100 give the sub-blocks 0 to 100 and 100 to 256.
clap_process_status Plugin::processGlue(const clap_process* process) {
    const ScopedFlushDenormals flushDenormals;
    reportEdits(process->out_events);

    const uint32_t frames = process->frames_count;
    const clap_input_events* in = process->in_events;
    const uint32_t n = in ? in->size(in) : 0;
    const bool usable = hasUsableAudio(process, kind);

    // Reset before collectNotes fills the list and before the product can queue changes.
    noteCount = 0;
    noteRead = 0;
    audioChangeCount = 0;
    if (takesNotes())
        collectNotes(in, frames);

    if (kind == PluginKind::Instrument && usable) {
        std::memset(process->audio_outputs[0].data32[0], 0, frames * sizeof(float));
        std::memset(process->audio_outputs[0].data32[1], 0, frames * sizeof(float));
    }

    const clap_audio_buffer* sidechain = nullptr;
    // The sidechain is the second input bus. One channel is enough, as runSubBlock repeats a mono
    // one on both sides.
    if (kind != PluginKind::Instrument && hasSidechain() && process->audio_inputs_count >= 2 &&
        process->audio_inputs[1].channel_count >= 1 && process->audio_inputs[1].data32 != nullptr)
        sidechain = &process->audio_inputs[1];

    Transport transport;
    readTransport(process->transport, 0, transport);

    // Quiet only when every sub-block said so, and there was at least one.
    OutputStatus status{.quiet = usable && frames > 0,
                        .silent = {usable && frames > 0, usable && frames > 0}};
    uint32_t start = 0;
    uint32_t e = 0;
    while (start < frames) {
        uint32_t end = frames;
        for (; e < n; ++e) {
            const clap_event_header* event = in->get(in, e);
            if (event == nullptr)
                continue;
            // A later event ends the sub-block without being consumed: e stays on it, and the next
            // round starts at its time and applies it. As its time is past start, the sub-block
            // has at least one frame and the loop moves on.
            if (event->time > start && !isNoteType(event)) {
                end = std::min(event->time, frames);
                break;
            }
            if (event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_TRANSPORT)
                readTransport(reinterpret_cast<const clap_event_transport*>(event), event->time, transport);
            else
                applyParamEvent(event);
        }
        // Without usable audio the events above are still applied, so parameters follow the host
        // even then.
        if (usable)
            runSubBlock(process, transport, sidechain, start, end, status);
        start = end;
    }
    // Events timed at or past the end of the call are left over here, as are those of a call with
    // no frames, for which the loop above does not run.
    for (; e < n; ++e)
        if (const clap_event_header* event = in->get(in, e))
            applyParamEvent(event);

    // Comes after the last sub-block, when the list of the product's own changes is complete.
    reportAudioChanges(process->out_events);
    checkLatency();
    if (!usable) {
        passThrough(process);
        return CLAP_PROCESS_CONTINUE;
    }
    process->audio_outputs[0].constant_mask = silentMask(status);
    // The quiet answer allows the host to stop calling once the output is quiet.
    return status.quiet ? CLAP_PROCESS_CONTINUE_IF_NOT_QUIET : CLAP_PROCESS_CONTINUE;
}

} // namespace zel
