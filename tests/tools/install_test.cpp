// scripts/install as a user runs it: stripped copies in the user's plug-in and program folders, a build
// tree that keeps its symbols, and an uninstall that takes both away.

#include "tool_runner.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zel::test {
namespace {

namespace fs = std::filesystem;

// The section names of a 64-bit ELF file; empty when it is not one.
std::vector<std::string> sectionNames(const fs::path& path) {
    const std::string bytes = readText(path);
    Elf64_Ehdr header{};
    // A file shorter than the ELF header gives an empty list, as does one with the wrong magic
    // bytes or class. Callers have to check for an empty list before they look for a missing
    // section, or an unreadable file would pass as a stripped one.
    if (bytes.size() < sizeof(header)) {
        return {};
    }
    std::memcpy(&header, bytes.data(), sizeof(header));
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
        return {};
    }
    // Headers are copied out with memcpy because the string's bytes need not be aligned for an
    // Elf64_Shdr. An entry that would run past the end of the file comes back zeroed instead of
    // being read.
    const auto sectionAt = [&](size_t index) {
        Elf64_Shdr section{};
        const size_t offset = header.e_shoff + index * sizeof(Elf64_Shdr);
        if (offset + sizeof(section) <= bytes.size()) {
            std::memcpy(&section, bytes.data() + offset, sizeof(section));
        }
        return section;
    };
    const Elf64_Shdr names = sectionAt(header.e_shstrndx);
    std::vector<std::string> result;
    for (size_t i = 0; i < header.e_shnum; ++i) {
        // sh_name is an offset into the string table that e_shstrndx selects, so a name's place in
        // the file is the table's offset plus its own.
        const size_t at = names.sh_offset + sectionAt(i).sh_name;
        if (at < bytes.size()) {
            result.emplace_back(bytes.c_str() + at);
        }
    }
    return result;
}

bool hasSection(const std::vector<std::string>& names, const std::string& wanted) {
    return std::find(names.begin(), names.end(), wanted) != names.end();
}

class Install : public testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so the tests need no check of
        // their own.
        if (std::string(ZEL_MODULE_PATH).empty()) {
            GTEST_SKIP() << "the module is not built";
        }
    }

    // Runs the script with HOME set to the temporary directory, so that what it installs lands
    // where module_, host_ and bundle_ look.
    ToolRun script(const std::vector<std::string>& arguments) {
        std::vector<std::string> words{std::string(ZEL_SOURCE_DIR) + "/scripts/install"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return runTool("bash", words, "HOME='" + homeDir_.string() + "'");
    }

    // Has to stay the first member: members are initialised in declaration order and the paths
    // below are built from it.
    TempDir home_;
    fs::path homeDir_ = home_.file("").parent_path();
    fs::path build_ = fs::path(ZEL_MODULE_PATH).parent_path();
    fs::path module_ = home_.file(".clap/vemko-tovrin.clap");
    fs::path host_ = home_.file(".local/bin/zel-host");
    fs::path bundle_ = home_.file(".vst3/vemko-tovrin.vst3");
    fs::path bundleModule_ = bundle_ / "Contents" / "x86_64-linux" / "vemko-tovrin.so";
};

TEST_F(Install, StrippedCopiesThatStillLoad) {
    const ToolRun run = script({build_.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The " (" after the path pins its end, so a longer path that merely begins the same way does
    // not match.
    EXPECT_NE(run.out.find("installed " + module_.string() + " ("), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("installed " + host_.string() + " ("), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("installed " + bundle_.string() + " ("), std::string::npos) << run.out;
    for (const fs::path& installed : {module_, host_, bundleModule_}) {
        const std::vector<std::string> sections = sectionNames(installed);
        ASSERT_FALSE(sections.empty()) << installed;
        EXPECT_FALSE(hasSection(sections, ".symtab")) << installed;
        EXPECT_FALSE(hasSection(sections, ".debug_info")) << installed;
    }
    // Shows that the copy was stripped and not the file it was made from.
    EXPECT_TRUE(hasSection(sectionNames(ZEL_MODULE_PATH), ".symtab")) << "the build tree keeps its symbols";
    EXPECT_LT(fs::file_size(module_), fs::file_size(ZEL_MODULE_PATH));

    // Running the installed host on the installed module shows that stripping left what dynamic
    // loading needs.
    const ToolRun info = runTool(host_.string(), {"info", module_.string()});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("name:        Tovrin\n"), std::string::npos) << info.out;
}

TEST_F(Install, AgainReplacesThenUninstallRemoves) {
    ASSERT_EQ(script({build_.string()}).exitCode, 0);
    // Stands in for an earlier install, so the next run has to overwrite a file that already
    // exists.
    std::ofstream(module_, std::ios::trunc) << "an older module";
    ASSERT_EQ(script({build_.string()}).exitCode, 0);
    EXPECT_NE(readText(module_), "an older module");
    // Nothing else may be in the folder, such as a temporary or backup file from the replacement.
    for (const auto& entry : fs::directory_iterator(module_.parent_path())) {
        EXPECT_EQ(entry.path().filename(), "vemko-tovrin.clap") << "left beside it: " << entry.path();
    }
    // A file an older build left inside the bundle goes with it.
    std::ofstream(bundle_ / "Contents" / "stale.txt") << "from an older build";
    ASSERT_EQ(script({build_.string()}).exitCode, 0);
    EXPECT_FALSE(fs::exists(bundle_ / "Contents" / "stale.txt"));
    EXPECT_TRUE(fs::exists(bundleModule_));
    for (const auto& entry : fs::directory_iterator(bundle_.parent_path())) {
        EXPECT_EQ(entry.path().filename(), "vemko-tovrin.vst3") << "left beside it: " << entry.path();
    }

    const ToolRun removed = script({"--uninstall"});
    ASSERT_EQ(removed.exitCode, 0) << removed.err;
    // The whole output is compared, so the order of module, host and bundle counts too.
    EXPECT_EQ(removed.out, "removed " + module_.string() + "\nremoved " + host_.string() + "\nremoved " +
                               bundle_.string() + "\n");
    EXPECT_FALSE(fs::exists(module_));
    EXPECT_FALSE(fs::exists(host_));
    EXPECT_FALSE(fs::exists(bundle_));
    // With nothing left to remove, uninstalling still succeeds and prints nothing.
    const ToolRun again = script({"--uninstall"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "");
}

TEST_F(Install, MissingBuildFails) {
    const ToolRun run = script({home_.file("no-build").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("is not built"), std::string::npos) << run.err;
    // A failed run must not leave a module behind.
    EXPECT_FALSE(fs::exists(module_));
}

} // namespace
} // namespace zel::test
