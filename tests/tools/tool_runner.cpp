/*
 * Runs a program through the shell and turns its results into values a test can compare. runTool
 * builds one quoted command line, sends both output streams to files in a TempDir, and loads them
 * with readText before that folder is removed. parseSummary reads a summary line from left to
 * right with small take helpers that share one string_view and cut off what they have matched. The
 * WAV functions go through libsndfile and use interleaved float samples.
 */
#include "tool_runner.h"

#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace zel::test {

namespace {

// Inside single quotes the shell treats only the quote itself as special, so each one closes the
// string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string quoted(const std::string& word) {
    std::string result = "'";
    for (const char c : word) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

} // namespace

ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& environment) {
    const TempDir capture;
    // The environment stays unquoted, since the shell would take a quoted NAME=value for the
    // program's name instead of an assignment.
    std::string command = environment.empty() ? std::string() : environment + " ";
    command += quoted(program);
    for (const std::string& argument : arguments) {
        command += " " + quoted(argument);
    }
    // Standard input comes from /dev/null, so a tool that reads it sees end of file at once
    // instead of waiting on the terminal.
    command += " >" + quoted(capture.file("out").string()) + " 2>" + quoted(capture.file("err").string()) +
               " </dev/null";
    const int status = std::system(command.c_str());
    ToolRun run;
    // The result of system() is a wait status, or -1 when no child could be made, so the exit code
    // may be extracted only after WIFEXITED holds.
    run.exited = status != -1 && WIFEXITED(status);
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    run.out = readText(capture.file("out"));
    run.err = readText(capture.file("err"));
    return run;
}

WavData readWav(const std::filesystem::path& path) {
    WavData data;
    // libsndfile wants the format field zeroed before it opens a file for reading, which the empty
    // braces ensure.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        data.frames = -1;
        return data;
    }
    data.sampleRate = info.samplerate;
    data.channels = info.channels;
    data.frames = info.frames;
    // The buffer counts single samples while sf_readf_float counts frames: 100 stereo frames need
    // 200 floats.
    data.samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(file, data.samples.data(), info.frames);
    sf_close(file);
    return data;
}

void writeWav(const std::filesystem::path& path, int sampleRate, int channels,
              const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
    // The length is passed in frames, so the sample count is divided by the channels; samples left
    // over from an incomplete last frame are not written.
    sf_writef_float(file, samples.data(),
                    static_cast<sf_count_t>(samples.size() / static_cast<size_t>(channels)));
    sf_close(file);
}

// A file that cannot be opened reads as empty text, without an error.
std::string readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Counts line feeds, so an unterminated last line is left out: "a\nb" gives 1.
int lineCount(const std::string& text) {
    int lines = 0;
    for (const char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

namespace {

// On a mismatch the view stays as it was; on a match it moves past the prefix.
bool takePrefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) {
        return false;
    }
    text.remove_prefix(prefix.size());
    return true;
}

// from_chars ignores the locale, skips no leading blanks and stops at the first character that
// does not fit, so "48000 frames" leaves " frames" for the next step.
template <typename T>
bool takeNumber(std::string_view& text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end == text.data()) {
        return false;
    }
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

// A dBFS figure with exactly two decimals, or "-inf".
bool takeDecibels(std::string_view& text, std::string& value) {
    const size_t end = text.find(' ');
    const std::string_view word = text.substr(0, end);
    const size_t point = word.find('.');
    double number = 0.0;
    std::string_view digits = word;
    // The point must sit three places before the end: in "-6.02" it is at index 2 of 5 characters.
    // The number must also use up the whole word, which rejects "1.2x".
    const bool valid = word == "-inf" || (point != std::string_view::npos && point + 3 == word.size() &&
                                          takeNumber(digits, number) && digits.empty());
    if (!valid) {
        return false;
    }
    value = word;
    text.remove_prefix(word.size());
    return true;
}

} // namespace

std::optional<RenderSummary> parseSummary(const std::string& line) {
    RenderSummary summary;
    std::string_view text = line;
    // The && chain runs in order and stops at the first mismatch; the final empty() rejects text
    // after the line feed.
    const bool valid = takePrefix(text, "peak in ") && takeDecibels(text, summary.peakIn) &&
                       takePrefix(text, " dBFS, peak out ") && takeDecibels(text, summary.peakOut) &&
                       takePrefix(text, " dBFS, ") && takeNumber(text, summary.frames) &&
                       takePrefix(text, " frames, ") && takeNumber(text, summary.seconds) &&
                       takePrefix(text, " s, ") && takeNumber(text, summary.speed) &&
                       takePrefix(text, "x real time\n") && text.empty();
    if (!valid) {
        return std::nullopt;
    }
    return summary;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zel-host-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, which afterwards holds the real folder name.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace zel::test
