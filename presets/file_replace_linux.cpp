#include "presets/file_replace.h"
#include "presets/file_replace_platform.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

// A new, hidden file beside the target, locked while it is written: a lock that can be taken tells a
// left-over of an interrupted save from one in progress. Its name does not grow with the target's, so
// even a target name of the longest length the folder allows has room for it, and it ends in neither
// ".txt" nor ".list", so it is never listed as a preset.
std::pair<fs::path, FileHandle> createSibling(const fs::path& target, std::error_code& error) {
    std::random_device seed;
    std::minstd_rand random(seed());
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        fs::path sibling = target;
        sibling.replace_filename(".save.part" + std::to_string(random()));
        // 0666 before the umask, like any file the user creates.
        FileHandle file(::open(sibling.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (file.isOpen() && ::flock(file.get(), LOCK_EX) == 0)
            return {std::move(sibling), std::move(file)};
        error = std::error_code(errno, std::system_category());
        if (file.isOpen()) {
            ::unlink(sibling.c_str());
            break;
        }
        if (errno != EEXIST)
            break;
    }
    return {fs::path(), FileHandle(-1)};
}

// A short write that set no error (a write of nothing) still needs a reason.
std::error_code lastError() {
    return std::error_code(errno != 0 ? errno : EIO, std::system_category());
}

// Write beside, then rename over.
bool writeAndRename(const fs::path& path, std::string_view bytes, std::error_code& error) {
    auto [sibling, file] = createSibling(path, error);
    if (!file.isOpen())
        return false;
    errno = 0;
    if (!writeAll(file.get(), bytes) || ::fsync(file.get()) != 0) {
        error = lastError();
        ::unlink(sibling.c_str());
        return false;
    }
    // The rename comes before the close, so the lock holds until the file has its final name; the content
    // is on the disk by then, so a failing close changes nothing.
    if (::rename(sibling.c_str(), path.c_str()) != 0) {
        error = lastError();
        ::unlink(sibling.c_str());
        return false;
    }
    return true;
}

// Removes `name` in `folder` when no one holds its lock and it is still the file that was locked.
void removeWhenAbandoned(int folder, const char* name) {
    FileHandle file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    struct stat locked {};
    struct stat named {};
    if (::fstat(file.get(), &locked) != 0 || ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISREG(locked.st_mode) && locked.st_ino == named.st_ino && locked.st_dev == named.st_dev)
        ::unlinkat(folder, name, 0);
}

// Makes the rename itself survive a power cut; a failure here does not undo the saved file.
void syncFolder(const fs::path& folder) {
    FileHandle dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen())
        ::fsync(dir.get());
}

} // namespace

bool replaceOnce(const fs::path& path, std::string_view bytes, std::error_code& error) {
    if (!writeAndRename(path, bytes, error))
        return false;
    syncFolder(path.parent_path());
    return true;
}

bool siblingVanished(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory;
}

void removeUnfinishedReplacements(const fs::path& folder) {
    FileHandle dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.isOpen())
        return;
    DIR* stream = ::fdopendir(::dup(dir.get()));
    if (stream == nullptr)
        return;
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(stream))
        if (isUnfinishedReplacement(entry->d_name))
            candidates.emplace_back(entry->d_name);
    ::closedir(stream);
    for (const std::string& name : candidates)
        removeWhenAbandoned(dir.get(), name.c_str());
}

bool isDiskFull(const std::error_code& error) {
    return error == std::errc::no_space_on_device ||
           (error.category() == std::system_category() && error.value() == EDQUOT);
}

} // namespace zel
