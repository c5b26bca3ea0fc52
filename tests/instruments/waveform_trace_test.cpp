/*
 * Checks the trace that turns level records with a phase into a picture of 1024 columns, from the
 * ring it reads to the shapes it draws. The first tests drive takeNewRecords with a scripted ring,
 * which replays a writer overtaking the reader without any threads. The fixture tests write
 * records into a real DisplayCapture; the picture takes them in at the next update, after which
 * columns, lock and playhead are compared. The drawing tests add a canvas that records calls. A
 * silent column equals a blank one, so records meant to show up carry non-zero levels.
 */
#include "support/test_theme.h"
#include "ui/recording_canvas.h"
#include "ui/theme.h"
#include "ui/waveform_trace.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace zel::ui {
namespace {

using test::kTestTheme;

// A ring whose writer runs ahead while the reader copies: after `jumpAfterCopies` copies the count reads
// `jumpedCount`. Each record carries its own number as min.
struct ScriptedCapture {
    // The count jumps once, as soon as enough copies were made. The default limit is the largest
    // uint64_t, which no test reaches, so without a script the count stands still.
    uint64_t writeCount() const { return copies >= jumpAfterCopies ? jumpedCount : count; }
    orv::CaptureRecord at(uint64_t n) const {
        ++copies;
        // A float holds whole numbers exactly up to 16777216, so the record number survives the
        // trip through min for the counts used here.
        return {static_cast<float>(n), 0.0f, 0.0};
    }

    uint64_t count = 0;
    uint64_t jumpAfterCopies = ~uint64_t{0};
    uint64_t jumpedCount = 0;
    mutable uint64_t copies = 0;
};

// Returns the numbers of the records handed to the callback, in the order they arrive. The end of
// the range is passed as capture.count and not as writeCount(), so a scripted jump can only be
// noticed by takeNewRecords itself when it asks for the count again.
std::vector<uint64_t> taken(const ScriptedCapture& capture, uint64_t readCount) {
    std::vector<uint64_t> numbers;
    takeNewRecords(capture, readCount, capture.count,
                   [&](const orv::CaptureRecord& r) { numbers.push_back(static_cast<uint64_t>(r.min)); });
    return numbers;
}

TEST(TakeNewRecordsTest, TakesWhatWasNotReadYet) {
    ScriptedCapture capture;
    capture.count = 5;
    // The read count is also the number of the first unread record: 3 leaves 3 and 4 of five, and
    // 5 leaves nothing.
    EXPECT_EQ(taken(capture, 0), (std::vector<uint64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(taken(capture, 3), (std::vector<uint64_t>{3, 4}));
    EXPECT_TRUE(taken(capture, 5).empty());
}

TEST(TakeNewRecordsTest, OnlyTheNewest8191AreStillThere) {
    ScriptedCapture capture;
    capture.count = 20000;
    const auto numbers = taken(capture, 0);
    ASSERT_EQ(numbers.size(), 8191u);
    // 20000 - 8191 = 11809. A reader that stands at 19000 is still within reach and gets all of
    // its 1000 records.
    EXPECT_EQ(numbers.front(), 11809u);
    EXPECT_EQ(numbers.back(), 19999u);
    EXPECT_EQ(taken(capture, 19000).size(), 1000u);
    // The edge of the reach: with exactly 8191 records written, none is lost and record 0 still
    // arrives.
    capture.count = 8191;
    EXPECT_EQ(taken(capture, 0).front(), 0u);
}

// The writer gets three records further while the first one is copied: the three oldest slots may hold
// new data by then, so those copies are thrown away and the rest kept.
TEST(TakeNewRecordsTest, CopiesTheWriterMayHaveReachedAreSkipped) {
    ScriptedCapture capture;
    capture.count = 10000;
    // With one copy made the count already reads 10003, so the oldest record to trust moves from
    // 10000 - 8191 = 1809 to 10003 - 8191 = 1812.
    capture.jumpAfterCopies = 1;
    capture.jumpedCount = 10003;
    const auto numbers = taken(capture, 0);
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.front(), 1812u) << "1809, 1810 and 1811 were skipped";
    EXPECT_EQ(numbers.back(), 9999u) << "the range ends where the first count said";
    EXPECT_EQ(numbers.size(), 10000u - 1812u);
}

class WaveformTraceTest : public ::testing::Test {
protected:
    WaveformTraceTest() { capture->prepare(2000.0); } // two frames per record: the low one, then the high one

    // Writes one record: the two frames go to both channels alike, the low level first. A phase of
    // exactly -1.0 stands for no phase and clears the last argument; any other value, other
    // negative ones included, is passed on as a phase.
    void write(float min, float max, double phase) {
        const float levels[2] = {min, max};
        capture->record(levels, levels, 2, phase, 0.0, phase != -1.0);
    }
    void writeAndUpdate(float min, float max, double phase) {
        write(min, max, phase);
        trace.update(0.016);
    }
    TraceColumn column(std::size_t c) const { return trace.picture()[c]; }
    // Both levels are compared, and the column number is printed because many callers loop over
    // columns.
    void expectColumn(std::size_t c, float min, float max) const {
        EXPECT_FLOAT_EQ(column(c).min, min) << "column " << c;
        EXPECT_FLOAT_EQ(column(c).max, max) << "column " << c;
    }
    void expectBlank(std::size_t c) const { expectColumn(c, 0.0f, 0.0f); }

    // Declared before the trace because members are built in this order and the trace's
    // initialiser dereferences this pointer. The trace is also destroyed first, while the ring it
    // refers to still exists.
    std::unique_ptr<orv::DisplayCapture> capture = std::make_unique<orv::DisplayCapture>();
    double rounds = 1.0;
    // The callback reads `rounds` through this, so a test can change the rounds shown between two
    // updates.
    WaveformTrace trace{*capture, [this] { return rounds; }};
};

TEST_F(WaveformTraceTest, StartsEmptyAndInactive) {
    EXPECT_TRUE(trace.isEmpty());
    EXPECT_FALSE(trace.active());
    // One past the last column, 1024, says that no record has been placed yet.
    EXPECT_EQ(trace.newestColumn(), kTraceColumns);
    trace.update(0.016);
    EXPECT_TRUE(trace.isEmpty());
    EXPECT_FALSE(trace.isLocked());
}

TEST_F(WaveformTraceTest, FirstRecordFillsOneColumnAndLocksThePlayhead) {
    writeAndUpdate(-0.5f, 0.3f, 0.5);
    EXPECT_TRUE(trace.isLocked());
    EXPECT_DOUBLE_EQ(trace.playheadPosition(), 0.5);
    EXPECT_EQ(trace.newestColumn(), 512u);
    expectColumn(512, -0.5f, 0.3f);
    expectBlank(511);
    // Only the record's own column is filled, as there is no earlier position to fill from.
    expectBlank(513);
    EXPECT_FALSE(trace.isEmpty());
    EXPECT_EQ(trace.recordsRead(), 1u);
}

TEST_F(WaveformTraceTest, RecordsInTheSameColumnWidenIt) {
    writeAndUpdate(-0.5f, 0.3f, 0.5);
    writeAndUpdate(-0.2f, 0.9f, 0.5009); // column 512.9: still 512
    expectColumn(512, -0.5f, 0.9f);
    // 0.5001 * 1024 = 512.1. The phase went back, but within the same column, so the levels are
    // still merged: min falls to -0.7 and max stays 0.9.
    writeAndUpdate(-0.7f, 0.1f, 0.5001);
    expectColumn(512, -0.7f, 0.9f);
}

TEST_F(WaveformTraceTest, StepsForwardFillTheGapBehindThePlayhead) {
    writeAndUpdate(-0.5f, 0.3f, 0.5);
    writeAndUpdate(-0.1f, 0.2f, 0.51); // column 522: ten columns
    // The fill starts after the column of the previous record, which keeps its own levels.
    expectColumn(512, -0.5f, 0.3f);
    for (std::size_t c = 513; c <= 522; ++c) {
        expectColumn(c, -0.1f, 0.2f);
    }
    expectBlank(523);
    EXPECT_EQ(trace.newestColumn(), 522u);
}

TEST_F(WaveformTraceTest, ANewPassWrapsTheFillAndOverwritesTheOldPass) {
    writeAndUpdate(-0.9f, 0.9f, 0.9); // column 921
    for (std::size_t c = 0; c < kTraceColumns; ++c) {
        // Compares two truths, so it fails both when column 921 lacks the level and when another
        // column has it. The first record must not fill back to column 0.
        EXPECT_EQ(column(c).max == 0.9f, c == 921) << c;
    }
    writeAndUpdate(-0.5f, 0.5f, 0.99);   // column 1013: 92 columns
    writeAndUpdate(-0.25f, 0.25f, 1.01); // the next round, column 10: 21 columns back to 1014
    for (std::size_t c = 0; c <= 10; ++c) {
        expectColumn(c, -0.25f, 0.25f);
    }
    for (std::size_t c = 1014; c < kTraceColumns; ++c) {
        expectColumn(c, -0.25f, 0.25f);
    }
    expectColumn(1013, -0.5f, 0.5f);
    // Columns ahead of the playhead keep what the old pass left. Here that is blank, since the
    // first pass began at 921.
    expectBlank(11);
    // Taking the whole round off 1.01 leaves a rounding error, hence the tolerance.
    EXPECT_NEAR(trace.playheadPosition(), 0.01, 1e-12);
}

TEST_F(WaveformTraceTest, ASmallStepBackWritesOneColumn) {
    // The extra half puts the phase in the middle of its column, so rounding cannot move it to a
    // neighbour.
    writeAndUpdate(-0.5f, 0.5f, 600.5 / 1024.0);
    writeAndUpdate(-0.25f, 0.25f, 590.5 / 1024.0); // not before half of 600: no wrap
    expectColumn(590, -0.25f, 0.25f);
    expectBlank(589);
    expectBlank(591);
    expectBlank(0);
    expectColumn(600, -0.5f, 0.5f);
    // A big step back is a new pass: from 590 to 100 fills 100 back to 0 and 1023 back to 591.
    writeAndUpdate(-0.125f, 0.125f, 100.5 / 1024.0);
    // 100 lies before half of 590, which is 295, so this counts as a wrap. The fill stops short of
    // 590, the column of the previous record, and runs over 600 from the pass before.
    expectColumn(0, -0.125f, 0.125f);
    expectColumn(591, -0.125f, 0.125f);
    expectColumn(590, -0.25f, 0.25f);
    expectColumn(600, -0.125f, 0.125f);
}

TEST_F(WaveformTraceTest, PhasesArePlacedByTheirFractionAndTheRoundsShown) {
    struct Case {
        double rounds;
        double phase;
        std::size_t column;
    };
    const Case cases[] = {
        {1.0, -0.25, 768}, // began in the previous call: negative, still placed
        {1.0, 1.25, 256},  // not wrapped by the writer
        {1.0, 0.9999999, 1023}, {2.0, 0.5, 256}, {2.0, 3.0, 512}, {0.5, 0.3, 614},
    };
    // The column is the fraction of phase / rounds times 1024: 3.0 over 2 rounds is 1.5, fraction
    // 0.5, column 512; 0.3 over 0.5 rounds is 0.6, column 614. Each case gets its own ring and
    // trace, so that no earlier record causes a fill or a wrap.
    for (const Case& c : cases) {
        orv::DisplayCapture ring;
        ring.prepare(2000.0);
        WaveformTrace fresh(ring, [&] { return c.rounds; });
        const float levels[2] = {-0.5f, 0.5f};
        ring.record(levels, levels, 2, c.phase, 0.0, true);
        fresh.update(0.016);
        EXPECT_EQ(fresh.newestColumn(), c.column) << c.rounds << " " << c.phase;
        EXPECT_FLOAT_EQ(fresh.picture()[c.column].max, 0.5f);
        EXPECT_TRUE(fresh.isLocked());
    }
}

TEST_F(WaveformTraceTest, RecordsWithoutPhaseUnlockAndAreDropped) {
    writeAndUpdate(-0.5f, 0.5f, 0.25);
    writeAndUpdate(-0.9f, 0.9f, -1.0);
    EXPECT_FALSE(trace.isLocked());
    // The dropped record was louder, so levels of 0.9 here would show that it had been merged in
    // after all.
    expectColumn(256, -0.5f, 0.5f);
    EXPECT_EQ(trace.newestColumn(), 256u);
    EXPECT_FALSE(trace.isEmpty()) << "the picture stays when the shape stops";
    EXPECT_TRUE(trace.active());
}

TEST_F(WaveformTraceTest, NoRoundsShownPlacesNothing) {
    rounds = 0.0;
    writeAndUpdate(-0.5f, 0.5f, 0.25);
    EXPECT_TRUE(trace.isEmpty());
    EXPECT_FALSE(trace.isLocked());
}

TEST_F(WaveformTraceTest, ChangingTheRoundsShownClearsThePicture) {
    writeAndUpdate(-0.5f, 0.5f, 0.25);
    rounds = 2.0;
    // No record was written since the change: the update alone has to notice the new rounds and
    // clear. Afterwards 0.25 / 2 * 1024 gives column 128.
    trace.update(0.016);
    EXPECT_TRUE(trace.isEmpty());
    EXPECT_EQ(trace.newestColumn(), kTraceColumns);
    writeAndUpdate(-0.5f, 0.5f, 0.25);
    EXPECT_EQ(trace.newestColumn(), 128u);
}

TEST_F(WaveformTraceTest, EachUpdateReadsOnlyTheNewRecords) {
    write(-0.5f, 0.5f, 0.25);
    write(-0.5f, 0.5f, 0.5);
    trace.update(0.016);
    EXPECT_EQ(trace.recordsRead(), 2u);
    // Both waiting records are placed in the order written, so the later one decides the newest
    // column. Column 600 below lies in the fill from 513 to 768.
    EXPECT_EQ(trace.newestColumn(), 512u);
    write(-0.125f, 0.125f, 0.75);
    trace.update(0.016);
    EXPECT_EQ(trace.recordsRead(), 3u);
    expectColumn(256, -0.5f, 0.5f);
    expectColumn(600, -0.125f, 0.125f);
}

TEST_F(WaveformTraceTest, AFallenBehindTraceReadsTheNewest8191) {
    // 10000 records over one second-long round: the oldest 1809 are gone, so the first columns stay blank.
    for (int i = 0; i < 10000; ++i) {
        write(-0.5f, 0.5f, static_cast<double>(i) / 10000.0);
    }
    trace.update(0.016);
    // The count moves on to the writer's, lost records included, so that the next update does not
    // ask for them again.
    EXPECT_EQ(trace.recordsRead(), 10000u);
    expectBlank(184);
    expectColumn(185, -0.5f, 0.5f); // record 1809, the oldest still there: 185.2
    expectColumn(186, -0.5f, 0.5f);
    expectColumn(1023, -0.5f, 0.5f);
}

TEST_F(WaveformTraceTest, ActiveWhileThereIsAPictureOrTheNewestRecordIsNotSilent) {
    EXPECT_FALSE(trace.active());
    // The checks before the update show that active() looks at the newest record in the ring as
    // well as at the picture, so a sleeping trace can notice new sound.
    write(0.0f, 0.0f, -1.0);
    EXPECT_FALSE(trace.active());
    write(0.0f, 0.0f, 0.3);
    EXPECT_TRUE(trace.active()) << "a phase without sound";
    write(0.0f, 0.1f, -1.0);
    EXPECT_TRUE(trace.active()) << "sound without a phase";
    write(0.0f, 0.0f, -1.0);
    trace.update(0.016);
    EXPECT_TRUE(trace.isEmpty()) << "the record at 0.3 was silent";
    EXPECT_FALSE(trace.active());
}

TEST_F(WaveformTraceTest, PixelColumnsTakeExtremesOrRepeatColumns) {
    // Column c gets the levels -c/1024 and c/1024, so the extremes of a pixel column tell which is
    // the last column it covers.
    for (std::size_t c = 0; c < kTraceColumns; ++c) {
        const float level = static_cast<float>(c) / 1024.0f;
        writeAndUpdate(-level, level, (static_cast<double>(c) + 0.5) / 1024.0);
    }
    // A 99 px stage: 100 pixel columns, the first showing columns 0 to 9.
    EXPECT_FLOAT_EQ(trace.pixelColumn(0, 100).min, -9.0f / 1024.0f);
    EXPECT_FLOAT_EQ(trace.pixelColumn(0, 100).max, 9.0f / 1024.0f);
    EXPECT_FLOAT_EQ(trace.pixelColumn(1, 100).min, -19.0f / 1024.0f); // 10 .. 19
    // 1024 columns over 100 pixel columns make 10.24 each; the last pixel column reaches up to
    // column 1023.
    EXPECT_FLOAT_EQ(trace.pixelColumn(99, 100).max, 1023.0f / 1024.0f) << "the last column is shown too";
    // A 2048 px stage: 2049 pixel columns, each column shown twice or so.
    EXPECT_FLOAT_EQ(trace.pixelColumn(1, 2049).max, 0.0f);
    EXPECT_FLOAT_EQ(trace.pixelColumn(3, 2049).max, 1.0f / 1024.0f);
    // 2048 * 1024 / 2049 is 1023.5, which still falls in column 1023 and not past the end.
    EXPECT_FLOAT_EQ(trace.pixelColumn(2048, 2049).max, 1023.0f / 1024.0f);
}

class WaveformDrawTest : public WaveformTraceTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(canvas.ready());
        setCurrentTheme(&kTestTheme);
    }
    // The current theme is shared by the whole program, so it is put back to null and does not
    // leak into the next test.
    void TearDown() override { setCurrentTheme(nullptr); }
    void drawTrace(Rect area, float glow) {
        canvas.beginFrame(400.0f, 200.0f);
        trace.draw(canvas.context(), area, glow);
        canvas.endFrame();
    }
    void drawTrail(Rect area) {
        canvas.beginFrame(400.0f, 200.0f);
        trace.drawTrail(canvas.context(), area, 0.5f);
        canvas.endFrame();
    }
    // Finds fills by theme colour and by the given alpha, which tells the band at 0.28 from the
    // opaque playhead marker in the same colour. The pointers lead into canvas.calls, so use them
    // before drawing again.
    std::vector<const DrawCall*> fills(uint32_t rgb, float alpha) const {
        const NVGcolor colour = themeColour(rgb);
        std::vector<const DrawCall*> found;
        for (const DrawCall& call : canvas.calls) {
            if (call.kind == DrawCall::Fill && std::fabs(call.colour.r - colour.r) < 1e-4f &&
                std::fabs(call.colour.g - colour.g) < 1e-4f && std::fabs(call.colour.a - alpha) < 1e-4f) {
                found.push_back(&call);
            }
        }
        return found;
    }

    RecordingCanvas canvas;
};

TEST_F(WaveformDrawTest, EmptyDrawsNothing) {
    drawTrace({0, 0, 99, 40}, 0.5f);
    EXPECT_TRUE(canvas.calls.empty());
}

TEST_F(WaveformDrawTest, UnlockedBandIsAllAccentBetweenTheClampedLevels) {
    for (std::size_t c = 0; c < kTraceColumns; ++c) {
        writeAndUpdate(-0.5f, c == 700 ? 3.0f : 0.5f, (static_cast<double>(c) + 0.5) / 1024.0);
    }
    // A record without a phase unlocks the trace and leaves the picture as it is, so the whole
    // band is drawn in one colour.
    writeAndUpdate(0.0f, 0.0f, -1.0);
    drawTrace({10.0f, 20.0f, 99.0f, 40.0f}, 0.5f);
    const auto accent = fills(kTestTheme.accent, 0.28f);
    ASSERT_EQ(accent.size(), 1u);
    EXPECT_TRUE(fills(kTestTheme.highlight, 0.28f).empty());
    // Levels of +-0.5 lie a quarter of the height from the middle; the level 3 is clamped to the top.
    EXPECT_FLOAT_EQ(accent[0]->bounds[0], 10.0f);
    EXPECT_FLOAT_EQ(accent[0]->bounds[1], 20.0f);
    EXPECT_FLOAT_EQ(accent[0]->bounds[2], 10.0f + 99.0f);
    // The middle of the area is y = 40 and half its height is 20, so the level -0.5 lies at 40 +
    // 10 = 50.
    EXPECT_FLOAT_EQ(accent[0]->bounds[3], 50.0f);
    // One rectangle per pixel column: the first spans x 10 to 11 between the levels.
    ASSERT_EQ(accent[0]->points.size(), 4u);
    for (const NVGvertex& corner : accent[0]->points) {
        EXPECT_TRUE(corner.x == 10.0f || corner.x == 11.0f) << corner.x;
        EXPECT_TRUE(corner.y == 30.0f || corner.y == 50.0f) << corner.y;
    }
    const auto outline = std::find_if(canvas.calls.begin(), canvas.calls.end(),
                                      [](const DrawCall& call) { return call.kind == DrawCall::Stroke; });
    ASSERT_NE(outline, canvas.calls.end());
    EXPECT_LE(outline->bounds[0], 10.0f) << "the outline spans the band";
    EXPECT_GE(outline->bounds[2], 10.0f + 99.0f);
}

TEST_F(WaveformDrawTest, LockedBandIsLighterBehindThePlayhead) {
    writeAndUpdate(-0.5f, 0.5f, 0.25);
    drawTrace({0.0f, 0.0f, 200.0f, 40.0f}, 1.0f);
    // The playhead splits the band in two fills, where the unlocked band was a single one.
    EXPECT_EQ(fills(kTestTheme.highlight, 0.28f).size(), 1u);
    EXPECT_EQ(fills(kTestTheme.accent, 0.28f).size(), 1u);
    // The playhead marker: a triangle from (46.5, 0) to (53.5, 0) down to (50, 5.25).
    const auto marker = fills(kTestTheme.highlight, 1.0f);
    ASSERT_EQ(marker.size(), 1u);
    // The playhead at 0.25 of 200 px is x = 50, and the marker reaches 3.5 px to each side.
    EXPECT_FLOAT_EQ(marker[0]->bounds[0], 46.5f);
    EXPECT_FLOAT_EQ(marker[0]->bounds[2], 53.5f);
    EXPECT_FLOAT_EQ(marker[0]->bounds[3], 5.25f);
}

TEST_F(WaveformDrawTest, TrailIsTheBandSweptSinceTheLastFrame) {
    const Rect area{0.0f, 0.0f, 200.0f, 40.0f};
    writeAndUpdate(-0.5f, 0.5f, 0.25);
    drawTrail(area);
    EXPECT_TRUE(canvas.calls.empty()) << "nothing swept yet";
    writeAndUpdate(-0.5f, 0.5f, 0.5);
    drawTrail(area);
    auto swept = fills(kTestTheme.accent, 0.16f);
    ASSERT_EQ(swept.size(), 1u);
    // Phase 0.25 at the last drawn frame is x = 50 and 0.5 is x = 100. The bottom, 40, is that of
    // the area and not the 30 where the level -0.5 lies.
    EXPECT_FLOAT_EQ(swept[0]->bounds[0], 50.0f);
    EXPECT_FLOAT_EQ(swept[0]->bounds[2], 100.0f);
    EXPECT_FLOAT_EQ(swept[0]->bounds[3], 40.0f);
    writeAndUpdate(-0.5f, 0.5f, 1.1); // wrapped: starts afresh
    drawTrail(area);
    EXPECT_TRUE(canvas.calls.empty());
    writeAndUpdate(-0.5f, 0.5f, 1.2);
    writeAndUpdate(0.0f, 0.0f, -1.0); // stopped: the next sweep starts afresh too
    drawTrail(area);
    EXPECT_TRUE(canvas.calls.empty());
    // Locked again, but the frame drawn while unlocked dropped the old position, so there is
    // nothing to sweep from.
    writeAndUpdate(-0.5f, 0.5f, 0.3);
    drawTrail(area);
    EXPECT_TRUE(canvas.calls.empty());
}

} // namespace
} // namespace zel::ui
