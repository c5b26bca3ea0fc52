// Hosts that do unexpected things inside the callbacks the plug-in makes: destroy or hide the editor, resize
// it, deactivate or restart the plug-in. Nothing may touch freed memory (run under AddressSanitizer) and
// nothing may loop.
#include "support/clap_test_host.h"
#include "support/test_product.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zel::test {
namespace {

// An editor whose tick runs one user action through the plug-in and then goes on using itself, as a real
// window does after a click handler returns.
class ActingEditor final : public Editor {
public:
    explicit ActingEditor(std::function<void()> action) : action(std::move(action)) {}
    bool attach(uintptr_t) override { return true; }
    void show() override { trail.push_back("show"); }
    void hide() override { trail.push_back("hide"); }
    void pixelSize(int& w, int& h) const override {
        w = width;
        h = height;
    }
    void constrainSize(int&, int&) const override {}
    bool setSize(int w, int h) override {
        width = w;
        height = h;
        trail.push_back("size");
        return true;
    }
    void setScale(double) override { trail.push_back("scale"); }
    void tick() override {
        if (action)
            action();
        // After the host has had its say: freed memory here is what the sanitizer reports.
        trail.push_back("ticked");
        ++ticks;
    }

    std::function<void()> action;
    std::vector<std::string> trail;
    int width = 400;
    int height = 300;
    int ticks = 0;
};

std::function<void(Plugin&)> gAction;

std::unique_ptr<Editor> makeActingEditor(Plugin& plugin, double) {
    Plugin* p = &plugin;
    return std::make_unique<ActingEditor>([p] {
        if (gAction)
            gAction(*p);
    });
}

// What the user does in the editor, and the host callback it leads to.
struct UserAction {
    const char* name;
    const char* callback;
    std::function<void(Plugin&)> act;
};

void knobDrag(Plugin& p) {
    p.beginChange();
    p.beginGesture(kGain);
    p.editParam(kGain, p.paramValue(kGain) == 70.0 ? 30.0 : 70.0);
    p.endGesture(kGain);
    p.closeChanges();
}

void hostMenuEntry(Plugin& p) {
    std::vector<ui::MenuItem> items = p.paramMenu(kGain);
    // The reset entry, a separator, then the host's entries.
    if (items.size() >= 3 && items[2].action)
        items[2].action();
}

const std::vector<UserAction>& userActions() {
    static const std::vector<UserAction> actions{
        {"gesture", "request_flush", knobDrag},
        {"edit", "mark_dirty", knobDrag},
        {"undo", "rescan", [](Plugin& p) { p.undo(); }},
        {"zoom", "request_resize", [](Plugin& p) { p.setZoom(2.0); }},
        {"menu", "menu_populate", [](Plugin& p) { p.paramMenu(kGain); }},
        {"menu entry", "menu_perform", hostMenuEntry},
    };
    return actions;
}

// What the host does inside the callback.
enum class HostDoes { DestroyGui, DestroyAndCreateGui, HideGui, ResizeGui, Deactivate };

struct HostileCase {
    size_t action;
    HostDoes does;
};

std::string caseName(const testing::TestParamInfo<HostileCase>& info) {
    static const char* const kDoes[] = {"Destroy", "Recreate", "Hide", "Resize", "Deactivate"};
    std::string name = std::string(kDoes[static_cast<int>(info.param.does)]) + "In_" +
                       userActions()[info.param.action].callback;
    for (char& c : name)
        if (c == ' ')
            c = '_';
    return name;
}

std::vector<HostileCase> allCases() {
    std::vector<HostileCase> cases;
    for (size_t a = 0; a < userActions().size(); ++a)
        for (HostDoes d : {HostDoes::DestroyGui, HostDoes::DestroyAndCreateGui, HostDoes::HideGui,
                           HostDoes::ResizeGui, HostDoes::Deactivate})
            cases.push_back({a, d});
    return cases;
}

class HostileHost : public testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override {
        Plugin::setEditorFactory(makeActingEditor);
        host.offerMenu = true;
        host.populate = [](const clap_context_menu_builder* builder) {
            const clap_context_menu_entry entry{"Show Automation", true, 7};
            return builder->add_item(builder, CLAP_CONTEXT_MENU_ITEM_ENTRY, &entry);
        };
        plugin = std::make_unique<TestProduct>(host.get());
        clap = plugin->clapPlugin();
        gui = static_cast<const clap_plugin_gui*>(clap->get_extension(clap, CLAP_EXT_GUI));
        timer =
            static_cast<const clap_plugin_timer_support*>(clap->get_extension(clap, CLAP_EXT_TIMER_SUPPORT));
        ASSERT_TRUE(clap->activate(clap, 48000.0, 1, 512));
        ASSERT_TRUE(gui->create(clap, CLAP_WINDOW_API_X11, false));
        const clap_window window{.api = CLAP_WINDOW_API_X11, .x11 = 1};
        ASSERT_TRUE(gui->set_parent(clap, &window));
        // Something to undo.
        knobDrag(*plugin);
    }
    void TearDown() override {
        gAction = nullptr;
        plugin.reset();
        Plugin::setEditorFactory(nullptr);
    }

    TestHost host;
    std::unique_ptr<TestProduct> plugin;
    const clap_plugin* clap = nullptr;
    const clap_plugin_gui* gui = nullptr;
    const clap_plugin_timer_support* timer = nullptr;
};

TEST_P(HostileHost, TheEditorOutlivesWhatTheHostDoesInsideItsCallback) {
    const UserAction& action = userActions()[GetParam().action];
    const HostDoes does = GetParam().does;
    bool struck = false;
    host.during = [&](std::string_view callback) {
        if (struck || callback != action.callback)
            return;
        struck = true;
        switch (does) {
        case HostDoes::DestroyGui:
            gui->destroy(clap);
            break;
        case HostDoes::DestroyAndCreateGui:
            gui->destroy(clap);
            gui->create(clap, CLAP_WINDOW_API_X11, false);
            break;
        case HostDoes::HideGui:
            gui->hide(clap);
            break;
        case HostDoes::ResizeGui:
            gui->set_size(clap, 800, 600);
            break;
        case HostDoes::Deactivate:
            clap->deactivate(clap);
            break;
        }
    };
    gAction = action.act;
    timer->on_timer(clap, TestHost::kTimerId);
    ASSERT_TRUE(struck) << action.name << " never reached " << action.callback;

    const bool editorStays = does != HostDoes::DestroyGui;
    uint32_t w = 0;
    uint32_t h = 0;
    EXPECT_EQ(gui->get_size(clap, &w, &h), editorStays);
    // The clock runs exactly while there is an editor to drive.
    EXPECT_EQ(host.registeredTimers.size() - host.unregisteredTimers.size(), editorStays ? 1u : 0u);

    // The plug-in goes on as before: a later tick, and a new editor, work.
    gAction = nullptr;
    timer->on_timer(clap, TestHost::kTimerId);
    gui->destroy(clap);
    ASSERT_TRUE(gui->create(clap, CLAP_WINDOW_API_X11, false));
    timer->on_timer(clap, TestHost::kTimerId);
    EXPECT_EQ(static_cast<ActingEditor*>(plugin->editorWindow())->ticks, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryCallback, HostileHost, testing::ValuesIn(allCases()), caseName);

// ---- Latency: a host that restarts the plug-in from inside latency changed().

TEST(HostileLatency, RestartInsideChangedActivatesOnceMoreAndReportsOnce) {
    usePrivatePresetFolder();
    TestHost host;
    TestProduct p(host.get());
    const clap_plugin* clap = p.clapPlugin();
    int depth = 0;
    int activations = 0;
    host.during = [&](std::string_view callback) {
        if (callback != "latency_changed")
            return;
        // Past a handful of nested activations the stack is what a looping host would exhaust.
        ASSERT_LT(++depth, 4);
        clap->deactivate(clap);
        ++activations;
        EXPECT_TRUE(clap->activate(clap, 48000.0, 1, 512));
        --depth;
    };
    ASSERT_TRUE(clap->activate(clap, 48000.0, 1, 512));
    EXPECT_EQ(host.latencyChanges, 1);
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(p.active);

    // Later activations with the same latency say nothing.
    clap->deactivate(clap);
    ASSERT_TRUE(clap->activate(clap, 44100.0, 1, 512));
    EXPECT_EQ(host.latencyChanges, 1);

    // A real change is reported once, at the next activation.
    p.latencyValue = 32;
    clap->deactivate(clap);
    ASSERT_TRUE(clap->activate(clap, 48000.0, 1, 512));
    EXPECT_EQ(host.latencyChanges, 2);
    EXPECT_EQ(p.face.reportedLatency(), 32);
}

// ---- Rescans: a host that rebuilds its parameters on any rescan but a values one, and sends every
// parameter's default back at the next process.

struct RebuildingHost {
    TestHost record;
    bool rebuilt = false;

    RebuildingHost() {
        record.during = [this](std::string_view callback) {
            if (callback == "rescan" && record.rescans.back() != CLAP_PARAM_RESCAN_VALUES)
                rebuilt = true;
        };
    }
};

TEST(HostileRescan, EditorEditsOfEveryKindLeaveTheHostsParametersStanding) {
    usePrivatePresetFolder();
    RebuildingHost host;
    TestProduct p(host.record.get());
    for (const ParamDescriptor& d : p.paramTable()) {
        p.beginGesture(d.id);
        p.editParam(d.id, d.max);
        p.endGesture(d.id);
    }
    p.undo();
    p.redo();
    EXPECT_FALSE(host.rebuilt);
    for (uint32_t flags : host.record.rescans)
        EXPECT_EQ(flags, uint32_t{CLAP_PARAM_RESCAN_VALUES});
}

TEST(HostileRescan, ValuesChangedInsideAGestureAreReportedWhenItEnds) {
    usePrivatePresetFolder();
    TestHost host;
    TestProduct p(host.get());
    p.beginGesture(kAmount);
    p.editParam(kAmount, 0.5);
    p.endGesture(kAmount);
    p.beginGesture(kGain);
    p.undo(); // a value changes behind the host's back while the Gain gesture is open
    EXPECT_TRUE(host.rescans.empty());
    p.endGesture(kGain);
    ASSERT_EQ(host.rescans.size(), 1u);
    EXPECT_EQ(host.rescans[0], uint32_t{CLAP_PARAM_RESCAN_VALUES});
}

} // namespace
} // namespace zel::test
