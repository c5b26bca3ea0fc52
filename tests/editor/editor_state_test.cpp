// A state loaded while the editor is open, through the built module: the editor's settings it carries take
// effect once, however often the text repeats them.
#include "editor/editor_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace zel::test {
namespace {

TEST_F(EditorTest, StateRepeatingTheZoomResizesTheEditorOnceForTheLastValue) {
    openAtZoom(1.0);
    std::string state = host().saveState();
    constexpr int kRepeats = 100000;
    for (int i = 0; i < kRepeats; ++i)
        state += i % 2 == 0 ? "ui.zoom=2\n" : "ui.zoom=0.75\n";
    state += "ui.zoom=1.5\n";
    host().hostRecord.resizeRequests.clear();

    ASSERT_TRUE(host().loadState(state));
    // The zoom and the saved size may each ask once; the two ask for the same size.
    const auto& requests = host().hostRecord.resizeRequests;
    ASSERT_FALSE(requests.empty());
    EXPECT_LE(requests.size(), 2u);
    for (const auto& request : requests)
        EXPECT_EQ(request, (std::pair<uint32_t, uint32_t>{1680, 960}));
    host().tick(2);
    EXPECT_EQ(host().size(), (std::pair<uint32_t, uint32_t>{1680, 960}));
}

} // namespace
} // namespace zel::test
