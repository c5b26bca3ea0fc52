// Tables published on one thread while another takes them and plays them: never a torn table, never a table
// with another publication's step count, never a non-finite output. Run under ThreadSanitizer in CI.
#include "effect/engine.h"
#include "effect/tovrin_params.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace orv {
namespace {

constexpr int kPublications = 20000;

// Publication j is a steps shape of 1 + j % 64 steps, all at level (j % 64) / 64: the level tells which step
// count must come with the table.
void publishNumbered(PatternBank& bank, size_t pattern, int j) {
    zel::Shape& s = bank.shape(pattern);
    s.kind = zel::ShapeKind::Steps;
    s.stepCount = 1 + static_cast<uint64_t>(j % 64);
    s.levels.fill(static_cast<float>(j % 64) / 64.0f);
    bank.publishPattern(pattern);
}

// True when every entry equals the first and the step count belongs to that level.
bool consistent(const float* table, uint64_t stepCount) {
    for (size_t i = 1; i < zel::kTableSize; ++i)
        if (table[i] != table[0])
            return false;
    return stepCount == 1 + static_cast<uint64_t>(std::lround(table[0] * 64.0f));
}

TEST(TableHandoffTest, ReaderOnlyEverSeesWholeTablesWithTheirStepCounts) {
    auto bank = std::make_unique<PatternBank>();
    for (size_t p = 0; p < kPatternCount; ++p)
        publishNumbered(*bank, p, 0);
    bank->takeTables();

    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int j = 1; j <= kPublications; ++j)
            publishNumbered(*bank, static_cast<size_t>(j) % kPatternCount, j);
        done.store(true);
    });
    long changes = 0;
    bool allConsistent = true;
    std::vector<const float*> last(kPatternCount, nullptr);
    while (!done.load()) {
        bank->takeTables();
        for (size_t p = 0; p < kPatternCount; ++p) {
            allConsistent = allConsistent && consistent(bank->table(p), bank->stepCount(p));
            changes += bank->table(p) != last[p];
            last[p] = bank->table(p);
        }
    }
    writer.join();
    bank->takeTables();
    EXPECT_TRUE(allConsistent);
    EXPECT_GT(changes, 0);
    // The newest publication of each pattern arrives in the end.
    for (size_t p = 0; p < kPatternCount; ++p) {
        const int newest = kPublications - static_cast<int>((kPublications - p) % kPatternCount);
        EXPECT_EQ(bank->stepCount(p), 1 + static_cast<uint64_t>(newest % 64)) << p;
    }
}

TEST(TableHandoffTest, EngineKeepsPlayingFiniteWhileShapesAndPatternsChange) {
    zel::ParamValues params{tovrinParams()};
    auto bank = std::make_unique<PatternBank>();
    TriggerFollower trigger;
    auto capture = std::make_unique<DisplayCapture>();
    Engine engine(params, *bank, trigger, *capture);
    engine.prepare(48000.0);
    params.setParamValue(kSwitch, 0);
    params.setParamValue(kSwing, 60);

    std::atomic<bool> done{false};
    std::thread editor([&] {
        for (int j = 0; j < kPublications / 4; ++j) {
            const auto pattern = static_cast<size_t>(j) % kPatternCount;
            bank->shape(pattern).randomize(static_cast<uint32_t>(j), static_cast<float>(j % 11) / 10.0f);
            bank->publishPattern(pattern);
            params.setParamValue(kPattern, static_cast<double>(j % 8));
            params.setParamValue(kTrigger, static_cast<double>(j % 3));
        }
        done.store(true);
    });
    std::vector<float> in(256, 0.5f), left(256), right(256);
    zel::ProcessBlock b;
    b.input[0] = b.input[1] = b.sidechain[0] = b.sidechain[1] = in.data();
    b.output[0] = left.data();
    b.output[1] = right.data();
    b.frames = 256;
    b.transport.playing = true;
    bool bounded = true;
    while (!done.load()) {
        engine.process(b);
        b.transport.songBeats += 256.0 / 24000.0;
        for (size_t i = 0; i < 256; ++i)
            bounded = bounded && std::isfinite(left[i]) && std::fabs(left[i]) <= 0.5f && right[i] == left[i];
    }
    editor.join();
    EXPECT_TRUE(bounded);
}

} // namespace
} // namespace orv
