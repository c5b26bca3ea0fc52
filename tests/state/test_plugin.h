/*
 * Pairs a minimal plugin with a host record that notes what the plugin base asks of it. The plugin
 * receives the host through a helper that first points the preset folder at a temporary place.
 * Requests from the base arrive through C callbacks, which find their host object through
 * host_data and add to its counters and lists. Tests set the host's flags, edit by simulated
 * drags, and read the counters, the plugin's public fields or the events that a flush returns.
 */
#pragma once
// A small product on the plug-in base and a host that records what the base asks of it.
#include "plugin/plugin.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace zel::test {

inline constexpr std::string_view kModeLabels[] = {"Slow", "Fast", "Wild"};

// Ids run from 0 in row order. For mode, the range 0 to 2 must match the three labels, because the
// value picks the label.
inline const ParamDescriptor kTestParams[] = {
    {.id = 0,
     .key = "gain",
     .name = "Gain",
     .kind = ParamKind::Decibels,
     .min = -60,
     .max = 12,
     .defaultValue = 0,
     .minusInfinityAtMin = true},
    {.id = 1,
     .key = "mix",
     .name = "Mix",
     .kind = ParamKind::Percent,
     .min = 0,
     .max = 100,
     .defaultValue = 100},
    {.id = 2,
     .key = "mode",
     .name = "Mode",
     .kind = ParamKind::Choice,
     .min = 0,
     .max = 2,
     .defaultValue = 1,
     .labels = kModeLabels,
     .labelCount = 3},
    {.id = 3,
     .key = "bypass",
     .name = "Bypass",
     .kind = ParamKind::Toggle,
     .min = 0,
     .max = 1,
     .defaultValue = 0},
    {.id = 4,
     .key = "freq",
     .name = "Freq",
     .kind = ParamKind::Hertz,
     .min = 20,
     .max = 20000,
     .defaultValue = 1000,
     .logarithmic = true},
};

// Static storage matters here: the plugin passes the address of this record to its base. The id is
// also the name of the preset subfolder.
inline const clap_plugin_descriptor kTestDescriptor{.clap_version = CLAP_VERSION_INIT,
                                                    .id = "test.state.plugin",
                                                    .name = "State Test",
                                                    .vendor = "Vemko",
                                                    .url = "",
                                                    .manual_url = "",
                                                    .support_url = "",
                                                    .version = "1.0.0",
                                                    .description = "",
                                                    .features = nullptr};

// Presets go to a folder of the test's own.
inline std::filesystem::path usePresetFolder() {
    // Runs once per process. The process id keeps test binaries that run at the same time apart,
    // and the last argument of setenv replaces a value already set in the environment.
    static const std::filesystem::path folder = [] {
        std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("zel-state-test-" + std::to_string(::getpid()));
        ::setenv("ZEL_PRESETS", p.c_str(), 1);
        return p;
    }();
    // Registered once, and after the folder path was built, so at exit the handler runs before
    // that path is destroyed. The error code form of remove_all reports a failure without
    // throwing, which would end the process from an exit handler.
    static const bool cleanup = std::atexit([] {
                                    std::error_code ignored;
                                    std::filesystem::remove_all(folder, ignored);
                                }) == 0;
    (void)cleanup;
    // The environment variable names the parent; this product's presets lie one level below it.
    return folder / kTestDescriptor.id;
}

// Each piece of the host is offered only when its flag is set.
struct TestHost {
    clap_host record{};
    bool offerParams = true;
    bool offerGui = true;
    // The answer given to a resize request. The request is recorded whichever way this is set.
    bool agreeResize = true;
    int rescanValues = 0;
    int rescanTexts = 0;
    int flushRequests = 0;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    // Context menu: which ids are offered, what populate does and returns, which record was asked.
    bool offerMenu = false;
    bool offerDraftMenu = false;
    // Left empty, it counts as a populate that adds nothing and succeeds.
    std::function<bool(const clap_context_menu_builder*)> populate;
    // Holds the extension id of each populate call, refused ones included, which shows whether the
    // final or the draft menu was used.
    std::vector<std::string> populatedThrough;
    std::vector<std::pair<clap_id, clap_id>> performed; // (param, action)

    clap_host_params params{};
    clap_host_gui gui{};
    clap_host_context_menu menu{};
    clap_host_context_menu draftMenu{};

    // The callbacks are lambdas without captures, since the C records take plain function
    // pointers; what they need from the object they reach through self.
    TestHost() {
        record.clap_version = CLAP_VERSION_INIT;
        record.host_data = this;
        record.name = "test host";
        record.get_extension = getExtension;
        record.request_restart = [](const clap_host*) {};
        record.request_process = [](const clap_host*) {};
        record.request_callback = [](const clap_host*) {};
        // The flags are a bit mask, so one call can raise both counters.
        params.rescan = [](const clap_host* h, clap_param_rescan_flags flags) {
            if (flags & CLAP_PARAM_RESCAN_VALUES)
                self(h)->rescanValues++;
            if (flags & CLAP_PARAM_RESCAN_TEXT)
                self(h)->rescanTexts++;
        };
        params.clear = [](const clap_host*, clap_id, clap_param_clear_flags) {};
        params.request_flush = [](const clap_host* h) { self(h)->flushRequests++; };
        gui.request_resize = [](const clap_host* h, uint32_t w, uint32_t hgt) {
            self(h)->resizeRequests.emplace_back(w, hgt);
            return self(h)->agreeResize;
        };
        menu.populate = [](const clap_host* h, const clap_context_menu_target* target,
                           const clap_context_menu_builder* builder) {
            return self(h)->populateThrough(CLAP_EXT_CONTEXT_MENU, target, builder);
        };
        draftMenu.populate = [](const clap_host* h, const clap_context_menu_target* target,
                                const clap_context_menu_builder* builder) {
            return self(h)->populateThrough(CLAP_EXT_CONTEXT_MENU_COMPAT, target, builder);
        };
        // Both menus share one function, so the recorded pairs do not tell which of them was used.
        menu.perform = draftMenu.perform = [](const clap_host* h, const clap_context_menu_target* target,
                                              clap_id action) {
            self(h)->performed.emplace_back(target->id, action);
            return true;
        };
    }
    // A copy would carry a host_data that still points to the first object, and its callbacks
    // would count there.
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // Records the id before looking at the target, then refuses a missing target or one that is
    // not a parameter.
    bool populateThrough(const char* id, const clap_context_menu_target* target,
                         const clap_context_menu_builder* builder) {
        populatedThrough.emplace_back(id);
        if (target == nullptr || target->kind != CLAP_CONTEXT_MENU_TARGET_KIND_PARAM)
            return false;
        return populate ? populate(builder) : true;
    }
    static TestHost* self(const clap_host* h) { return static_cast<TestHost*>(h->host_data); }
    // Compares the ids by content, as the caller's string may lie at another address. The flags
    // are read on each query, so a change affects later queries but not a pointer already handed
    // out. Those pointers lead into this object, which must outlive their use.
    static const void* getExtension(const clap_host* h, const char* id) {
        TestHost* host = self(h);
        const std::string_view name(id);
        if (name == CLAP_EXT_PARAMS && host->offerParams)
            return &host->params;
        if (name == CLAP_EXT_GUI && host->offerGui)
            return &host->gui;
        if (name == CLAP_EXT_CONTEXT_MENU && host->offerMenu)
            return &host->menu;
        if (name == CLAP_EXT_CONTEXT_MENU_COMPAT && host->offerDraftMenu)
            return &host->draftMenu;
        return nullptr;
    }
};

// The preset folder must be chosen before the base opens its library.
inline const clap_host* withTestPresets(const clap_host* host) {
    // Called for its effect on the environment. It runs while the arguments of the base
    // constructor are evaluated; a call in the body of the TestPlugin constructor would come after
    // the base is built.
    usePresetFolder();
    return host;
}

// Two product texts; Dice and Mutate change them, so a step can be seen.
class TestPlugin final : public Plugin {
public:
    // The table can be replaced, so the same plugin can serve tests of other parameter sets.
    explicit TestPlugin(const clap_host* host, bool resizable = true,
                        std::span<const ParamDescriptor> table = kTestParams)
        : Plugin(withTestPresets(host), &kTestDescriptor, table), resizable(resizable) {}

    std::string alpha = "a0";
    std::string beta = "b0";
    int applyCalls = 0;
    // Holds the last list delivered; a new load replaces it rather than adding to it.
    std::vector<NumberEntry> loadedNumbers;
    std::vector<FactoryPreset> builtIns;

    void prepare(double) override {}
    void process(const ProcessBlock&) override {}
    EditorSize defaultEditorSize() const override { return {800.0f, 500.0f}; }
    void buildView(ui::View&) override {}
    bool editorResizable() const override { return resizable; }
    // The two keys must match those in applyStateTexts, or a saved text would not find its way
    // back.
    void collectStateTexts(std::vector<TextEntry>& texts) const override {
        texts.push_back({"alpha", alpha});
        texts.push_back({"beta", beta});
    }
    // The count goes up before the keys are looked at, so a call that changes nothing is seen as
    // well. Texts without an entry keep their value.
    void applyStateTexts(const std::vector<TextEntry>& texts) override {
        ++applyCalls;
        for (const TextEntry& t : texts) {
            if (t.key == "alpha")
                alpha = t.value;
            else if (t.key == "beta")
                beta = t.value;
        }
    }
    void stateNumbersLoaded(const std::vector<NumberEntry>& numbers) override { loadedNumbers = numbers; }
    // The span looks into the vector itself, so builtIns must not grow while the span is in use.
    std::span<const FactoryPreset> factoryPresets() const override { return builtIns; }
    bool offersDice() const override { return true; }
    // The result depends on the seed alone, so repeating a seed gives the same text, for example
    // dice5 for 5.
    void dice(uint32_t seed) override { alpha = "dice" + std::to_string(seed); }
    void mutate(uint32_t seed) override { beta = "mutate" + std::to_string(seed); }

private:
    bool resizable;
};

// Simulates one knob drag through the base's editor path.
inline void drag(Plugin& plugin, uint32_t id, std::initializer_list<double> steps) {
    // The steps count as one gesture within one change, which is why both are opened before the
    // loop and closed after it.
    plugin.beginChange();
    plugin.beginGesture(id);
    for (double v : steps)
        plugin.editParam(id, v);
    plugin.endGesture(id);
    plugin.closeChanges();
}

} // namespace zel::test

namespace zel::test {

// The events a flush reports to the host, as (type, param id, value).
struct Reported {
    uint16_t type;
    clap_id id;
    double value;
    bool operator==(const Reported&) const = default;
};

inline std::vector<Reported> flushEdits(Plugin& plugin) {
    std::vector<Reported> reported;
    clap_output_events out{};
    // The push callback cannot capture, so the local list travels through ctx. It is used only
    // during the flush below, while the list is alive.
    out.ctx = &reported;
    out.try_push = [](const clap_output_events* o, const clap_event_header* e) {
        auto* list = static_cast<std::vector<Reported>*>(o->ctx);
        // Anything that is not a value is read as a gesture, which carries no number and is stored
        // with 0. The casts work because both event structs begin with the header.
        if (e->type == CLAP_EVENT_PARAM_VALUE) {
            const auto* v = reinterpret_cast<const clap_event_param_value*>(e);
            list->push_back({e->type, v->param_id, v->value});
        } else {
            const auto* g = reinterpret_cast<const clap_event_param_gesture*>(e);
            list->push_back({e->type, g->param_id, 0.0});
        }
        // True tells the plugin that the event was accepted.
        return true;
    };
    const auto* params = static_cast<const clap_plugin_params*>(
        plugin.clapPlugin()->get_extension(plugin.clapPlugin(), CLAP_EXT_PARAMS));
    params->flush(plugin.clapPlugin(), nullptr, &out);
    return reported;
}

} // namespace zel::test
