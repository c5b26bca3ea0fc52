#pragma once
#include "plugin/plugin.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <cstdint>
#include <span>

namespace zel::vst3 {

// The events of one process call that are not automation, both ways. Audio thread: nothing here allocates,
// locks or waits.

// Hands the note-ons and note-offs of the event bus `bus` to the core's notes, each at its frame of the
// call's `frames`; other events, other buses and events the list cannot give are skipped. The core sorts
// them and drops what does not fit.
void takeNotes(Steinberg::Vst::IEventList* events, int32_t bus, uint32_t frames, Plugin& core);

// The product's own parameter changes of the call, as points of the host's output queues at their frames.
// A host that gives no output queues, or refuses one, is told nothing of them.
void reportChanges(std::span<const Plugin::ParamChange> changes, const ParamValues& values,
                   Steinberg::Vst::IParameterChanges* out);

} // namespace zel::vst3
