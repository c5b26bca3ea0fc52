#pragma once
// Temporary folders, environment variables for one test, and whole-file reads and writes.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace zel::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder final {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zel-presets-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets or unsets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv final {
public:
    ScopedEnv(const char* name, std::optional<std::string_view> value) : name(name) {
        if (const char* old = std::getenv(name))
            previous = old;
        apply(value);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() { apply(previous); }

private:
    void apply(const std::optional<std::string_view>& value) {
        if (value)
            ::setenv(name, std::string(*value).c_str(), 1);
        else
            ::unsetenv(name);
    }

    const char* name;
    std::optional<std::string> previous;
};

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in `folder`, sorted, for comparing what a folder holds with a list.
inline std::vector<std::string> sortedNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

// Points ZEL_PRESETS at one fresh folder for the whole test binary, removed at exit, so that the products
// under test never read or write the user's presets. Call it before the first plug-in is made.
inline const std::filesystem::path& usePrivatePresetFolder() {
    static const TempFolder folder;
    ::setenv("ZEL_PRESETS", folder.path().c_str(), 1);
    return folder.path();
}

} // namespace zel::test
