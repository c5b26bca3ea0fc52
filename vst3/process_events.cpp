/*
 * Translates between the host's event and parameter lists and the plug-in core during a process
 * call. Incoming notes are copied one by one into the core's own form, and outgoing parameter
 * changes are normalised and written as points. An entry that cannot be used is passed over
 * without ending the loop, so the rest still get through.
 */
#include "vst3/process_events.h"

namespace zel::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Note-ons and note-offs carry the same fields, each in its own member of the event.
template <class NoteData>
NoteEvent noteOf(const Event& event, const NoteData& data, bool on, uint32_t frames) {
    NoteEvent note;
    // The host's offset goes through noteFrame together with the block length instead of being
    // used as it comes.
    note.time = noteFrame(event.sampleOffset, frames);
    note.on = on;
    note.key = data.pitch;
    note.channel = data.channel;
    note.velocity = noteVelocity(data.velocity);
    note.noteId = data.noteId;
    return note;
}

} // namespace

void takeNotes(IEventList* events, int32_t bus, uint32_t frames, Plugin& core) {
    if (events == nullptr)
        return;
    const int32 count = events->getEventCount();
    for (int32 i = 0; i < count; ++i) {
        // A fresh event each round, so nothing of the previous one remains if getEvent fills only
        // part of it.
        Event event{};
        if (events->getEvent(i, event) != kResultOk || event.busIndex != bus)
            continue;
        if (event.type == Event::kNoteOnEvent)
            core.addNote(noteOf(event, event.noteOn, true, frames));
        else if (event.type == Event::kNoteOffEvent)
            core.addNote(noteOf(event, event.noteOff, false, frames));
    }
}

void reportChanges(std::span<const Plugin::ParamChange> changes, const ParamValues& values,
                   IParameterChanges* out) {
    if (out == nullptr)
        return;
    for (const Plugin::ParamChange& change : changes) {
        // The descriptor holds the conversion from plain to normalised value that the host's queue
        // needs; a change whose id has none is dropped.
        const ParamDescriptor* descriptor = values.find(change.id);
        if (descriptor == nullptr)
            continue;
        int32 queueIndex = 0;
        IParamValueQueue* queue = out->addParameterData(change.id, queueIndex);
        if (queue == nullptr)
            continue;
        int32 pointIndex = 0;
        queue->addPoint(static_cast<int32>(change.time), descriptor->toNormalised(change.value), pointIndex);
    }
}

} // namespace zel::vst3
