// Saving when the disk or the folder says no, and the hidden files an interrupted save leaves behind.
#include "presets/file_replace.h"
#include "presets/preset_library.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace zel {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

constexpr std::string_view kOld = "zel-state 1\nold\n";
// The longest file name most Linux file systems allow, less ".txt".
constexpr size_t kLongestName = 255 - 4;

// Members are initialised in the order they are declared, so temp has to stay above root, which is
// built from its path. The fixture does not create root; a test that needs the folder beforehand
// makes it.
class PresetSaveTest : public ::testing::Test {
protected:
    test::TempFolder temp;
    fs::path root = temp.path() / "com.vemko.tovrin";

    std::vector<std::string> folderContents() const { return test::sortedNames(root); }
};

// Each row: how the folder is spoilt, the name saved, and the reason the user reads.
struct FailureCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // folder as an argument.
    void (*spoil)(const fs::path& root);
    std::string name;
    std::string problem;
};

TEST_F(PresetSaveTest, AFailedSaveSaysWhyAndKeepsTheOldFile) {
    const FailureCase cases[] = {
        {"a name longer than the folder allows", [](const fs::path&) {}, std::string(kLongestName + 1, 'n'),
         "name too long"},
        {"a folder where the file would go",
         [](const fs::path& r) { fs::create_directories(r / "Pump.txt"); }, "Pump", "a folder has the name"},
        {"the preset folder is a file",
         [](const fs::path& r) {
             // The folder has to go first, since a file cannot be written at a path that a
             // directory holds.
             fs::remove_all(r);
             writeFile(r, "not a folder");
         },
         "Pump", "no preset folder"},
    };
    for (const FailureCase& c : cases) {
        // The rows share one root, and a row may leave it as a file or with a folder in it.
        // remove_all clears either, so no row depends on the one before.
        fs::remove_all(root);
        fs::create_directories(root);
        writeFile(root / "Old.txt", kOld);
        c.spoil(root);
        // Built after the spoiling, so the constructor meets the damaged folder too.
        PresetLibrary library(root);
        std::string problem;
        EXPECT_FALSE(library.save(c.name, "zel-state 1\nnew\n", &problem)) << c.what;
        EXPECT_EQ(problem, c.problem) << c.what;
        // In the last row root is a file and Old.txt went with the folder, so there is nothing to
        // look into.
        if (fs::is_directory(root)) {
            EXPECT_EQ(readFile(root / "Old.txt"), kOld) << c.what;
            for (const std::string& file : folderContents())
                EXPECT_FALSE(isUnfinishedReplacement(file)) << c.what << ": " << file;
        }
    }
}

TEST(SaveProblemText, NamesWhatTheUserCanDoSomethingAbout) {
    const std::pair<int, std::string_view> cases[] = {
        {ENOSPC, "disk full"},         {EROFS, "folder is read-only"},  {EACCES, "no permission"},
        {EPERM, "no permission"},      {ENAMETOOLONG, "name too long"}, {EISDIR, "a folder has the name"},
        {ENOTDIR, "no preset folder"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(saveProblemText(std::error_code(code, std::system_category())), text) << code;
    // A missing file has its own wording when reading, which the save table does not list.
    EXPECT_EQ(readProblemText(std::error_code(ENOENT, std::system_category())), "no such preset");
    EXPECT_EQ(readProblemText(std::error_code(EACCES, std::system_category())), "no permission");
    // An error without a wording of its own must still give the user some text.
    EXPECT_FALSE(saveProblemText(std::error_code(EIO, std::system_category())).empty());
}

// The file size limit stands in for a full disk: the write stops part-way through, as it would there.
TEST_F(PresetSaveTest, AWriteThatStopsPartWayKeepsTheOldFileWhole) {
    fs::create_directories(root);
    writeFile(root / "Pump.txt", kOld);
    PresetLibrary library(root);

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Just the soft limit is lowered. The hard limit stays as it was, which lets an unprivileged
    // process raise the soft one again afterwards.
    rlimit small = before;
    small.rlim_cur = 8;
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it leaves
    // the write to fail with an error that save can report. Eight bytes do not even hold the
    // 12-byte first line.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string problem;
    const bool saved = library.save("Pump", "zel-state 1\nfar longer than eight bytes\n", &problem);
    // Both settings apply to the whole process, so they are put back before the expectations run
    // and before any other test writes a file.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(problem.empty());
    EXPECT_EQ(readFile(root / "Pump.txt"), kOld);
    // The half-written hidden file must be gone as well, not just the old preset intact.
    EXPECT_EQ(folderContents(), std::vector<std::string>{"Pump.txt"});
}

// 251 letters and ".txt" make 255 bytes. A hidden file named after the target with a suffix added
// would be too long here, so the save needs a shorter name for it. The test does not create the
// folder first.
TEST_F(PresetSaveTest, TheLongestNameTheFolderAllowsSavesAndLoads) {
    PresetLibrary library(root);
    const std::string name(kLongestName, 'n');
    std::string problem;
    ASSERT_TRUE(library.save(name, "zel-state 1\nlong\n", &problem)) << problem;
    EXPECT_EQ(library.list(), std::vector<std::string>{name});
    EXPECT_EQ(library.read(name), "zel-state 1\nlong\n");
}

TEST_F(PresetSaveTest, LeftOversOfInterruptedSavesGoAtTheNextListingOrSave) {
    for (const bool bySave : {false, true}) {
        fs::remove_all(root);
        fs::create_directories(root);
        // Both forms a save has used for its hidden file; the others are the user's own.
        for (std::string_view file : {".Pump.txt.part1234", ".save.part99", ".favourites.list.part7"})
            writeFile(root / file, "zel-state 1\ncut");
        // Near misses that must survive: "notes.part3" has no leading dot, ".part5" nothing before
        // the ending, ".x.part" no digits, and ".y.partial1" more letters after "part".
        for (std::string_view file :
             {"Pump.txt", ".hidden.txt", "notes.part3", ".part5", ".x.part", ".y.partial1"})
            writeFile(root / file, "zel-state 1\n");

        PresetLibrary library(root);
        if (bySave)
            ASSERT_TRUE(library.save("Other", "zel-state 1\n"));
        else
            library.list();

        std::vector<std::string> expected{".hidden.txt", ".part5",   ".x.part",
                                          ".y.partial1", "Pump.txt", "notes.part3"};
        // The names are in byte order, dots before capitals before small letters, so "Other.txt"
        // belongs at index 4, just ahead of "Pump.txt".
        if (bySave)
            expected.insert(expected.begin() + 4, "Other.txt");
        EXPECT_EQ(folderContents(), expected) << (bySave ? "save" : "listing");
    }
}

TEST_F(PresetSaveTest, TheHiddenFileOfASaveInProgressStays) {
    fs::create_directories(root);
    const fs::path running = root / ".save.part42";
    // A flock lock belongs to the open file description, so another open of the file in this same
    // process conflicts with it just as one from a second instance would.
    const int fd = ::open(running.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0); // as a save in another instance holds it

    PresetLibrary(root).list();
    EXPECT_TRUE(fs::exists(running));

    ::close(fd);
    // Closing the descriptor drops the lock. The same file now counts as a left-over, and the next
    // listing removes it.
    PresetLibrary(root).list();
    EXPECT_FALSE(fs::exists(running));
}

} // namespace
} // namespace zel
