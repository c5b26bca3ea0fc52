#include "presets/file_replace.h"
#include "presets/file_replace_platform.h"
#include "presets/utf8_path.h"

#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zel {
namespace {

namespace fs = std::filesystem;

constexpr int kCreateAttempts = 16;
// WriteFile takes at most a DWORD at a time.
constexpr size_t kLargestWrite = 1u << 30;

// A file handle closed when it goes out of scope.
class FileHandle final {
public:
    explicit FileHandle(HANDLE handle) : handle(handle) {}
    FileHandle(FileHandle&& other) noexcept : handle(std::exchange(other.handle, INVALID_HANDLE_VALUE)) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { close(); }

    HANDLE get() const { return handle; }
    bool isOpen() const { return handle != INVALID_HANDLE_VALUE; }
    bool close() {
        if (handle == INVALID_HANDLE_VALUE)
            return true;
        const bool closed = CloseHandle(handle) != 0;
        handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle;
};

bool writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kLargestWrite));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

std::error_code lastError() {
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

// A new, hidden file beside the target, opened without sharing while it is written, so a left-over of an
// interrupted save can be deleted and one in progress cannot. Its name does not grow with the target's and
// ends in neither ".txt" nor ".list", so it is never listed as a preset. Wide-character calls throughout:
// the folder may hold any letter of any script.
std::pair<fs::path, FileHandle> createSibling(const fs::path& target, std::error_code& error) {
    std::random_device seed;
    std::minstd_rand random(seed());
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        fs::path sibling = target;
        sibling.replace_filename(L".save.part" + std::to_wstring(random()));
        HANDLE file = CreateFileW(sibling.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return {std::move(sibling), FileHandle(file)};
        error = lastError();
        if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    return {fs::path(), FileHandle(INVALID_HANDLE_VALUE)};
}

} // namespace

bool replaceOnce(const fs::path& path, std::string_view bytes, std::error_code& error) {
    auto [sibling, file] = createSibling(path, error);
    if (!file.isOpen())
        return false;
    if (!writeAll(file.get(), bytes) || FlushFileBuffers(file.get()) == 0) {
        error = lastError();
        file.close();
        DeleteFileW(sibling.c_str());
        return false;
    }
    if (!file.close()) {
        error = lastError();
        DeleteFileW(sibling.c_str());
        return false;
    }
    // Write-through: the call returns once the rename itself is on the disk.
    if (!MoveFileExW(sibling.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = lastError();
        DeleteFileW(sibling.c_str());
        return false;
    }
    return true;
}

bool siblingVanished(const std::error_code& error) {
    return error.value() == ERROR_FILE_NOT_FOUND;
}

void removeUnfinishedReplacements(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::path> candidates;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (isUnfinishedReplacement(utf8Name(it->path().filename())))
            candidates.push_back(it->path());
    }
    // A save in progress holds its file open without sharing, so its delete fails and the file stays.
    for (const fs::path& candidate : candidates)
        DeleteFileW(candidate.c_str());
}

bool isDiskFull(const std::error_code& error) {
    if (error == std::errc::no_space_on_device)
        return true;
    return error.category() == std::system_category() &&
           (error.value() == ERROR_DISK_FULL || error.value() == ERROR_HANDLE_DISK_FULL);
}

} // namespace zel
