// The effect's parameter table as the state text and the editor rely on it.
#include "effect/tovrin_params.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace {

using zel::ParamKind;

// labels is the number of choice labels, 0 for kinds that have none.
struct Row {
    std::string_view key;
    ParamKind kind;
    uint64_t labels;
};

// Indexed by parameter id. The size comes from kParamCount, so a parameter added without a row
// leaves an empty row at the end, whose key then fails to match.
constexpr std::array<Row, orv::kParamCount> kRows{{
    {"depth", ParamKind::Percent, 0},
    {"swing", ParamKind::Percent, 0},
    {"smooth", ParamKind::Percent, 0},
    {"rate", ParamKind::Choice, 8},
    {"timing", ParamKind::Choice, 4},
    {"speed", ParamKind::Hertz, 0},
    {"pattern", ParamKind::Choice, 8},
    {"switch", ParamKind::Choice, 2},
    {"trigger", ParamKind::Choice, 3},
    {"threshold", ParamKind::Decibels, 0},
    {"complexity", ParamKind::Percent, 0},
    {"mix", ParamKind::Percent, 0},
    {"delta", ParamKind::Toggle, 0},
}};

TEST(TovrinParams, TableInIdOrder) {
    const auto table = orv::tovrinParams();
    // Stops the test on a mismatch, because the loop uses the same index for kRows, which ends
    // after 13 rows.
    ASSERT_EQ(table.size(), 13u);
    for (uint32_t i = 0; i < table.size(); ++i) {
        const zel::ParamDescriptor& d = table[i];
        EXPECT_EQ(d.id, i);
        EXPECT_EQ(d.key, kRows[i].key);
        EXPECT_EQ(d.kind, kRows[i].kind) << d.key;
        EXPECT_EQ(d.labelCount, kRows[i].labels) << d.key;
        if (d.kind == ParamKind::Choice) {
            // A choice is stored as a label index from 0, so the 8 labels of rate give a maximum
            // of 7.
            EXPECT_EQ(d.max, static_cast<double>(d.labelCount - 1)) << d.key;
        }
        EXPECT_EQ(d.logarithmic, d.key == "speed") << d.key;
        EXPECT_FALSE(d.minusInfinityAtMin) << d.key;
        EXPECT_FALSE(d.hidden) << d.key;
        EXPECT_TRUE(d.help.ends_with('.')) << d.key;
        // Clamping also rounds a choice to a whole index, so a default out of range or between two
        // choices would come back changed.
        EXPECT_EQ(d.clampValue(d.defaultValue), d.defaultValue) << d.key;
    }
}

TEST(TovrinParams, TextsOfTheDefaults) {
    const auto table = orv::tovrinParams();
    EXPECT_EQ(table[orv::kRate].formatValue(table[orv::kRate].defaultValue), "1/4");
    EXPECT_EQ(table[orv::kSwitch].formatValue(table[orv::kSwitch].defaultValue), "Next Bar");
    EXPECT_EQ(table[orv::kThreshold].formatValue(table[orv::kThreshold].defaultValue), "-24.0 dB");
    EXPECT_EQ(table[orv::kSpeed].formatValue(0.05), "0.05 Hz");
    // Goes to the nearest index, 3.6 to 4, and is not cut down to 3.
    EXPECT_EQ(table[orv::kRate].clampValue(3.6), 4.0);
    EXPECT_EQ(table[orv::kRate].labels[6], "1/16");
    EXPECT_EQ(table[orv::kTrigger].labels[2], "Sidechain");
    EXPECT_EQ(table[orv::kDepth].help, "How strongly the shape acts on the volume. At 0 % the sound passes "
                                       "unchanged, around 50 % a pump stays subtle.");
}

} // namespace
