/*
 * Starts an Xvfb process, waits until it can be reached, and ends it together with the owning
 * object. The constructor looks for the executable, then tries display numbers in turn through
 * tryStart. Only a server whose socket has appeared is stored in pid_, and the destructor relies
 * on that to decide whether there is a process to stop. On failure problem_ holds the reason.
 */
#include "virtual_display.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace zel::test {

namespace {

constexpr int kFirstDisplay = 90;
constexpr int kDisplaySpread = 100;
constexpr int kAttempts = 20;
constexpr auto kStartTimeout = std::chrono::seconds(10);

bool hasXvfb() {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        // The last folder has no colon after it, so npos is cut down to the string's length; start
        // then passes the end and the loop stops.
        const size_t end = std::min(folders.find(':', start), folders.size());
        if (access((folders.substr(start, end - start) + "/Xvfb").c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Either the lock file or the socket is enough to count a display as in use.
bool taken(int number) {
    const std::string n = std::to_string(number);
    return std::filesystem::exists("/tmp/.X" + n + "-lock") ||
           std::filesystem::exists("/tmp/.X11-unix/X" + n);
}

} // namespace

VirtualDisplay::VirtualDisplay() {
    if (!hasXvfb()) {
        problem_ = "Xvfb is not installed";
        return;
    }
    // The process id spreads test processes that run at the same time: id 12345 starts at 90 + 45
    // = 135 and tries up to 154.
    const int first = kFirstDisplay + static_cast<int>(getpid() % kDisplaySpread);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int number = first + attempt;
        if (!taken(number) && tryStart(number)) {
            return;
        }
    }
    problem_ = "no free display for Xvfb";
}

VirtualDisplay::~VirtualDisplay() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Waiting after the signal reaps the child, so no zombie process is left behind.
        waitpid(pid_, nullptr, 0);
    }
}

bool VirtualDisplay::tryStart(int number) {
    const std::string display = ":" + std::to_string(number);
    std::vector<std::string> words{"Xvfb", display, "-screen", "0", "2560x1600x24", "-nolisten", "tcp"};
    // argv points into the strings of words, which must therefore stay unchanged until the spawn
    // call; the list ends with a null pointer as exec requires.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return false;
    }
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // This call also reaps a server that has already exited, so no second wait is needed on
        // this path.
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return false; // it gave up, most likely because another server took the display meanwhile
        }
        if (std::filesystem::exists(socket)) {
            pid_ = pid;
            number_ = number;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The server ran but opened no socket in time, so it is stopped and reaped before the next
    // number is tried.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return false;
}

} // namespace zel::test
