// The framework's state reader and parameter menu over the product's own parameter table.
#include "effect/tovrin_params.h"
#include "plugin/state_text.h"
#include "state_product.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

// Feeds one line per row, behind the header and ended by CR LF, to a fresh table, then checks the
// named parameter and that the others kept their defaults. Equal results can have different
// causes: depth=abc is no number and leaves the default 100, while depth=150 is clamped to 100.
// Stepped parameters round, so rate=2.5 gives 3 and delta=0.6 gives 1.
TEST(ProductState, ReaderEdgeCasesOverTheProductTable) {
    const struct {
        const char* line;
        uint32_t id;
        double expected;
    } cases[] = {
        {"depth=50", orv::kDepth, 50},    {"depth=abc", orv::kDepth, 100},
        {"depth=50abc", orv::kDepth, 50}, {"depth=150", orv::kDepth, 100},
        {"rate=3.6", orv::kRate, 4},      {"rate=2.5", orv::kRate, 3},
        {"speed=0", orv::kSpeed, 0.05},   {"threshold=-90", orv::kThreshold, -60},
        {"delta=0.6", orv::kDelta, 1},    {"switch=nan", orv::kSwitch, 1},
    };
    for (const auto& c : cases) {
        ParamValues values(orv::tovrinParams());
        std::vector<NumberEntry> numbers;
        ASSERT_TRUE(readStateText(std::string("zel-state 1\n") + c.line + "\r\n", values, numbers, nullptr));
        EXPECT_EQ(values.paramValue(c.id), c.expected) << c.line;
        for (const ParamDescriptor& d : orv::tovrinParams()) {
            if (d.id != c.id) {
                EXPECT_EQ(values.paramValue(d.id), d.defaultValue) << c.line << " touched " << d.key;
            }
        }
    }
}

// The whole text is compared, so a parameter that is added, moved or given another default fails
// here.
TEST(ProductState, ParamLinesInTableOrder) {
    const ParamValues values(orv::tovrinParams());
    EXPECT_EQ(writeStateText(values),
              "zel-state 1\ndepth=100\nswing=0\nsmooth=10\nrate=4\ntiming=0\nspeed=1\n"
              "pattern=0\nswitch=1\ntrigger=0\nthreshold=-24\ncomplexity=50\nmix=100\n"
              "delta=0\n");
}

// Expects the reset to be the first menu entry, labelled with the default as it is displayed, not
// as the state stores it: rate is stored as 4 and shown as 1/4.
TEST(ProductMenu, ResetEntriesShowTheDefaultsOwnText) {
    test::TestHost host;
    test::StateProduct plugin(host.get(), true, orv::tovrinParams());
    const std::pair<uint32_t, const char*> cases[] = {
        {orv::kRate, "Reset to 1/4"},        {orv::kThreshold, "Reset to -24.0 dB"},
        {orv::kDepth, "Reset to 100 %"},     {orv::kSpeed, "Reset to 1.0 Hz"},
        {orv::kSwitch, "Reset to Next Bar"}, {orv::kDelta, "Reset to Off"},
    };
    for (const auto& [id, label] : cases) {
        const auto items = plugin.paramMenu(id);
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items[0].label, label);
    }
}

} // namespace
} // namespace zel
