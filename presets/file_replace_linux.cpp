#include "presets/file_replace.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zel {
namespace {

namespace fs = std::filesystem;

constexpr int kCreateAttempts = 16;

// A file descriptor closed when it goes out of scope.
class FileHandle final {
public:
    explicit FileHandle(int fd) : fd(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { close(); }

    int get() const { return fd; }
    bool isOpen() const { return fd >= 0; }
    bool close() {
        if (fd < 0)
            return true;
        const bool closed = ::close(fd) == 0;
        fd = -1;
        return closed;
    }

private:
    int fd;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// A new, hidden file beside the target. Its name ends in neither ".txt" nor ".list", so a
// left-over from a crash is never listed as a preset.
std::pair<fs::path, FileHandle> createSibling(const fs::path& target) {
    std::random_device seed;
    std::minstd_rand random(seed());
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        fs::path sibling = target;
        sibling.replace_filename("." + target.filename().native() + ".part" + std::to_string(random()));
        // 0666 before the umask, like any file the user creates.
        const int fd = ::open(sibling.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return {std::move(sibling), FileHandle(fd)};
        if (errno != EEXIST)
            break;
    }
    return {fs::path(), FileHandle(-1)};
}

// Makes the rename itself survive a power cut; a failure here does not undo the saved file.
void syncFolder(const fs::path& folder) {
    FileHandle dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen())
        ::fsync(dir.get());
}

} // namespace

bool replaceFileContents(const fs::path& path, std::string_view bytes) {
    auto [sibling, file] = createSibling(path);
    if (!file.isOpen())
        return false;
    const bool complete = writeAll(file.get(), bytes) && ::fsync(file.get()) == 0;
    const bool closed = file.close();
    if (!complete || !closed || ::rename(sibling.c_str(), path.c_str()) != 0) {
        ::unlink(sibling.c_str());
        return false;
    }
    syncFolder(path.parent_path());
    return true;
}

} // namespace zel
