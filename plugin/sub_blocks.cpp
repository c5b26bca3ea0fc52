// A host call's audio cut into sub-blocks for the product, whatever the format. Runs on the audio thread:
// no allocation, no locks, no waiting.
#include "plugin/plugin.h"

#include <algorithm>

namespace zel {

void Plugin::clearNotes() {
    noteCount = 0;
    noteRead = 0;
    audioChangeCount = 0;
}

void Plugin::setParamFromAudio(uint32_t id, double value, uint32_t frame) {
    const double before = values.paramValue(id);
    if (!values.setParamValue(id, value) || values.paramValue(id) == before)
        return;
    // A full list keeps the latest value in its last entry, so the host still ends on what is stored.
    const size_t slot = std::min(audioChangeCount, kMaxAudioChanges - 1);
    audioChanges[slot] = {subBlockStart + frame, id, values.paramValue(id)};
    audioChangeCount = slot + 1;
}

void Plugin::addNote(const NoteEvent& note) {
    if (noteCount >= kMaxNotes) {
        ++noteOverflow;
        return;
    }
    const auto first = notes.begin();
    const auto last = first + static_cast<std::ptrdiff_t>(noteCount);
    // After every note of an equal time, so simultaneous notes keep the host's order.
    const auto at = std::upper_bound(first, last, note.time,
                                     [](uint32_t time, const NoteEvent& other) { return time < other.time; });
    std::move_backward(at, last, last + 1);
    *at = note;
    ++noteCount;
}

OutputStatus Plugin::runSubBlock(const HostAudio& audio, const Transport& transport, uint32_t transportFrame,
                                 uint32_t start, uint32_t end) {
    ProcessBlock block;
    for (int c = 0; c < 2; ++c) {
        block.input[c] = channelFrom(audio.input[c], start);
        block.output[c] = channelFrom(audio.output[c], start);
        block.sidechain[c] = channelFrom(audio.sidechain[c], start);
    }
    block.frames = end - start;
    block.transport = transportAfter(
        transport, static_cast<double>(start) - static_cast<double>(transportFrame), sampleRate);

    uint64_t last = noteRead;
    while (last < noteCount && notes[last].time < end) {
        NoteEvent& note = notes[last];
        note.time = note.time > start ? note.time - start : 0;
        ++last;
    }
    block.notes = notes.data() + noteRead;
    block.noteCount = static_cast<size_t>(last - noteRead);
    noteRead = last;

    OutputStatus status;
    block.status = &status;
    subBlockStart = start;
    process(block);
    return status;
}

} // namespace zel
