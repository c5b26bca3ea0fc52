#include "presets/file_replace.h"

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

std::error_code lastError() {
    const DWORD code = GetLastError();
    return std::error_code(static_cast<int>(code != 0 ? code : ERROR_WRITE_FAULT), std::system_category());
}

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

// A new, hidden file beside the target, opened without sharing: while a save writes it, nothing else can
// open or delete it, which tells a left-over of an interrupted save from one in progress. Its name does
// not grow with the target's, and it ends in neither ".txt" nor ".list", so it is never listed as a
// preset. Wide-character calls throughout: the folder may hold any letter of any script.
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

bool replaceFileContents(const fs::path& path, std::string_view bytes, std::error_code* error) {
    std::error_code reason;
    auto [sibling, file] = createSibling(path, reason);
    bool replaced = file.isOpen();
    if (replaced && !(writeAll(file.get(), bytes) && FlushFileBuffers(file.get()) != 0)) {
        reason = lastError();
        replaced = false;
    }
    if (file.isOpen() && !file.close() && replaced) {
        reason = lastError();
        replaced = false;
    }
    // Write-through: the call returns once the rename itself is on the disk.
    if (replaced &&
        !MoveFileExW(sibling.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        reason = lastError();
        replaced = false;
    }
    if (!replaced) {
        if (!sibling.empty())
            DeleteFileW(sibling.c_str());
        if (error != nullptr)
            *error = reason;
    }
    return replaced;
}

// A save in progress holds its file open without sharing, so its deletion fails and it stays.
void removeUnfinishedReplacements(const fs::path& folder) {
    std::vector<fs::path> candidates;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::u8string name = it->path().filename().u8string();
        if (isUnfinishedReplacement(
                std::string_view(reinterpret_cast<const char*>(name.data()), name.size())))
            candidates.push_back(it->path());
    }
    for (const fs::path& candidate : candidates)
        DeleteFileW(candidate.c_str());
}

} // namespace zel
