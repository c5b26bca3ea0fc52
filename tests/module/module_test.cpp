/*
 * Drives the built module through its C interface, as a host does, and compares the answers with
 * fixed expectations. The fixture supplies the loaded module, its factory, the descriptor and a
 * host; a test creates a plug-in from them and fetches the extensions it needs by id. Parameter
 * tests work on a plug-in that is not activated, while the audio tests activate it, process blocks
 * and deactivate it again. The table kRows holds the expected parameters in id order. The last
 * test looks at the file itself and reads its exported symbols with nm.
 */
#include "module/module_fixture.h"
#include "support/host_buffers.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <string_view>

namespace zel::test {
namespace {

// clap_version_t is a plain C struct without a comparison of its own, so the fields are compared
// one by one.
bool sameVersion(const clap_version_t& v, uint32_t major, uint32_t minor, uint32_t revision) {
    return v.major == major && v.minor == minor && v.revision == revision;
}

TEST_F(ModuleTest, EntryReportsItsVersionAndInitsRepeatedly) {
    EXPECT_TRUE(sameVersion(module.entry()->clap_version, 1, 2, 6));
    // A path other than the module's own must not make init fail.
    EXPECT_TRUE(module.entry()->init("/somewhere/else"));
    module.entry()->deinit();
    // Init has to work again after a deinit, and it leaves the entry initialised for whatever
    // follows the test.
    EXPECT_TRUE(module.entry()->init(ZEL_MODULE_PATH));
}

TEST_F(ModuleTest, OnlyThePluginAndPresetDiscoveryFactoriesAreOffered) {
    EXPECT_EQ(module.entry()->get_factory("clap.plugin-factory"), factory);
    // Asked twice on purpose: the same id must give the same pointer again.
    EXPECT_EQ(module.entry()->get_factory("clap.plugin-factory"), factory);
    const void* discovery = module.entry()->get_factory("clap.preset-discovery-factory/2");
    EXPECT_NE(discovery, nullptr);
    // The draft id is an alias and must lead to the same object, so hosts that know just the older
    // name find the factory too.
    EXPECT_EQ(module.entry()->get_factory("clap.preset-discovery-factory/draft-2"), discovery);
    // Near misses of the offered ids, among them a trailing space, upper case, another version and
    // the empty string. They show that ids are compared whole and exactly.
    for (const char* id :
         {"clap.plugin-factory-info-as-vst3/0", "clap.plugin-factory-info-as-vst3/1",
          "clap.plugin-factory-info-as-auv2.draft0", "clap.plugin-factory-info-as-aax/1",
          "clap.plugin-factory ", "CLAP.PLUGIN-FACTORY", "clap.preset-discovery-factory/1", ""})
        EXPECT_EQ(module.entry()->get_factory(id), nullptr) << id;
}

TEST_F(ModuleTest, Descriptor) {
    EXPECT_EQ(factory->get_plugin_count(factory), 1u);
    // Index 1 is one past the single plug-in and must give null, not a stray descriptor.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
    EXPECT_TRUE(sameVersion(descriptor->clap_version, 1, 2, 6));
    EXPECT_STREQ(descriptor->id, "com.vemko.tovrin");
    EXPECT_STREQ(descriptor->name, "Tovrin");
    EXPECT_STREQ(descriptor->vendor, "Vemko");
    EXPECT_STREQ(descriptor->url, "https://vemko.com/tovrin");
    // The two optional addresses are empty strings, not null, so a host may read them without a
    // check.
    ASSERT_NE(descriptor->manual_url, nullptr);
    ASSERT_NE(descriptor->support_url, nullptr);
    EXPECT_STREQ(descriptor->manual_url, "");
    EXPECT_STREQ(descriptor->support_url, "");
    EXPECT_STREQ(descriptor->version, "1.0.0");
    EXPECT_STREQ(descriptor->description, "Draws a track's volume in time with the song");
    // Checked before the list is indexed below, where a null pointer would crash the test run.
    ASSERT_NE(descriptor->features, nullptr);
    EXPECT_STREQ(descriptor->features[0], "audio-effect");
    EXPECT_STREQ(descriptor->features[1], "utility");
    EXPECT_STREQ(descriptor->features[2], "stereo");
    // Hosts walk the features until they meet null, so the end mark counts as much as the entries.
    EXPECT_EQ(descriptor->features[3], nullptr);
}

TEST_F(ModuleTest, CountIsOneBeforeInit) {
    // A ClapModule of its own: the test calls no init on it before it asks for the factory and the
    // count.
    ClapModule fresh(ZEL_MODULE_PATH);
    ASSERT_NE(fresh.entry(), nullptr);
    const auto* f =
        static_cast<const clap_plugin_factory*>(fresh.entry()->get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->get_plugin_count(f), 1u);
}

TEST_F(ModuleTest, CreateMatchesTheIdExactly) {
    const clap_plugin* a = create();
    const clap_plugin* b = create();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Compared by address: the plug-in must point at the very descriptor the factory hands out.
    EXPECT_EQ(a->desc, descriptor);
    // A different case, an added character and a null id must all yield no plug-in; the null shows
    // that the id is checked before it is read.
    EXPECT_EQ(factory->create_plugin(factory, host.get(), "com.vemko.Tovrin"), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, host.get(), "com.vemko.tovrin2"), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, host.get(), nullptr), nullptr);
}

TEST_F(ModuleTest, Extensions) {
    const clap_plugin* p = create();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get_extension(p, "clap.plugin-info-as-vst3/0"), nullptr);
    for (const char* id :
         {CLAP_EXT_LATENCY, CLAP_EXT_RENDER, CLAP_EXT_PARAMS, CLAP_EXT_STATE, CLAP_EXT_AUDIO_PORTS,
          CLAP_EXT_NOTE_PORTS, CLAP_EXT_TAIL, CLAP_EXT_REMOTE_CONTROLS, CLAP_EXT_PRESET_LOAD})
        EXPECT_NE(p->get_extension(p, id), nullptr) << id;
    // The GUI and its timer come together, or not at all in a build without an editor.
    const auto* gui = extension<clap_plugin_gui>(p, CLAP_EXT_GUI);
    // Compares whether both are missing, so a build with just one of the two fails.
    EXPECT_EQ(gui == nullptr, p->get_extension(p, CLAP_EXT_TIMER_SUPPORT) == nullptr);
    if (gui != nullptr) {
        // Only an embedded X11 window is accepted: the last argument asks for a floating one,
        // which is refused, as is the Windows API.
        EXPECT_TRUE(gui->is_api_supported(p, CLAP_WINDOW_API_X11, false));
        EXPECT_FALSE(gui->is_api_supported(p, CLAP_WINDOW_API_X11, true));
        EXPECT_FALSE(gui->is_api_supported(p, CLAP_WINDOW_API_WIN32, false));
        // No window has been created at this point, so a size is refused, while show and
        // can_resize still answer true.
        EXPECT_FALSE(gui->set_size(p, 1120, 640));
        EXPECT_TRUE(gui->show(p));
        EXPECT_TRUE(gui->can_resize(p));
    }
    const auto* latency = extension<clap_plugin_latency>(p, CLAP_EXT_LATENCY);
    // Asked before activation, when the latency must already be known as zero.
    EXPECT_EQ(latency->get(p), 0u);
}

TEST_F(ModuleTest, AudioPorts) {
    const clap_plugin* p = create();
    const auto* ports = extension<clap_plugin_audio_ports>(p, CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(ports, nullptr);
    ASSERT_EQ(ports->count(p, true), 2u);
    ASSERT_EQ(ports->count(p, false), 1u);
    clap_audio_port_info info{};
    ASSERT_TRUE(ports->get(p, 0, true, &info));
    EXPECT_STREQ(info.name, "Input");
    // Pairs the main input with the output of id 0, which allows a host to pass one buffer for
    // both.
    EXPECT_EQ(info.in_place_pair, 0u);
    ASSERT_TRUE(ports->get(p, 1, true, &info));
    EXPECT_STREQ(info.name, "Sidechain");
    EXPECT_EQ(info.channel_count, 2u);
    // The sidechain has no partner, so a host must not let it share memory with the output.
    EXPECT_EQ(info.in_place_pair, CLAP_INVALID_ID);
    ASSERT_TRUE(ports->get(p, 0, false, &info));
    EXPECT_STREQ(info.name, "Output");
    // Compared for equality, so an extra flag on the output port fails as well.
    EXPECT_EQ(info.flags, uint32_t{CLAP_AUDIO_PORT_IS_MAIN});
}

// What one parameter must report. Its position in kRows is both its index and its id.
struct ParamRow {
    const char* name;
    double min;
    double max;
    double defaultValue;
    uint32_t flags;
    const char* defaultText;
};

constexpr uint32_t kAuto = CLAP_PARAM_IS_AUTOMATABLE;
// The enum flag goes together with the stepped one: the values are whole numbers that pick a named
// choice.
constexpr uint32_t kEnum = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED | kClapParamIsEnum;
// Stepped but not an enum: a plain switch between 0 and 1.
constexpr uint32_t kStepped = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED;

// The order is part of the contract, because the tests refer to ids by number: row 3 is Rate,
// whose default 4 reads "1/4". A row moved here must match a moved parameter.
constexpr std::array<ParamRow, 13> kRows{{
    {"Depth", 0, 100, 100, kAuto, "100 %"},
    {"Swing", 0, 100, 0, kAuto, "0 %"},
    {"Smooth", 0, 100, 10, kAuto, "10 %"},
    {"Rate", 0, 7, 4, kEnum, "1/4"},
    {"Timing", 0, 3, 0, kEnum, "Straight"},
    {"Speed", 0.05, 20, 1, kAuto, "1.0 Hz"},
    {"Pattern", 0, 7, 0, kEnum, "1"},
    {"Switch", 0, 1, 1, kEnum, "Next Bar"},
    {"Trigger", 0, 3, 0, kEnum, "Off"},
    {"Threshold", -60, 0, -24, kAuto, "-24.0 dB"},
    {"Complexity", 0, 100, 50, kAuto, "50 %"},
    {"Mix", 0, 100, 100, kAuto, "100 %"},
    {"Delta", 0, 1, 0, kStepped, "Off"},
}};

TEST_F(ModuleTest, ParameterInfoValuesAndDefaultTexts) {
    const clap_plugin* p = create();
    const auto* params = extension<clap_plugin_params>(p, CLAP_EXT_PARAMS);
    ASSERT_EQ(params->count(p), 13u);
    for (uint32_t i = 0; i < kRows.size(); ++i) {
        const ParamRow& row = kRows[i];
        clap_param_info info{};
        ASSERT_TRUE(params->get_info(p, i, &info)) << i;
        // Index and id must be equal, since the calls below pass i as the id.
        EXPECT_EQ(info.id, i);
        EXPECT_STREQ(info.name, row.name);
        EXPECT_EQ(info.min_value, row.min) << row.name;
        EXPECT_EQ(info.max_value, row.max) << row.name;
        EXPECT_EQ(info.default_value, row.defaultValue) << row.name;
        EXPECT_EQ(info.flags, row.flags) << row.name;
        // No default in the table is -1, so a get_value that writes nothing is noticed.
        double value = -1;
        ASSERT_TRUE(params->get_value(p, i, &value));
        EXPECT_EQ(value, row.defaultValue) << row.name;
        char text[64];
        // The text is made from the value just read, which ties the stored default to what a host
        // displays.
        ASSERT_TRUE(params->value_to_text(p, i, value, text, sizeof text));
        EXPECT_STREQ(text, row.defaultText);
    }
    clap_param_info info{};
    // Ids run from 0 to 12, so 13 is the first index past the end.
    EXPECT_FALSE(params->get_info(p, 13, &info));
}

TEST_F(ModuleTest, ParameterTextRoundTrips) {
    const clap_plugin* p = create();
    const auto* params = extension<clap_plugin_params>(p, CLAP_EXT_PARAMS);
    // Values whose text carries them exactly: whole percents and Hz, tenths of a dB, every choice.
    const std::array<std::pair<uint32_t, double>, 12> cases{{{0, 37},
                                                             {1, 0},
                                                             {3, 0},
                                                             {3, 7},
                                                             {4, 3},
                                                             {5, 7},
                                                             {5, 20},
                                                             {6, 5},
                                                             {7, 0},
                                                             {8, 2},
                                                             {9, -6.5},
                                                             {12, 1}}};
    for (const auto& [id, v] : cases) {
        char text[64];
        ASSERT_TRUE(params->value_to_text(p, id, v, text, sizeof text));
        // Lies outside the range of every parameter, so a result that was not written cannot pass
        // for the expected value.
        double back = -999;
        ASSERT_TRUE(params->text_to_value(p, id, text, &back)) << text;
        // An exact comparison is possible because the chosen values survive the text: -6.5 becomes
        // a text with one decimal and comes back as -6.5.
        EXPECT_EQ(back, v) << "id " << id << " text " << text;
    }
    char text[64];
    // A small speed needs two decimals; with the single one shown for 1.0 Hz it could not be told
    // from its neighbours.
    ASSERT_TRUE(params->value_to_text(p, 5, 0.05, text, sizeof text));
    EXPECT_STREQ(text, "0.05 Hz");
    // Four bytes are just enough for "1/1" and its terminator, which tests the limit of the
    // buffer.
    ASSERT_TRUE(params->value_to_text(p, 3, 6, text, 4));
    EXPECT_STREQ(text, "1/1");
    double v = 0;
    // Minus infinity has no place in the range, so it lands on the lower end, -60 dB.
    EXPECT_TRUE(params->text_to_value(p, 9, "-inf", &v));
    EXPECT_EQ(v, -60.0);
    EXPECT_FALSE(params->text_to_value(p, 12, "yes", &v));
    EXPECT_FALSE(params->text_to_value(p, 13, "1", &v));
}

TEST_F(ModuleTest, FlushStoresClampedAndRoundedValues) {
    const clap_plugin* p = create();
    const auto* params = extension<clap_plugin_params>(p, CLAP_EXT_PARAMS);
    InputEvents in;
    // Rate is stepped: 3.6 must become 4, where mere truncation would give 3.
    in.paramValue(0, 3, 3.6);
    // Above the maximum of 100, so it must be held there.
    in.paramValue(0, 0, 150.0);
    // No parameter has this id; the event must be passed over without harm to the others.
    in.paramValue(0, 99, 1.0);
    OutputEvents out;
    params->flush(p, in.get(), out.get());
    double v = 0;
    ASSERT_TRUE(params->get_value(p, 3, &v));
    EXPECT_EQ(v, 4.0);
    ASSERT_TRUE(params->get_value(p, 0, &v));
    EXPECT_EQ(v, 100.0);
    // Values that came from the host are not sent back to it.
    EXPECT_TRUE(out.events.empty());
}

TEST_F(ModuleTest, ProcessesLikeAHostSeesIt) {
    const clap_plugin* p = create();
    // The last argument is the largest block, and the buffers below have exactly that many frames.
    ASSERT_TRUE(p->activate(p, 48000.0, 32, 1024));
    ASSERT_TRUE(p->start_processing(p));
    HostBuffers buffers(1024);
    buffers.events.paramValue(300, 0, 50.0);
    for (int block = 0; block < 8; ++block) {
        EXPECT_EQ(p->process(p, &buffers.process), CLAP_PROCESS_CONTINUE);
        // Moves the song on by one block: 1024 frames at 128 beats per minute and 48000 Hz are
        // about 0.0455 beats. The factor turns that into CLAP's fixed-point beats.
        buffers.transport.song_pos_beats += static_cast<clap_beattime>(
            1024.0 * 128.0 / 60.0 / 48000.0 * static_cast<double>(CLAP_BEATTIME_FACTOR));
    }
    // An ASSERT stops at the first bad sample, so a broken block does not print thousands of
    // failures.
    for (const auto& channel : buffers.output.channels)
        for (float x : channel)
            ASSERT_TRUE(std::isfinite(x));
    // A change that arrived as an event during processing must also be visible through the params
    // extension.
    const auto* params = extension<clap_plugin_params>(p, CLAP_EXT_PARAMS);
    double depth = 0;
    ASSERT_TRUE(params->get_value(p, 0, &depth));
    EXPECT_EQ(depth, 50.0);
    p->reset(p);
    // Processing has to stop before deactivate, the reverse of the order at the start.
    p->stop_processing(p);
    p->deactivate(p);
}

TEST_F(ModuleTest, MonoBusesPassThrough) {
    const clap_plugin* p = create();
    ASSERT_TRUE(p->activate(p, 44100.0, 32, 512));
    HostBuffers buffers(512, 1);
    // Presents the main input alone, so the plug-in has to cope without a sidechain.
    buffers.process.audio_inputs_count = 1;
    EXPECT_EQ(p->process(p, &buffers.process), CLAP_PROCESS_CONTINUE);
    // Compares whole vectors: with the default settings and this transport, each sample must come
    // out unchanged.
    EXPECT_EQ(buffers.output.channels[0], buffers.input.channels[0]);
    p->deactivate(p);
}

// Section markers every linker adds, and the address sanitizer's companions of exported names.
bool addedByTools(std::string_view name) {
    // The sanitizer puts its prefix in front of the exported name, so it is matched by its start
    // and the other markers as a whole.
    return name == "__bss_start" || name == "_edata" || name == "_end" || name == "_init" ||
           name == "_fini" || name.starts_with("__odr_asan.");
}

// The module exports clap_entry and nothing else (besides the markers every linker adds to a shared object).
TEST_F(ModuleTest, ExportsOnlyClapEntry) {
    // -D reads the dynamic symbols, the ones a loader sees, and --defined-only drops those the
    // module imports. The quotes keep a path with spaces in one piece.
    const std::string command = std::string("nm -D --defined-only '") + ZEL_MODULE_PATH + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string_view text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        // nm prints address, type and name, separated by spaces, so the name is what follows the
        // last one.
        const size_t space = text.rfind(' ');
        const std::string_view name = space == std::string_view::npos ? text : text.substr(space + 1);
        if (!addedByTools(name))
            names.emplace(name);
    }
    // A failing or absent nm gives a nonzero status here and is reported as such, not as a missing
    // export.
    ASSERT_EQ(pclose(pipe), 0) << "nm failed";
    // Equality works both ways: an extra symbol fails, and so does a missing clap_entry.
    EXPECT_EQ(names, std::set<std::string>{"clap_entry"});
}

} // namespace
} // namespace zel::test
