/*
 * Opens a plug-in's editor in an X11 window and serves it until something ends the run, with audio
 * played through the plug-in if asked. runEditor reads the input files, loads the module, prepares
 * the session, builds window, GUI and player, and hands them to EditorLoop. The loop alternates
 * one round of serving with a bounded poll on the window's descriptor; the plug-in's GUI wishes
 * reach it as request flags in the host, cleared as they are taken. Its EndReason goes back to
 * runEditor, which tears down in a fixed order, then saves state and prints the summary.
 */
#include "tools/host/audio_file.h"
#include "tools/host/commands/commands.h"
#include "tools/host/commands/editor_options.h"
#include "tools/host/commands/session_setup.h"
#include "tools/host/event_lists.h"
#include "tools/host/host_error.h"
#include "tools/host/live_player.h"
#include "tools/host/module_loader.h"
#include "tools/host/numbers.h"
#include "tools/host/plugin_gui.h"
#include "tools/host/plugin_session.h"
#include "tools/host/port_layout.h"
#include "tools/host/timer_clock.h"
#include "tools/host/x11_window.h"

#include <clap/ext/timer-support.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>

namespace zel::host {

namespace {

using Clock = std::chrono::steady_clock;

// The loop wakes at least this often even without timers, to drain played audio and serve requests.
constexpr auto kLongestWait = std::chrono::milliseconds(16);
constexpr std::string_view kZoomKey = "ui.zoom=";

// A plug-in that refuses set_scale may keep its zoom in its saved state, as a "ui.zoom=" line; the zoom is
// then set by loading the state with that line changed, before the editor opens. False when it has none.
bool zoomThroughState(PluginSession& session, double zoom) {
    if (!session.hasState()) {
        return false;
    }
    try {
        std::string text = session.saveState();
        // The key must start a line, so it is looked for at the very start or after a newline; a
        // plain search would also hit a longer key such as "gui.zoom=".
        size_t line = text.starts_with(kZoomKey) ? 0 : text.find("\n" + std::string(kZoomKey));
        if (line == std::string::npos) {
            return false;
        }
        // A match after a newline lands on the newline itself, so step over it. With zoom 1.5 and
        // the lines "a=1", "ui.zoom=1" and "b=2", find gives 3, line becomes 4, value 12 and end
        // 13, so just the old "1" is replaced.
        line += text[line] == '\n' ? 1 : 0;
        const size_t value = line + kZoomKey.size();
        const size_t end = std::min(text.find('\n', value), text.size());
        text.replace(value, end - value, formatShortest(zoom));
        session.loadState(text);
        return true;
    } catch (const HostError&) {
        // A plug-in that fails to save or load here counts as one without a zoom line, so the run
        // goes on and setScale gets its turn.
        return false;
    }
}

enum class EndReason { kTimeUp, kWindowClosed, kPluginClosed, kProcessingFailed, kFileAppeared };

std::string_view describe(EndReason reason) {
    switch (reason) {
    case EndReason::kTimeUp:
        return "time is up";
    case EndReason::kWindowClosed:
        return "window closed";
    case EndReason::kPluginClosed:
        return "closed by the plug-in";
    case EndReason::kProcessingFailed:
        return "plug-in failed to process";
    case EndReason::kFileAppeared:
        return "the awaited file appeared";
    }
    return "";
}

// Serves an open editor on the main thread: the window's events, the plug-in's GUI and main-thread
// requests, its timers and, while audio plays, the played output.
class EditorLoop final {
public:
    // The references must stay valid while the loop serves. player is null outside play mode and
    // writer is null unless the played audio is recorded; the timer extension is looked up once
    // here and may be null too.
    EditorLoop(PluginSession& session, PluginGui& gui, TopLevelWindow& window, LivePlayer* player,
               StereoFileWriter* writer)
        : session_(session), gui_(gui), window_(window), player_(player), writer_(writer),
          timerSupport_(session.extension<clap_plugin_timer_support>(CLAP_EXT_TIMER_SUPPORT)) {}

    // Ends when the window or the plug-in closes, at `end`, or once `awaited` exists (when not empty).
    EndReason run(std::optional<Clock::time_point> end, const std::filesystem::path& awaited) {
        // Serving comes before the two end checks, so even a deadline already past gets one round,
        // and an awaited file that exists wins over a deadline reached in the same round.
        for (;;) {
            if (const auto reason = serveOnce()) {
                return *reason;
            }
            if (!awaited.empty() && fileExists(awaited)) {
                return EndReason::kFileAppeared;
            }
            if (end && Clock::now() >= *end) {
                return EndReason::kTimeUp;
            }
            wait(end);
        }
    }

    uint64_t timerCalls() const { return timerCalls_; }

private:
    static bool fileExists(const std::filesystem::path& path) {
        std::error_code ignored;
        return std::filesystem::exists(path, ignored);
    }

    // Gives a reason as soon as one turns up and nothing when the loop should go on. A close
    // request returns at once, so a closing window gets no resize, timer or GUI call in that
    // round.
    std::optional<EndReason> serveOnce() {
        const WindowEvents events = window_.takeEvents();
        if (events.closeRequested) {
            return EndReason::kWindowClosed;
        }
        if (events.resized) {
            resizeFromUser(events.size);
        }
        serveGuiRequests();
        if (session_.host().requests().guiClosed.exchange(false)) {
            return EndReason::kPluginClosed;
        }
        serveTimers();
        serveMainThread();
        if (player_) {
            if (writer_) {
                // Each round empties what the audio thread has left for the writer; when rounds
                // come too slowly frames are dropped, and warnAboutLosses reports how many.
                player_->drainOutput(*writer_);
            }
            if (player_->failed()) {
                return EndReason::kProcessingFailed;
            }
        }
        return std::nullopt;
    }

    // The user (or a window manager) sized the window: the editor gets the nearest size it takes, and the
    // window follows when that differs.
    void resizeFromUser(WindowSize wanted) {
        // A fixed-size editor, or one whose adjust gives nothing, keeps its current size and the
        // window is set back to it. If the user drags to 805x600 and adjust gives 800x600, window
        // and editor both end at 800x600.
        const WindowSize size = gui_.canResize() ? gui_.adjust(wanted).value_or(gui_.size()) : gui_.size();
        if (size != wanted) {
            window_.resize(size);
        }
        if (gui_.canResize()) {
            gui_.setSize(size);
        }
    }

    void serveGuiRequests() {
        HostRequests& requests = session_.host().requests();
        // Both dimensions travel in one 64-bit value so that they are taken together: 800x600 is
        // 0x0000032000000258, the high half giving 800 and the low half 600. Zero means no request
        // is waiting.
        if (const uint64_t packed = requests.guiResize.exchange(0)) {
            const WindowSize wanted{static_cast<uint32_t>(packed >> 32), static_cast<uint32_t>(packed)};
            const WindowSize size = gui_.adjust(wanted).value_or(wanted);
            window_.resize(size);
            gui_.setSize(size);
        }
        // The window encloses the editor, so the editor is hidden before it and shown after it.
        // When hide and show are both pending, hide runs first and the editor ends up visible.
        if (requests.guiHide.exchange(false)) {
            gui_.hide();
            window_.hide();
        }
        if (requests.guiShow.exchange(false)) {
            window_.show();
            gui_.show();
        }
    }

    void serveTimers() {
        const Clock::time_point now = Clock::now();
        // The host's timer list may have changed since the last round, so the clock is brought up
        // to date with it before due timers are taken.
        clock_.follow(session_.host().timers(), now);
        for (const clap_id id : clock_.takeDue(now)) {
            // An earlier timer call may have unregistered this one.
            const auto& timers = session_.host().timers();
            // The list is searched again for each due id, because on_timer runs plug-in code that
            // can change it. If timers 1 and 2 are due and the call for 1 unregisters 2, the call
            // for 2 is skipped and not counted.
            const bool registered = std::any_of(timers.begin(), timers.end(),
                                                [id](const HostTimer& timer) { return timer.id == id; });
            if (registered && timerSupport_ && timerSupport_->on_timer) {
                timerSupport_->on_timer(session_.clapPlugin(), id);
                ++timerCalls_;
            }
        }
    }

    // While the plug-in is active its audio thread's process takes parameter changes; only an inactive
    // plug-in is flushed here.
    void serveMainThread() {
        session_.runMainThreadRequests();
        HostRequests& requests = session_.host().requests();
        if (!session_.isActive() && session_.hasParams() && requests.paramsFlush.load()) {
            const InputEvents none;
            OutputEvents ignored;
            session_.flushParams(none, ignored);
        }
    }

    void wait(std::optional<Clock::time_point> end) {
        const Clock::time_point now = Clock::now();
        Clock::time_point until = clock_.next(now + kLongestWait);
        until = std::min(until, now + kLongestWait);
        if (end) {
            until = std::min(until, *end);
        }
        // Rounded up, since a wait of 0.4 ms cut to 0 would make poll return at once and the loop
        // spin until the timer is due.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        pollfd descriptor{window_.fileDescriptor(), POLLIN, 0};
        // An overdue time can give a negative count, which poll would take as a wait without
        // limit; the lower bound of 0 makes it return at once instead. The result is not needed,
        // as the next round looks at everything anyway.
        poll(&descriptor, 1, static_cast<int>(std::max<long long>(ms, 0)));
    }

    PluginSession& session_;
    PluginGui& gui_;
    TopLevelWindow& window_;
    LivePlayer* player_;
    StereoFileWriter* writer_;
    const clap_plugin_timer_support* timerSupport_;
    TimerClock clock_;
    uint64_t timerCalls_ = 0;
};

// input is read before the module is loaded; layout and sidechain follow once a session exists to
// ask for its ports. Declared ahead of the player in runEditor, the object also outlives it.
struct PlayMaterial {
    StereoAudio input;
    std::optional<StereoAudio> sidechain;
    PortLayout layout;
};

std::string summaryLine(EndReason reason, double seconds, uint64_t timerCalls, const LivePlayer* player) {
    std::string line = "editor: " + std::string(describe(reason)) + " after " + formatFixed(seconds, 2) +
                       " s, " + formatInteger(static_cast<long long>(timerCalls)) + " timer calls";
    if (player) {
        line += ", " + formatInteger(static_cast<long long>(player->framesPlayed())) + " frames played";
    }
    return line;
}

void warnAboutLosses(const LivePlayer* player) {
    if (player && player->framesDropped() > 0) {
        warn("note: " + formatInteger(static_cast<long long>(player->framesDropped())) +
             " played frames were not written (the main thread fell behind)");
    }
    if (XErrorTrap::errors() > 0) {
        warn("note: " + formatInteger(static_cast<long long>(XErrorTrap::errors())) +
             " X errors were ignored");
    }
}

} // namespace

std::string_view editorUsage() {
    return "usage: zel-host editor MODULE [options]\n"
           "  Opens the plug-in's editor (clap.gui, embedded X11) in a top-level window on $DISPLAY\n"
           "  and serves it as a DAW does: timers, resize, show and hide requests. Closing the window\n"
           "  ends the command. Without --play the plug-in stays inactive. At the end it prints one\n"
           "  line: why the editor closed, after how long, the timer calls served and, when playing,\n"
           "  the frames played.\n"
           "options:\n"
           "  --seconds N      close the editor after N seconds (default: when the window is closed)\n"
           "  --until FILE     close the editor as soon as FILE exists, for example the screenshot that\n"
           "                   ZEL_SHOT names (--seconds still bounds the run)\n"
           "  --zoom Z         editor zoom, 0.25 to 4: set_scale, else the plug-in's saved \"ui.zoom\"\n"
           "  --state-in FILE  load this saved state before the editor opens\n"
           "  --preset NAME    then load the plug-in's preset NAME (zel-host presets lists them)\n"
           "  --set KEY=VALUE  then set a parameter, as render --set does (repeatable)\n"
           "  --state-out FILE save the plug-in's state (its clap.state bytes: for this product its state\n"
           "                   text) when the editor has closed\n"
           "play mode:\n"
           "  --play IN        loop the audio file IN through the plug-in in real time on an audio thread,\n"
           "                   with no sound card, at IN's sample rate, under a running transport\n"
           "  --tempo BPM      transport tempo (default 120)\n"
           "  --sig N/D        time signature (default 4/4)\n"
           "  --pos BEATS      song position at the start, in quarter notes (default 0); it runs on across\n"
           "                   the loops\n"
           "  --block N        frames per process call (default 256)\n"
           "  --sidechain FILE audio for the plug-in's second input, looped at its own length\n"
           "  --out FILE       write what was played to FILE (format from the extension, as render)\n";
}

int runEditor(std::span<const std::string_view> arguments) {
    const EditorOptions options = parseEditorOptions(arguments);
    if (options.helpRequested) {
        std::cout << editorUsage();
        return 0;
    }
    if (!options.outputPath.empty()) {
        outputFormatFor(options.outputPath); // a bad extension fails before any work
    }
    const std::string stateIn = readStateFile(options.setup.stateInPath);
    std::optional<PlayMaterial> play;
    if (options.playing()) {
        play.emplace(PlayMaterial{readStereoFile(options.playPath), std::nullopt, {}});
        noteInputProblems(options.playPath, play->input);
    }

    const Module module(options.modulePath);
    PluginSession session(module);
    if (play) {
        play->layout = portLayout(session);
        play->sidechain = readSidechain(options.sidechainPath, play->layout, play->input.sampleRate);
    }
    prepareSession(session, options.setup, stateIn);
    // Xlib's default handler ends the process on an X error, so the trap is set up before the
    // first window and lasts to the end of the function.
    const XErrorTrap trap;
    // Runs after prepareSession so that a loaded state or preset cannot undo the zoom, and so that
    // the state it rewrites already holds the --set values.
    const bool zoomed = options.zoom && zoomThroughState(session, *options.zoom);

    std::optional<StereoFileWriter> writer; // made once the editor is up, so a failure leaves no file
    // Declared in this order so that an error on the way tears down the audio, then the editor, then its
    // window. The window comes first so that a missing display fails before the editor is created.
    const char* name = session.descriptor().name;
    std::optional<TopLevelWindow> window;
    // The real size is not known until the GUI exists and its zoom is set, so the window starts at
    // 1 by 1 and is resized below.
    window.emplace("zel-host: " + std::string(name ? name : "plug-in"), WindowSize{1, 1});
    std::optional<PluginGui> gui;
    std::optional<LivePlayer> player;
    gui.emplace(session);
    if (options.zoom && !zoomed && !gui->setScale(*options.zoom)) {
        warn("note: the plug-in takes no zoom; --zoom is ignored");
    }
    window->resize(gui->size());
    window->setResizable(gui->canResize());
    window->sync();
    // Set before attach and cleared just before gui.reset, so it is true during the whole loop.
    session.host().requests().editorOpen.store(true);
    gui->attach(window->id());
    window->show();
    gui->show();
    if (play) {
        if (!options.outputPath.empty()) {
            writer.emplace(options.outputPath, play->input.sampleRate);
        }
        const LivePlayOptions playOptions{options.transport, options.blockSize, play->input.sampleRate,
                                          writer.has_value()};
        player.emplace(session, play->layout, play->input, play->sidechain, playOptions);
        player->start();
    }

    const Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> end;
    if (options.seconds) {
        end = start +
              std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*options.seconds));
    }
    // The loop keeps references to the GUI and the window, which are reset below; after that only
    // timerCalls may be called on it, as it reads nothing but a counter.
    EditorLoop loop(session, *gui, *window, player ? &*player : nullptr, writer ? &*writer : nullptr);
    const EndReason reason = loop.run(end, options.untilPath);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    session.host().requests().editorOpen.store(false);
    gui.reset(); // hide and destroy, before the audio stops and the plug-in goes
    if (player) {
        player->stop();
        if (writer) {
            // The player has been stopped, so this last drain picks up what was played since the
            // loop's final round; closing the writer first would lose it.
            player->drainOutput(*writer);
            writer->close();
        }
    }
    window.reset();
    if (!options.stateOutPath.empty()) {
        // Saved after the editor is gone and the audio has stopped, so that changes made while it
        // was open are in it.
        writeStateFile(options.stateOutPath, session.saveState());
    }
    warnAboutLosses(player ? &*player : nullptr);
    std::cout << summaryLine(reason, seconds, loop.timerCalls(), player ? &*player : nullptr) << std::endl;
    // Thrown last, so a failed run still leaves its audio file, its state and the summary line.
    if (reason == EndReason::kProcessingFailed) {
        throw HostError("plug-in reported a processing error");
    }
    return 0;
}

} // namespace zel::host
