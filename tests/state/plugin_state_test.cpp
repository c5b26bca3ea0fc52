/*
 * Checks that a plugin's whole setting survives being written as text and read back: parameters,
 * zoom, editor size, display values, text fields, preset name and the other A/B setting. Many
 * tests call stateText and loadStateText directly, while others go through the CLAP state streams
 * or preset files on disk. A recurring check loads a written state into a new instance and writes
 * it again; both texts must be identical. The fake editor and the test host record the sizes asked
 * of them. The editor's records and the editor factory are static, so the fixture clears the sizes
 * before opening an editor and removes the factory after each test.
 */
#include "clap/window_handle.h"
#include "plugin/state_text.h"
#include "state_product.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

namespace zel {
namespace {

using test::StateProduct;
using test::TestHost;
using test::TestStream;

// An editor that takes any size, never below 100 by 100 pixels.
class FakeEditor final : public Editor {
public:
    // Static because the plugin creates the editor through the factory and a test gets no pointer
    // to that instance.
    static inline std::vector<std::pair<int, int>> sizes;
    static inline double scale = 0.0;

    bool attach(uintptr_t) override { return true; }
    void show() override {}
    void hide() override {}
    // Reports 10 by 10 whatever setSize was given, so the sizes expected by the tests cannot stem
    // from here; they must come from the remembered size and the zoom.
    void pixelSize(int& w, int& h) const override {
        w = 10;
        h = 10;
    }
    void constrainSize(int& w, int& h) const override {
        w = std::max(w, 100);
        h = std::max(h, 100);
    }
    bool setSize(int w, int h) override {
        sizes.emplace_back(w, h);
        return true;
    }
    void setScale(double zoom) override { scale = zoom; }
    void tick() override {}
};

// Both arguments are dropped, so a scale seen by a test must have arrived through setScale.
std::unique_ptr<Editor> makeFakeEditor(Plugin&, double) {
    return std::make_unique<FakeEditor>();
}

const clap_plugin_state* stateExtension(const StateProduct& plugin) {
    return static_cast<const clap_plugin_state*>(
        plugin.clapPlugin()->get_extension(plugin.clapPlugin(), CLAP_EXT_STATE));
}

struct PluginStateTest : ::testing::Test {
    TestHost host;
    StateProduct plugin{host.get()};

    // Runs after a fatal assertion in the test body too, so the static factory does not leak into
    // the next test.
    void TearDown() override { Plugin::setEditorFactory(nullptr); }

    // The factory must be in place before create is called. A failing ASSERT returns from this
    // helper alone, and the calling test carries on.
    void openEditor() {
        Plugin::setEditorFactory(makeFakeEditor);
        // Cleared before create, so a size set during creation would be counted as well.
        FakeEditor::sizes.clear();
        const auto* gui = static_cast<const clap_plugin_gui*>(
            plugin.clapPlugin()->get_extension(plugin.clapPlugin(), CLAP_EXT_GUI));
        ASSERT_NE(gui, nullptr);
        ASSERT_TRUE(gui->create(plugin.clapPlugin(), kEditorWindowApi, false));
    }
};

// The header line and the five parameters at their defaults, in writing order and in real units:
// freq=1000 is what the menu shows as "1.00 kHz". State, preset and snapshot texts all begin with
// it.
constexpr std::string_view kFreshParams = "zel-state 1\n"
                                          "gain=0\n"
                                          "mix=100\n"
                                          "mode=1\n"
                                          "bypass=0\n"
                                          "freq=1000\n";

// The whole text is compared, so the order of the keys is part of the format. Display values, the
// A/B flag, the other setting and the preset name do not appear while untouched.
TEST_F(PluginStateTest, FreshInstanceWritesItsExactState) {
    EXPECT_EQ(plugin.stateText(), std::string(kFreshParams) + "ui.zoom=1\n"
                                                              "ui.width=800\n"
                                                              "ui.height=500\n"
                                                              "text.alpha=a0\n"
                                                              "text.beta=b0\n");
    StateProduct fixedSize(host.get(), false);
    // With false as its second argument the product has a fixed editor size, and both size lines
    // disappear while the zoom stays.
    EXPECT_EQ(fixedSize.stateText(), std::string(kFreshParams) + "ui.zoom=1\n"
                                                                 "text.alpha=a0\n"
                                                                 "text.beta=b0\n");
}

TEST_F(PluginStateTest, PresetAndSnapshotTextsLeaveOutTheFrameworkKeys) {
    // Name, zoom and other setting are filled in first, because leaving them out proves nothing
    // while they are unset.
    plugin.presetName = "Name";
    plugin.zoom = 2;
    plugin.copyToOther();
    EXPECT_EQ(plugin.presetText(), std::string(kFreshParams) + "text.alpha=a0\n"
                                                               "text.beta=b0\n");
    // A snapshot's text stops after the parameters; it has no text.alpha or text.beta lines.
    EXPECT_EQ(plugin.takeSnapshot().text, kFreshParams);
}

TEST_F(PluginStateTest, WritesEverySettingInItsPlace) {
    plugin.setParamValue(1, 42.5);
    plugin.setZoom(1.25);
    plugin.rememberEditorSize({900, 600});
    // Changing trails alone brings out both display lines, with glow still at 0.5. The float 0.7f
    // is widened to double before it is written, hence 0.69999998807907104.
    plugin.display.trails = 0.7f;
    plugin.alpha = "A";
    plugin.copyToOther(); // the other setting: mix 42.5, alpha "A"
    plugin.alpha = "x\\y";
    plugin.setParamValue(1, 10);
    plugin.switchAB(); // B plays the copy; A waits with mix 10
    // Named after the switch, so the name belongs to the setting now playing; the waiting one is
    // written without a preset line.
    plugin.presetName = "Pumper";
    // The waiting setting is a complete state squeezed into one line: each line end inside it
    // becomes a backslash and an n, and a backslash is doubled. The value x\y, with one backslash,
    // therefore shows two there.
    EXPECT_EQ(plugin.stateText(),
              "zel-state 1\n"
              "gain=0\n"
              "mix=42.5\n"
              "mode=1\n"
              "bypass=0\n"
              "freq=1000\n"
              "ui.zoom=1.25\n"
              "ui.width=900\n"
              "ui.height=600\n"
              "ui.glow=0.5\n"
              "ui.trails=0.69999998807907104\n"
              "zel.ab=1\n"
              "text.alpha=A\n"
              "text.beta=b0\n"
              "text.zel.preset=Pumper\n"
              "text.zel.other=zel-state 1\\ngain=0\\nmix=10\\nmode=1\\nbypass=0\\nfreq=1000\\n"
              "text.alpha=x\\\\y\\ntext.beta=b0\\n\n");
}

TEST_F(PluginStateTest, LoadingOneLineChangesOnlyThatParameter) {
    plugin.setParamValue(0, -12);
    plugin.presetName = "Kept";
    // The last line has no line end and must still be read. Keys that are absent keep their
    // current value, so gain stays at -12 and does not return to its default of 0.
    ASSERT_TRUE(plugin.loadStateText("zel-state 1\nmix=50"));
    EXPECT_EQ(plugin.paramValue(0), -12);
    EXPECT_EQ(plugin.paramValue(1), 50);
    EXPECT_EQ(plugin.paramValue(2), 1);
    EXPECT_EQ(plugin.presetName, "") << "a state without a preset name is the setting of no preset";
    // One load means one rescan of the values and one apply call.
    EXPECT_EQ(host.rescansWith(CLAP_PARAM_RESCAN_VALUES), 1);
    EXPECT_EQ(plugin.applyCalls, 1);
}

TEST_F(PluginStateTest, LoadAppliesTextsPresetNameAndUnmatchedNumbers) {
    ASSERT_TRUE(plugin.loadStateText("zel-state 1\ntext.alpha=new\ntext.zel.preset=My Pump\nmine=3\n"
                                     "ui.zoom=2\nmix=1\n"));
    EXPECT_EQ(plugin.alpha, "new");
    EXPECT_EQ(plugin.beta, "b0");
    EXPECT_EQ(plugin.presetName, "My Pump");
    // Numbers that match no parameter are passed on in file order. mix=1 matches one and is not in
    // the list; ui.zoom is, although the plugin also uses it itself.
    ASSERT_EQ(plugin.loadedNumbers.size(), 2u);
    EXPECT_EQ(plugin.loadedNumbers[0].key, "mine");
    EXPECT_EQ(plugin.loadedNumbers[1].key, "ui.zoom");
}

// Glow snaps to 0, 0.5 or 1 and trails to 0, 0.2 or 0.7. A value halfway between two steps goes to
// the lower one: glow 0.25 becomes 0 and 0.75 becomes 0.5, while 0.76 becomes 1. Values beyond the
// ends take the nearest end, and nan leaves the starting value alone.
TEST_F(PluginStateTest, DisplaySettingsSnapToTheirSteps) {
    const struct {
        const char* line;
        float glow;
        float trails;
    } cases[] = {
        {"ui.glow=0.3", 0.5f, 0.2f},   {"ui.glow=0.25", 0.0f, 0.2f},  {"ui.glow=0.75", 0.5f, 0.2f},
        {"ui.glow=0.76", 1.0f, 0.2f},  {"ui.glow=-5", 0.0f, 0.2f},    {"ui.glow=1e300", 1.0f, 0.2f},
        {"ui.trails=0.4", 0.5f, 0.2f}, {"ui.trails=0.1", 0.5f, 0.0f}, {"ui.trails=0.5", 0.5f, 0.7f},
        {"ui.trails=9", 0.5f, 0.7f},   {"ui.trails=nan", 0.5f, 0.2f},
    };
    for (const auto& c : cases) {
        // A new instance for each line, so the setting that the line does not name shows its
        // starting value, 0.5 for glow or 0.2 for trails.
        StateProduct p(host.get());
        ASSERT_TRUE(p.loadStateText(std::string("zel-state 1\n") + c.line));
        EXPECT_EQ(p.display.glow, c.glow) << c.line;
        EXPECT_EQ(p.display.trails, c.trails) << c.line;
    }
}

// Infinities count as very large or very small numbers and end at 3 or 0.5, whatever the case of
// their letters. 1e400 is too large for a double and ends at 3 like an infinity. Nan has no
// nearest limit, so the line is skipped and the zoom stays at 1.
TEST_F(PluginStateTest, ZoomIsLimitedAndNotANumberIsSkipped) {
    const std::pair<const char*, double> cases[] = {
        {"ui.zoom=7", 3.0},   {"ui.zoom=0.1", 0.5},  {"ui.zoom=1.75", 1.75}, {"ui.zoom=nan", 1.0},
        {"ui.zoom=inf", 3.0}, {"ui.zoom=-INF", 0.5}, {"ui.zoom=1e400", 3.0},
    };
    for (const auto& [line, zoom] : cases) {
        StateProduct p(host.get());
        ASSERT_TRUE(p.loadStateText(std::string("zel-state 1\n") + line));
        EXPECT_EQ(p.zoom, zoom) << line;
    }
}

TEST_F(PluginStateTest, EditorSizeIsRememberedAndRequestedAtTheZoom) {
    ASSERT_TRUE(plugin.loadStateText("zel-state 1\nui.height=700\n"));
    EXPECT_EQ(plugin.editorSize().w, 800.0f) << "the absent width comes from the current size";
    EXPECT_EQ(plugin.editorSize().h, 700.0f);
    EXPECT_TRUE(host.resizeRequests.empty()) << "no editor, no request";

    openEditor();
    // Drops whatever opening the editor asked for, so the requests checked below come from the
    // load.
    host.resizeRequests.clear();
    // The remembered size is kept without the zoom, while the host is asked for device pixels: 901
    // * 1.5 = 1351.5, rounded to 1352, and 700 * 1.5 = 1050.
    ASSERT_TRUE(plugin.loadStateText("zel-state 1\nui.zoom=1.5\nui.width=901\nui.height=-3\n"));
    EXPECT_EQ(plugin.zoom, 1.5);
    EXPECT_EQ(FakeEditor::scale, 1.5);
    EXPECT_EQ(plugin.editorSize().w, 901.0f);
    EXPECT_EQ(plugin.editorSize().h, 700.0f) << "a size not above 0 is ignored";
    ASSERT_FALSE(host.resizeRequests.empty());
    EXPECT_EQ(host.resizeRequests.back(), (std::pair<uint32_t, uint32_t>{1352, 1050})); // 1351.5 rounds up
    // Zoom and width change in the same load, yet the editor is resized once, to the final size.
    ASSERT_EQ(FakeEditor::sizes.size(), 1u);
    EXPECT_EQ(FakeEditor::sizes[0], (std::pair<int, int>{1352, 1050}));

    // A refusal holds back the editor's own resize but not the remembered size, which still
    // becomes 1000.
    host.agreeToResize = false;
    ASSERT_TRUE(plugin.loadStateText("zel-state 1\nui.width=1000\n"));
    EXPECT_EQ(FakeEditor::sizes.size(), 1u) << "the editor keeps its size when the host refuses";
    EXPECT_EQ(plugin.editorSize().w, 1000.0f);

    StateProduct fixed(host.get(), false);
    ASSERT_TRUE(fixed.loadStateText("zel-state 1\nui.width=1000\n"));
    EXPECT_EQ(fixed.editorSize().w, 800.0f) << "a fixed-size editor ignores saved sizes";
}

// A saved size is held when it is read, as a grip drag would hold it: at least the minimum (800 by 500 for
// this product) and at most 16384 device pixels a side at the zoom; a later zoom holds it again.
struct SavedSizeCase {
    const char* name;
    const char* text;
    EditorSize expected;
};

// WithParamInterface adds GetParam to the existing fixture. TestWithParam would not do, as it
// brings in a second ::testing::Test base beside the fixture's own.
class SavedSize : public PluginStateTest, public ::testing::WithParamInterface<SavedSizeCase> {};

TEST_P(SavedSize, IsHeldToTheEditorsRules) {
    const SavedSizeCase& c = GetParam();
    ASSERT_TRUE(plugin.loadStateText(c.text));
    EXPECT_EQ(plugin.editorSize().w, c.expected.w);
    EXPECT_EQ(plugin.editorSize().h, c.expected.h);
    // Saving must be a fixed point: a size already held must not move when it is held again on
    // loading. 16384 / 3 has no exact float, so this also needs enough digits in the text.
    const std::string saved = plugin.stateText();
    StateProduct reloaded(host.get());
    ASSERT_TRUE(reloaded.loadStateText(saved));
    EXPECT_EQ(reloaded.stateText(), saved) << "what is saved reads back as it is";
}

// At zoom 2 the widest size is 16384 / 2 = 8192. In the last case 8000 is fine at zoom 1, but at
// zoom 3 it would be 24000 pixels, so it is held to 16384 / 3, about 5461.3; the zoom counts even
// when its line comes after the size. The lambda turns each name into the test's suffix, so names
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, SavedSize,
    ::testing::Values(
        SavedSizeCase{"Small", "zel-state 1\nui.width=500\nui.height=300\n", {800.0f, 500.0f}},
        SavedSizeCase{"Huge", "zel-state 1\nui.width=20000\nui.height=900\n", {16384.0f, 900.0f}},
        SavedSizeCase{
            "HugeAtAZoom", "zel-state 1\nui.zoom=2\nui.width=20000\nui.height=900\n", {8192.0f, 900.0f}},
        SavedSizeCase{"ZoomAfterTheSize",
                      "zel-state 1\nui.width=8000\nui.height=900\nui.zoom=3\n",
                      {16384.0f / 3.0f, 900.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

// 9000 fits at zoom 1, but at zoom 2 it would take 18000 pixels, so the width drops to 8192. The
// height needs 1200 pixels and is left alone.
TEST_F(PluginStateTest, AZoomStepHoldsTheRememberedSize) {
    plugin.rememberEditorSize({9000.0f, 600.0f});
    plugin.setZoom(2.0);
    EXPECT_EQ(plugin.editorSize().w, 8192.0f);
    EXPECT_EQ(plugin.editorSize().h, 600.0f);
}

TEST_F(PluginStateTest, ReadsOtherSettingAndFlag) {
    plugin.alpha = "before";
    // Once unescaped, the other setting is a state of several lines. Its text lines are sorted out
    // into texts, the empty line is dropped, and a line without an equals sign stays in the
    // remaining text.
    ASSERT_TRUE(plugin.loadStateText("zel-state 1\nzel.ab=1\nmix=20\n"
                                     "text.zel.other=zel-state 1\\nmix=70\\n\\ntext.alpha=o\\\\ther\\n"
                                     "text.beta=w=x\\nstray\\n\n"));
    EXPECT_TRUE(plugin.abFlag);
    ASSERT_TRUE(plugin.other.has_value());
    EXPECT_EQ(plugin.other->text, "zel-state 1\nmix=70\nstray\n");
    ASSERT_EQ(plugin.other->texts.size(), 2u);
    EXPECT_EQ(plugin.other->texts[0].key, "alpha");
    EXPECT_EQ(*plugin.other->texts[0].value, "o\\ther");
    EXPECT_EQ(plugin.other->texts[1].key, "beta");
    // A line is split at its first equals sign, so the value may contain more of them.
    EXPECT_EQ(*plugin.other->texts[1].value, "w=x");
    EXPECT_TRUE(plugin.other->presetName.empty());

    // A switch exchanges the two settings: mix becomes 70 and the loaded 20 waits, until the
    // second switch brings it back. The flag flips each time, here from 1 to 0.
    plugin.switchAB();
    EXPECT_EQ(plugin.paramValue(1), 70);
    EXPECT_EQ(plugin.alpha, "o\\ther");
    EXPECT_FALSE(plugin.abFlag);
    plugin.switchAB();
    EXPECT_EQ(plugin.paramValue(1), 20);

    ASSERT_TRUE(plugin.loadStateText("zel-state 1\nzel.ab=0\n"));
    EXPECT_FALSE(plugin.abFlag);
    EXPECT_FALSE(plugin.other.has_value()) << "a state without an other setting drops the old one";
}

TEST_F(PluginStateTest, StateRoundTripsThroughStreamsOneBytePerCall) {
    plugin.setParamValue(4, 1234.5678);
    // Long enough that saving takes more than 10000 calls at one byte each.
    plugin.alpha = std::string(10000, 'q');
    plugin.copyToOther();
    plugin.presetName = "P";
    const std::string expected = plugin.stateText();

    TestStream stream;
    // A CLAP stream may move fewer bytes than asked for, so saving and loading have to loop and
    // continue where the last call stopped.
    stream.step = 1;
    ASSERT_TRUE(stateExtension(plugin)->save(plugin.clapPlugin(), &stream.out));
    EXPECT_EQ(stream.text, expected);
    EXPECT_EQ(stream.calls, static_cast<int>(expected.size()));

    StateProduct loaded(host.get());
    // Reset so that the reads are counted apart from the writes. Loading needs one call more than
    // there are bytes, because the end is recognised by a call that returns 0.
    stream.calls = 0;
    ASSERT_TRUE(stateExtension(loaded)->load(loaded.clapPlugin(), &stream.in));
    EXPECT_EQ(loaded.stateText(), expected);
    EXPECT_EQ(stream.calls, static_cast<int>(expected.size()) + 1) << "reads until a call returns 0";
}

TEST_F(PluginStateTest, FailingStreamsReportFalse) {
    // When writing, 0 counts as a failure just like -1; treating it as "try again" could loop
    // forever.
    for (int64_t failure : {int64_t{0}, int64_t{-1}}) {
        TestStream stream;
        stream.step = 7;
        stream.failAfter = 20;
        stream.failure = failure;
        EXPECT_FALSE(stateExtension(plugin)->save(plugin.clapPlugin(), &stream.out)) << failure;
    }

    TestStream source;
    source.text = "zel-state 1\nmix=5\ntext.alpha=changed\n";
    source.failAfter = 12;
    source.step = 3;
    // Although the source text is a valid state, a read that fails partway must apply nothing: mix
    // stays at 100 and alpha at "a0".
    ASSERT_FALSE(stateExtension(plugin)->load(plugin.clapPlugin(), &source.in));
    EXPECT_EQ(plugin.paramValue(1), 100);
    EXPECT_EQ(plugin.alpha, "a0");
    EXPECT_FALSE(stateExtension(plugin)->save(plugin.clapPlugin(), nullptr));
    EXPECT_FALSE(stateExtension(plugin)->load(plugin.clapPlugin(), nullptr));
}

TEST_F(PluginStateTest, GarbageIsRefusedAndChangesNothing) {
    // Leaves an undo step, another setting and a name behind, so that the checks at the end have
    // something to lose.
    drag(plugin, 1, {30});
    plugin.copyToOther();
    plugin.presetName = "Keep";
    const std::string before = plugin.stateText();
    const size_t steps = plugin.history.undo.size();

    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 random(5);
    // The header must be the first line and complete: a valid header on the second line does not
    // count, nor does one where a megabyte of digits stands in place of the space and version.
    std::vector<std::string> garbage{
        "",
        "zel-stat",
        "mix=5\nzel-state 1\nmix=5\n",
        std::string(1 << 20, 'x'),
        "zel-state" + std::string(1 << 20, '1'),
    };
    for (int i = 0; i < 50; ++i) {
        std::string bytes(std::uniform_int_distribution<size_t>(0, 4096)(random), '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        garbage.push_back(bytes);
    }
    // Each text is tried directly and through a stream, since both ways in must refuse it.
    for (const std::string& text : garbage) {
        ASSERT_FALSE(plugin.loadStateText(text));
        TestStream stream;
        stream.text = text;
        ASSERT_FALSE(stateExtension(plugin)->load(plugin.clapPlugin(), &stream.in));
    }
    EXPECT_EQ(plugin.stateText(), before);
    EXPECT_EQ(plugin.history.undo.size(), steps) << "a refused state keeps the undo steps";
    // Refused texts must not reach the apply call or make the host reread values. The drag and the
    // copy above do not count here either, so 0 is exact.
    EXPECT_EQ(plugin.applyCalls, 0);
    EXPECT_EQ(host.rescansWith(CLAP_PARAM_RESCAN_VALUES), 0);
}

TEST_F(PluginStateTest, LongLinesAndRandomBytesBehindTheHeaderStillRead) {
    // One mebibyte in a single line, with a parameter after it, to show that reading goes on
    // correctly behind the long value.
    const std::string longText(1 << 20, 'z');
    ASSERT_TRUE(plugin.loadStateText("zel-state 1\ntext.alpha=" + longText + "\nmix=3\n"));
    EXPECT_EQ(plugin.alpha, longText);
    EXPECT_EQ(plugin.paramValue(1), 3);

    std::mt19937 random(9);
    for (int i = 0; i < 200; ++i) {
        std::string text = "zel-state 1\n";
        for (int n = std::uniform_int_distribution<int>(0, 300)(random); n > 0; --n) {
            // Drawing from the characters of real keys makes valid lines likely, while about one
            // character in four is an arbitrary byte. The pool ends in a backslash and an n, so
            // escapes occur too. sizeof pool - 1 leaves out the terminating zero.
            const char pool[] = "mixgaf=\n\r.-e0123456789text.zel.otherui.zoomglow\\n";
            text.push_back(random() % 4 == 0 ? static_cast<char>(random())
                                             : pool[random() % (sizeof pool - 1)]);
        }
        StateProduct p(host.get());
        ASSERT_TRUE(p.loadStateText(text));
        for (const ParamDescriptor& d : test::kStateParams) {
            const double v = p.paramValue(d.id);
            // Written as two comparisons that must hold, so a nan fails as well.
            ASSERT_TRUE(v >= d.min && v <= d.max) << text;
        }
        ASSERT_TRUE(p.zoom >= kMinZoom && p.zoom <= kMaxZoom);
        // Whatever was read, the written state reads back to itself.
        const std::string written = p.stateText();
        // The first text is random and need not equal what is written from it. What the plugin
        // writes itself, however, must come back unchanged.
        StateProduct again(host.get());
        ASSERT_TRUE(again.loadStateText(written));
        ASSERT_EQ(again.stateText(), written);
    }
}

// The edits pile up on one plugin through all rounds, so later rounds save mixtures of many
// settings, including the waiting A/B one.
TEST_F(PluginStateTest, SaveLoadSaveIsByteIdenticalAfterRandomEdits) {
    std::mt19937 random(21);
    for (int round = 0; round < 100; ++round) {
        for (int edit = 0; edit < 6; ++edit) {
            switch (random() % 7) {
            case 0:
            case 1: {
                const ParamDescriptor& d = test::kStateParams[random() % std::size(test::kStateParams)];
                // The range reaches one beyond both limits, so values that have to be held are
                // tried too.
                drag(plugin, d.id, {std::uniform_real_distribution<double>(d.min - 1, d.max + 1)(random)});
                break;
            }
            case 2:
                // The value carries spaces, an equals sign and a backslash, the characters that
                // splitting and escaping could damage.
                plugin.alpha = "c " + std::to_string(random()) + " = \\ x";
                break;
            case 3:
                plugin.copyToOther();
                break;
            case 4:
                plugin.switchAB();
                break;
            case 5:
                // From 0 to 4 goes past both limits of 0.5 and 3. Glow, by contrast, is set
                // directly and gets only values that are steps, since loading would snap anything
                // else and the texts would differ.
                plugin.setZoom(std::uniform_real_distribution<double>(0, 4)(random));
                plugin.display.glow = random() % 2 ? 1.0f : 0.5f;
                break;
            default:
                plugin.presetName = random() % 2 ? "" : "Preset " + std::to_string(round);
                break;
            }
        }
        const std::string saved = plugin.stateText();
        StateProduct loaded(host.get());
        ASSERT_TRUE(loaded.loadStateText(saved));
        ASSERT_EQ(loaded.stateText(), saved);
    }
}

TEST_F(PluginStateTest, PresetNamesListBuiltInsThenLibrary) {
    const std::filesystem::path folder = test::usePresetFolder();
    // Removes what an aborted earlier run may have left, as leftover files would show up in the
    // list.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Each temporary stream closes at the end of its statement, so the file is complete before the
    // names are read.
    std::ofstream(folder / "b.txt") << "zel-state 1\n";
    std::ofstream(folder / "A.txt") << "zel-state 1\n";
    plugin.builtIns = {{"Zed", "Cat", "zel-state 1\n"}, {"Alpha", "Cat", "zel-state 1\n"}};
    // Built-ins keep the order they were given in, "Zed" before "Alpha". Library files follow
    // sorted, "A" before "b" although "b" was written first, and without their extension.
    EXPECT_EQ(plugin.presetNames(), (std::vector<std::string>{"Zed", "Alpha", "A", "b"}));
    std::filesystem::remove_all(folder);
}

TEST_F(PluginStateTest, LoadPresetPrefersTheLastBuiltInAndIsOneStep) {
    const std::filesystem::path folder = test::usePresetFolder();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Same.txt") << "zel-state 1\nmix=1\n";
    std::ofstream(folder / "User.txt") << "zel-state 1\nmix=2\ntext.beta=user\nui.zoom=2\n";
    std::ofstream(folder / "Bad.txt") << "state\nmix=3\n";
    plugin.builtIns = {{"Same", "C", "zel-state 1\nmix=10\n"},
                       {"Same", "C", "zel-state 1\nmix=20\ngain=-6\n"}};

    // Three presets are called "Same": the file with mix 1 and two built-ins with 10 and 20. The
    // last built-in wins, and its two parameters and the name make a single undo step.
    ASSERT_TRUE(plugin.loadPreset("Same"));
    EXPECT_EQ(plugin.paramValue(1), 20);
    EXPECT_EQ(plugin.paramValue(0), -6);
    EXPECT_EQ(plugin.presetName, "Same");
    EXPECT_EQ(plugin.history.undo.size(), 1u);

    plugin.display.glow = 1.0f;
    ASSERT_TRUE(plugin.loadPreset("User"));
    EXPECT_EQ(plugin.display.glow, 1.0f) << "a preset leaves what it does not name alone";
    EXPECT_EQ(plugin.paramValue(1), 2);
    EXPECT_EQ(plugin.beta, "user");
    EXPECT_EQ(plugin.zoom, 2.0) << "a preset's numbers take effect too";
    EXPECT_EQ(plugin.presetName, "User");
    EXPECT_EQ(plugin.history.undo.size(), 2u);

    // "Bad" exists but its first line is not the header; "Missing" does not exist at all. Both
    // leave name and history alone, and changeDepth at 0 shows that neither leaves a change open.
    EXPECT_FALSE(plugin.loadPreset("Bad"));
    EXPECT_FALSE(plugin.loadPreset("Missing"));
    EXPECT_EQ(plugin.presetName, "User");
    EXPECT_EQ(plugin.history.undo.size(), 2u) << "a failed load records no step";
    EXPECT_EQ(plugin.changeDepth, 0u);

    ASSERT_TRUE(plugin.loadPreset("User"));
    EXPECT_EQ(plugin.history.undo.size(), 2u) << "loading the same setting again changes nothing";

    // One undo takes back everything the preset changed here: the parameter, the text field and
    // the preset name.
    plugin.undo();
    EXPECT_EQ(plugin.paramValue(1), 20);
    EXPECT_EQ(plugin.beta, "b0");
    EXPECT_EQ(plugin.presetName, "Same");
    std::filesystem::remove_all(folder);
}

TEST_F(PluginStateTest, SavePresetStoresThePresetTextUnderTheSafeName) {
    const std::filesystem::path folder = test::usePresetFolder();
    // The folder is removed and not created again, so savePreset has to make it itself.
    std::filesystem::remove_all(folder);
    plugin.setParamValue(1, 33);
    plugin.copyToOther();
    ASSERT_TRUE(plugin.savePreset("A/B Test"));
    // The slash cannot be part of a file name and is dropped. The plugin takes over the cleaned
    // name, so that presetName matches the file.
    EXPECT_EQ(plugin.presetName, "AB Test");
    // Opened as binary so that line ends are compared exactly as they were written.
    std::ifstream file(folder / "AB Test.txt", std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, plugin.presetText());

    // Nothing usable remains of a name made of dots, so the save is refused and the previous name
    // stays.
    EXPECT_FALSE(plugin.savePreset("..."));
    EXPECT_EQ(plugin.presetName, "AB Test");
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace zel
