#include "vst3/process_events.h"

#include <algorithm>
#include <cmath>

namespace zel::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

float unitRange(float x) {
    return x > 0.0f ? std::min(x, 1.0f) : 0.0f;
}

NoteEvent noteOn(const Event& event, uint32_t frames) {
    NoteEvent note;
    note.time = noteFrame(event.sampleOffset, frames);
    note.on = true;
    note.key = event.noteOn.pitch;
    note.channel = event.noteOn.channel;
    note.velocity = unitRange(event.noteOn.velocity);
    note.noteId = event.noteOn.noteId;
    return note;
}

NoteEvent noteOff(const Event& event, uint32_t frames) {
    NoteEvent note;
    note.time = noteFrame(event.sampleOffset, frames);
    note.on = false;
    note.key = event.noteOff.pitch;
    note.channel = event.noteOff.channel;
    note.velocity = unitRange(event.noteOff.velocity);
    note.noteId = event.noteOff.noteId;
    return note;
}

} // namespace

void takeNotes(IEventList* events, int32_t bus, uint32_t frames, Plugin& core) {
    if (events == nullptr)
        return;
    const int32 count = events->getEventCount();
    for (int32 i = 0; i < count; ++i) {
        Event event{};
        if (events->getEvent(i, event) != kResultOk || event.busIndex != bus)
            continue;
        if (event.type == Event::kNoteOnEvent)
            core.addNote(noteOn(event, frames));
        else if (event.type == Event::kNoteOffEvent)
            core.addNote(noteOff(event, frames));
    }
}

void reportChanges(std::span<const Plugin::ParamChange> changes, const ParamValues& values,
                   IParameterChanges* out) {
    if (out == nullptr)
        return;
    for (const Plugin::ParamChange& change : changes) {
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
