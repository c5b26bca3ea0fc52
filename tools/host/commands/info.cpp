/*
 * Prints what a plug-in says about itself as plain text on standard output. runInfo loads the
 * module, opens a session that it does not activate, and passes them to one print function per
 * section, in a fixed order. Those functions just query: they read the descriptor, ask for
 * extensions and factories by name, or walk the lists the session returns. The sections for note
 * ports and remote controls are left out when the plug-in lacks the extension, while the others
 * are printed in any case.
 */
#include "tools/host/arguments.h"
#include "tools/host/commands/commands.h"
#include "tools/host/host_error.h"
#include "tools/host/module_loader.h"
#include "tools/host/numbers.h"
#include "tools/host/plugin_session.h"

#include <clap/ext/note-ports.h>

#include <iostream>
#include <string>

namespace zel::host {

namespace {

struct FlagName {
    uint32_t flag;
    const char* name;
};

constexpr FlagName kParamFlags[] = {
    {CLAP_PARAM_IS_STEPPED, "stepped"},         {CLAP_PARAM_IS_PERIODIC, "periodic"},
    {CLAP_PARAM_IS_HIDDEN, "hidden"},           {CLAP_PARAM_IS_READONLY, "readonly"},
    {CLAP_PARAM_IS_BYPASS, "bypass"},           {CLAP_PARAM_IS_AUTOMATABLE, "automatable"},
    {CLAP_PARAM_IS_MODULATABLE, "modulatable"}, {CLAP_PARAM_REQUIRES_PROCESS, "requires-process"},
};

// Newer CLAP versions than these headers define it; the bit is the same.
constexpr uint32_t kParamIsEnum = 1u << 16;

// Descriptor strings come from the module and may be null; streaming a null char pointer is
// undefined, so it becomes an empty string.
const char* orEmpty(const char* text) {
    return text ? text : "";
}

// Comma-separated names in table order, with "enum" last: stepped and automatable give
// "stepped,automatable". Bits without a name here are left out, so "-" means that no known flag is
// set, not that flags is 0.
std::string flagNames(uint32_t flags) {
    std::string names;
    auto add = [&names](const char* name) { names += names.empty() ? name : std::string(",") + name; };
    for (const FlagName& entry : kParamFlags) {
        if (flags & entry.flag) {
            add(entry.name);
        }
    }
    if (flags & kParamIsEnum) {
        add("enum");
    }
    return names.empty() ? "-" : names;
}

void printDescriptor(const clap_plugin_descriptor& descriptor) {
    std::string features;
    // The features array ends with a null pointer and may itself be null, so both are tested
    // before a string is read.
    for (const char* const* feature = descriptor.features; feature && *feature; ++feature) {
        features += features.empty() ? *feature : std::string(", ") + *feature;
    }
    const clap_version& version = descriptor.clap_version;
    std::cout << "id:          " << orEmpty(descriptor.id) << '\n'
              << "name:        " << orEmpty(descriptor.name) << '\n'
              << "vendor:      " << orEmpty(descriptor.vendor) << '\n'
              << "version:     " << orEmpty(descriptor.version) << '\n'
              << "url:         " << orEmpty(descriptor.url) << '\n'
              << "description: " << orEmpty(descriptor.description) << '\n'
              << "features:    " << features << '\n'
              << "clap:        " << formatInteger(version.major) << '.' << formatInteger(version.minor) << '.'
              << formatInteger(version.revision) << '\n';
}

// The extensions a host commonly asks for, and the product's own.
constexpr const char* kKnownExtensions[] = {
    CLAP_EXT_AUDIO_PORTS,     "clap.note-ports",    "clap.latency",         "clap.render", CLAP_EXT_PARAMS,
    CLAP_EXT_STATE,           CLAP_EXT_GUI,         CLAP_EXT_TIMER_SUPPORT, "clap.tail",   kPresetsExtension,
    "clap.remote-controls/2", "clap.preset-load/2",
};

// The factories a module may offer besides its plug-ins.
constexpr const char* kKnownFactories[] = {"clap.preset-discovery-factory/2"};

// CLAP 1.2's clap.remote-controls, which these headers lack; the layout is CLAP's.
struct RemotePage {
    // The plug-in's get writes straight into this struct, so the order, types and array sizes of
    // the fields are a binary contract; changing one would make the plug-in write to the wrong
    // place.
    char sectionName[256];
    clap_id pageId;
    char pageName[256];
    clap_id paramIds[8];
    bool isForPreset;
};
struct RemoteControls {
    // Must stay first and keep this signature: the plug-in's extension pointer is read as this
    // table of two function pointers.
    uint32_t (*count)(const clap_plugin* plugin);
    bool (*get)(const clap_plugin* plugin, uint32_t index, RemotePage* page);
};

void printExtensions(const PluginSession& session) {
    std::string offered;
    for (const char* id : kKnownExtensions) {
        // Looked up as void because just its presence matters; no function of the extension is
        // called.
        if (session.extension<void>(id)) {
            offered += offered.empty() ? id : std::string(", ") + id;
        }
    }
    std::cout << "extensions:  " << (offered.empty() ? "-" : offered) << '\n';
}

void printFactories(const Module& module) {
    std::string offered;
    for (const char* id : kKnownFactories) {
        // Asks the module, not the plug-in: factories exist apart from any plug-in instance.
        if (module.otherFactory(id) != nullptr) {
            offered += offered.empty() ? id : std::string(", ") + id;
        }
    }
    std::cout << "factories:   " << (offered.empty() ? "-" : offered) << '\n';
}

void printNotePorts(const PluginSession& session) {
    // Null when not offered, and then the section is left out. The true passed to count and get
    // selects input ports.
    const auto* ports = session.extension<clap_plugin_note_ports>("clap.note-ports");
    if (ports == nullptr) {
        return;
    }
    const uint32_t count = ports->count(session.clapPlugin(), true);
    std::cout << "\nnote inputs (" << formatInteger(count) << "):\n";
    for (uint32_t i = 0; i < count; ++i) {
        clap_note_port_info info{};
        // A port whose get fails is skipped, so fewer lines than the count in the heading can
        // appear.
        if (ports->get(session.clapPlugin(), i, true, &info)) {
            std::cout << "  " << formatInteger(i) << "  \"" << info.name << "\"  id "
                      << formatInteger(info.id) << '\n';
        }
    }
}

// Linear search through the parameter list; "?" stands for an id that a remote page names but the
// plug-in does not list.
std::string paramName(const PluginSession& session, clap_id id) {
    for (const ParamInfo& param : session.params()) {
        if (param.id == id) {
            return param.name;
        }
    }
    return "?";
}

void printRemotePages(const PluginSession& session) {
    const auto* remote = session.extension<RemoteControls>("clap.remote-controls/2");
    if (remote == nullptr) {
        return;
    }
    const uint32_t count = remote->count(session.clapPlugin());
    std::cout << "\nremote controls (" << formatInteger(count) << " pages):\n";
    for (uint32_t i = 0; i < count; ++i) {
        RemotePage page{};
        if (!remote->get(session.clapPlugin(), i, &page)) {
            continue;
        }
        std::string controls;
        for (clap_id id : page.paramIds) {
            // A page has eight fixed slots and marks unused ones with CLAP_INVALID_ID; the ids 3,
            // unused, 7 give two names with one comma between them.
            if (id != CLAP_INVALID_ID) {
                controls += (controls.empty() ? "" : ", ") + paramName(session, id);
            }
        }
        std::cout << "  \"" << page.pageName << "\": " << controls << '\n';
    }
}

void printPorts(const PluginSession& session, bool input) {
    const auto ports = session.audioPorts(input);
    std::cout << '\n'
              << (input ? "audio inputs" : "audio outputs") << " ("
              << formatInteger(static_cast<long long>(ports.size())) << "):\n";
    for (size_t i = 0; i < ports.size(); ++i) {
        const AudioPortInfo& port = ports[i];
        std::cout << "  " << formatInteger(static_cast<long long>(i)) << "  \"" << port.name << "\"  "
                  << formatInteger(port.channels) << " ch";
        if (!port.type.empty()) {
            std::cout << "  " << port.type;
        }
        if (port.flags & CLAP_AUDIO_PORT_IS_MAIN) {
            std::cout << "  main";
        }
        std::cout << "  id " << formatInteger(port.id) << '\n';
    }
}

void printParams(const PluginSession& session) {
    const auto params = session.params();
    std::cout << "\nparameters (" << formatInteger(static_cast<long long>(params.size())) << "):\n";
    for (const ParamInfo& param : params) {
        const auto value = session.paramValue(param.id);
        // Text is asked for just when there is a value to convert. That gives three forms: "?"
        // with no value, the bare number when there is no text for it, else both, such as "50 %"
        // (0.5).
        const auto text = value ? session.valueToText(param.id, *value) : std::nullopt;
        std::cout << "  " << formatInteger(param.id) << "  \"" << param.name << "\"  min "
                  << formatShortest(param.minValue) << "  max " << formatShortest(param.maxValue)
                  << "  default " << formatShortest(param.defaultValue) << "  flags "
                  << flagNames(param.flags) << "  value ";
        if (!value) {
            std::cout << "?";
        } else if (text) {
            std::cout << '"' << *text << "\" (" << formatShortest(*value) << ')';
        } else {
            std::cout << formatShortest(*value);
        }
        if (!param.module.empty()) {
            std::cout << "  module " << param.module;
        }
        std::cout << '\n';
    }
}

} // namespace

std::string_view infoUsage() {
    return "usage: zel-host info MODULE\n"
           "  Prints the plug-in's descriptor, the extensions it offers of those hosts commonly use (and\n"
           "  zel.presets/1), the module's other factories, its audio and note ports, every parameter with\n"
           "  its current value and its remote-control pages.\n";
}

int runInfo(std::span<const std::string_view> arguments) {
    // An empty result is the help case: usage is printed and the exit code is 0.
    const std::optional<std::string> modulePath = moduleArgument(arguments, "info");
    if (!modulePath) {
        std::cout << infoUsage();
        return 0;
    }
    // Declared before the session that uses it, so it is destroyed after it and the plug-in's code
    // is not released while the session still exists.
    const Module module(*modulePath);
    const PluginSession session(module);
    printDescriptor(session.descriptor());
    printExtensions(session);
    printFactories(module);
    if (session.hasAudioPorts()) {
        printPorts(session, true);
        printPorts(session, false);
    } else {
        std::cout << "\naudio ports: none (no clap.audio-ports)\n";
    }
    printNotePorts(session);
    printParams(session);
    printRemotePages(session);
    std::cout << std::flush;
    return 0;
}

} // namespace zel::host
