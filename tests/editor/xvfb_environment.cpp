// Every test process of the editor gets an X server of its own: Xvfb picks a free display number and reports
// it, so test processes run side by side.
#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class XvfbEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        server = fork();
        ASSERT_GE(server, 0);
        if (server == 0) {
            // The server ends with the test process, even when that one is killed.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2560x1600x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        holdDriver();
    }

    // Each editor closes its own connection, and with the last one the GL driver would be unloaded and its
    // own small leaks reported without a name to suppress them by. One screen held here keeps it loaded.
    void holdDriver() {
        driverDisplay = XOpenDisplay(nullptr);
        ASSERT_NE(driverDisplay, nullptr);
        int count = 0;
        GLXFBConfig* configs = glXGetFBConfigs(driverDisplay, DefaultScreen(driverDisplay), &count);
        if (configs != nullptr)
            XFree(configs);
    }

    void TearDown() override {
        if (server <= 0)
            return;
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }

private:
    pid_t server = -1;
    Display* driverDisplay = nullptr; // open until the process ends
};

const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

} // namespace

// libXext keeps one record per extension for the whole process and drops the last reference to it when the
// editor's connection closes; LeakSanitizer, which the sanitizer builds run, reports it once per process.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libXext\n";
}
