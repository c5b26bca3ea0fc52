/*
 * Plays audio in pieces cut at the note-ons, so that a note acts on its own frame and not on the
 * whole block. process walks the notes, playSegment runs the engine over the audio before each
 * one, and playNote then applies it. The other methods pass state texts and shape edits to the
 * bank and tell where the playhead is.
 */
#include "effect/tovrin.h"

#include <algorithm>
#include <atomic>

namespace orv {

namespace {
constexpr std::string_view kDescription = "Shapes this track's volume in time with the song: draw a curve or "
                                          "paint steps, and watch them over the sound.";

// Several threads may create instances at once, each installing the same layout.
std::atomic<Tovrin::Layout> installedLayout{nullptr};
} // namespace

void Tovrin::setLayout(Layout layout) {
    installedLayout.store(layout, std::memory_order_release);
}

Tovrin::Tovrin(const zel::PluginIdentity& identity) : zel::Plugin(identity, tovrinParams()) {}

Tovrin::~Tovrin() = default;

std::string_view Tovrin::description() const {
    return kDescription;
}

void Tovrin::buildView(zel::ui::View& view) {
    if (const Layout layout = installedLayout.load(std::memory_order_acquire))
        layout(*this, view);
}

void Tovrin::prepare(double sampleRate) {
    noteHold.prepare(sampleRate);
    engine.prepare(sampleRate);
}

void Tovrin::reset() {
    noteHold.reset();
    engine.reset();
}

void Tovrin::process(const zel::ProcessBlock& block) {
    zel::OutputStatus total = zel::allQuiet(block.frames > 0);
    uint32_t start = 0;
    for (size_t n = 0; n < block.noteCount; ++n) {
        const zel::NoteEvent& note = block.notes[n];
        if (!note.on)
            continue;
        // A note timed past the block counts at its end, so no segment overruns the buffers. In
        // 512 frames, note-ons at 100 and 300 give segments 0 to 100, 100 to 300 and 300 to 512.
        const uint32_t frame = std::min(note.time, block.frames);
        if (frame > start) {
            playSegment(block, start, frame, total);
            start = frame;
        }
        playNote(note, frame);
    }
    playSegment(block, start, block.frames, total);
    // Hits are timed from the start of the whole block, so the hold moves on only after the last
    // note: a hit at 100 of 512 leaves 412 frames passed.
    noteHold.endBlock(block.frames);
    if (block.status != nullptr)
        *block.status = total;
}

void Tovrin::playSegment(const zel::ProcessBlock& block, uint32_t start, uint32_t end,
                         zel::OutputStatus& total) {
    if (end <= start)
        return;
    zel::ProcessBlock piece = block;
    for (size_t c = 0; c < 2; ++c) {
        piece.input[c] = zel::channelFrom(block.input[c], start);
        piece.output[c] = zel::channelFrom(block.output[c], start);
        piece.sidechain[c] = zel::channelFrom(block.sidechain[c], start);
    }
    piece.frames = end - start;
    piece.transport = zel::transportAfter(block.transport, static_cast<double>(start), sampleRate);
    // The notes are handled by process, and the caller's status is written once from the total, so
    // the piece carries neither.
    piece.notes = nullptr;
    piece.noteCount = 0;
    piece.status = nullptr;
    engine.process(piece);
    const zel::OutputStatus& status = engine.outputStatus();
    zel::addUp(total, status);
}

void Tovrin::playNote(const zel::NoteEvent& note, uint32_t frame) {
    // The pattern first, so that with Switch on Now a note that also restarts the round starts the new one.
    if (const int pattern = patternForKey(note.key); pattern >= 0)
        setParamFromAudio(kPattern, pattern, frame);
    const bool midiTrigger = paramValue(kTrigger) == static_cast<double>(TriggerSource::Midi);
    // hit comes second because a counted hit starts a new hold, and notes under another trigger
    // source must leave the hold alone.
    if (midiTrigger && noteHold.hit(frame))
        engine.restartRound();
}

double Tovrin::shownPlayhead() {
    // The capture writes a record every millisecond of audio processed, whatever the input.
    const uint64_t records = capture.writeCount();
    if (records != lastRecordCount) {
        lastRecordCount = records;
        framesWithoutAudio = 0;
    } else if (framesWithoutAudio < kStalePlayheadFrames) {
        ++framesWithoutAudio;
    }
    // Staleness is counted in calls of this method: after kStalePlayheadFrames calls in a row
    // without a new record the result is -1.
    return framesWithoutAudio >= kStalePlayheadFrames ? -1.0 : playheadPhase();
}

void Tovrin::collectStateTexts(std::vector<zel::TextEntry>& texts) const {
    bank.collectStateTexts(texts);
}

void Tovrin::applyStateTexts(const std::vector<zel::TextEntry>& texts) {
    bank.applyStateTexts(texts);
}

void Tovrin::dice(uint32_t seed) {
    // Complexity is a percentage, so 50 reaches randomize as 0.5.
    currentShape().randomize(seed, static_cast<float>(paramValue(kComplexity) / 100.0));
    publishCurrent();
}

void Tovrin::mutate(uint32_t seed) {
    currentShape().perturb(seed);
    publishCurrent();
}

} // namespace orv
