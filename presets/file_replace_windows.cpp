#include "presets/file_replace.h"

#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>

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

// A new file beside the target. Its name ends in neither ".txt" nor ".list", so a left-over from a crash is
// never listed as a preset. Wide-character calls throughout: the folder may hold any letter of any script.
std::pair<fs::path, FileHandle> createSibling(const fs::path& target) {
    std::random_device seed;
    std::minstd_rand random(seed());
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        fs::path sibling = target;
        sibling.replace_filename(L"." + target.filename().wstring() + L".part" + std::to_wstring(random()));
        HANDLE file = CreateFileW(sibling.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return {std::move(sibling), FileHandle(file)};
        if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    return {fs::path(), FileHandle(INVALID_HANDLE_VALUE)};
}

} // namespace

bool replaceFileContents(const fs::path& path, std::string_view bytes) {
    auto [sibling, file] = createSibling(path);
    if (!file.isOpen())
        return false;
    const bool complete = writeAll(file.get(), bytes) && FlushFileBuffers(file.get()) != 0;
    const bool closed = file.close();
    // Write-through: the call returns once the rename itself is on the disk.
    if (!complete || !closed ||
        !MoveFileExW(sibling.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(sibling.c_str());
        return false;
    }
    return true;
}

} // namespace zel
