// tests/platform/FilesTest.cpp — the file operations: program folder, probes, replace, rename
// aside, appending text.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/Files.h"
#include "support/ScratchDir.h"

namespace {

// The program folder is expected to end in a separator, to hold this test binary (with or without
// .exe) and to be writable. The user data folder may be empty but otherwise ends in a separator
// too.
TEST(Files, ProgramDirEndsInASeparatorAndHoldsTheTests) {
    const std::string dir = plat::ProgramDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(dir.back() == '/' || dir.back() == '\\') << dir;
    EXPECT_TRUE(plat::PathExists(dir + "platform_tests") ||
                plat::PathExists(dir + "platform_tests.exe"))
        << dir;
    EXPECT_TRUE(plat::IsDirectoryWritable(dir));
    const std::string user = plat::UserDataDir();
    EXPECT_TRUE(user.empty() || user.back() == '/' || user.back() == '\\') << user;
}

TEST(Files, ReplaceRenameAsideAndProbe) {
    CScratchDir dir;
    EXPECT_TRUE(plat::IsDirectoryWritable(dir.Path()));
    // dir.Path() already ends in a separator, so appending a name with a trailing slash gives a
    // folder path. A folder that does not exist must count as not writable.
    EXPECT_FALSE(plat::IsDirectoryWritable(dir.Path() + "missing/"));
    ASSERT_TRUE(plat::EnsureDirectory(dir.Path() + "a/b/c/"));
    EXPECT_TRUE(plat::PathExists(dir.Path() + "a/b/c"));

    const std::string target = dir.Path() + "target";
    ASSERT_TRUE(plat::WriteFileDurably(target, "old"));
    // The length argument keeps the embedded NUL, so the test sees all 9 bytes; a plain literal
    // would stop at "new".
    ASSERT_TRUE(plat::WriteFileDurably(target + ".tmp", std::string("new\0bytes", 9)));
    ASSERT_TRUE(plat::ReplaceFileAtomically(target + ".tmp", target));
    EXPECT_EQ(std::string("new\0bytes", 9), ReadBytes(target));
    EXPECT_FALSE(plat::PathExists(target + ".tmp"));
    // Replacing from a source that does not exist must fail and leave the target's 9 bytes
    // untouched.
    EXPECT_FALSE(plat::ReplaceFileAtomically(target + ".missing", target));
    EXPECT_EQ(9u, ReadBytes(target).size());

    ASSERT_TRUE(plat::WriteFileDurably(dir.Path() + "taken", "taken"));
    // The rename must refuse to overwrite an existing name and leave that file's content as it
    // was. A free name is accepted, and the source is then gone.
    EXPECT_FALSE(plat::RenameNoReplace(target, dir.Path() + "taken"));
    EXPECT_EQ("taken", ReadBytes(dir.Path() + "taken"));
    EXPECT_TRUE(plat::RenameNoReplace(target, dir.Path() + "aside"));
    EXPECT_FALSE(plat::PathExists(target));
    EXPECT_EQ(9u, ReadBytes(dir.Path() + "aside").size());
}

#ifndef _WIN32
// What an interrupted save left under the temporary name never lends the new file its mode or
// sends the bytes elsewhere: the file is made anew, readable by its owner only.
TEST(Files, DurableWriteMakesANewOwnerOnlyFile) {
    const struct {
        const char* Name;
        // When Link is set, the temporary name becomes a symlink to "elsewhere", whose mode is
        // Mode. Otherwise the prepared file is moved under the temporary name together with its
        // mode.
        bool Link;      // a symbolic link to another file, else a plain file
        mode_t Mode;    // of the stale file (or the link's target)
    } cases[] = {
        {"nothing there", false, 0},
        {"a stale file readable by all", false, 0644},
        {"a stale file writable by all", false, 0666},
        {"a stale file without rights", false, 0},
        {"a link to another file", true, 0644},
    };
    for (const auto& c : cases) {
        CScratchDir dir;
        const std::string temp = dir.Path() + "Ulmeta.dat.tmp";
        const std::string elsewhere = dir.Path() + "elsewhere";
        ASSERT_TRUE(WriteBytes(elsewhere, "other"));
        // In "nothing there" the mode 0 lands on "elsewhere", and no temporary file exists.
        ASSERT_EQ(0, ::chmod(elsewhere.c_str(), c.Mode)) << c.Name;
        if (c.Link) {
            ASSERT_EQ(0, ::symlink(elsewhere.c_str(), temp.c_str())) << c.Name;
        } else if (std::string(c.Name) != "nothing there") {
            ASSERT_EQ(0, ::rename(elsewhere.c_str(), temp.c_str())) << c.Name;
            // The stale file was moved away, so a fresh "elsewhere" is written; it must still say
            // "other" after the durable write.
            ASSERT_TRUE(WriteBytes(elsewhere, "other"));
        }
        ASSERT_TRUE(plat::WriteFileDurably(temp, "secret")) << c.Name;
        struct stat st {};
        // lstat does not follow links. A symlink still sitting at the temporary name would fail
        // S_ISREG instead of reporting its target.
        ASSERT_EQ(0, ::lstat(temp.c_str(), &st)) << c.Name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << c.Name;
        // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits, so only 0600 passes.
        EXPECT_EQ(0600u, st.st_mode & 07777u) << c.Name << std::oct << ": mode " << (st.st_mode & 07777u);
        EXPECT_EQ("secret", ReadBytes(temp)) << c.Name;
        ::chmod(elsewhere.c_str(), 0600);
        EXPECT_EQ("other", ReadBytes(elsewhere)) << c.Name;
    }
}
#else
// A file left hidden or read-only by someone under the temporary name is replaced by a plain new
// one (writing over a hidden file with plain attributes is refused, which made every save fail).
TEST(Files, DurableWriteMakesANewPlainFile) {
    // ARCHIVE is an ordinary attribute, run next to the three that can block a plain overwrite.
    const DWORD attributes[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_READONLY,
                                FILE_ATTRIBUTE_ARCHIVE};
    for (const DWORD stale : attributes) {
        CScratchDir dir;
        const std::string temp = dir.Path() + "Ulmeta.dat.tmp";
        ASSERT_TRUE(WriteBytes(temp, "stale"));
        ASSERT_TRUE(SetFileAttributesA(temp.c_str(), stale)) << stale;
        ASSERT_TRUE(plat::WriteFileDurably(temp, "secret")) << stale;
        EXPECT_EQ("secret", ReadBytes(temp)) << stale;
        // Only hidden, system and read-only must be gone; archive may remain set on the new file.
        const DWORD now = GetFileAttributesA(temp.c_str());
        EXPECT_EQ(0u, now & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY))
            << stale << ": " << now;
    }
}
#endif

// Folders are made as far as they are missing; something else in the way fails and stays.
TEST(Files, EnsureDirectoryMakesWhatIsMissing) {
    // Each case gets a fresh scratch folder holding "have/", the plain file "file" and
    // "have/file2". A plain file anywhere on the path must make the call fail.
    const struct {
        const char* Name;
        const char* Path;  // below the scratch folder, where "file" is a plain file
        bool Made;
    } cases[] = {
        {"exists", "", true},
        {"exists, no trailing separator", "have", true},
        {"one level", "have/new/", true},
        {"three levels", "x/y/z/", true},
        {"three levels, no trailing separator", "p/q/r", true},
        {"a file where the folder should be", "file", false},
        {"a file on the way", "file/sub/", false},
        {"a file on the way, deeper", "have/file2/sub/deeper/", false},
    };
    for (const auto& c : cases) {
        CScratchDir dir;
        ASSERT_TRUE(plat::EnsureDirectory(dir.Path() + "have/"));
        ASSERT_TRUE(WriteBytes(dir.Path() + "file", "keep"));
        ASSERT_TRUE(WriteBytes(dir.Path() + "have/file2", "keep"));
        std::string folder = dir.Path() + c.Path;
        EXPECT_EQ(c.Made, plat::EnsureDirectory(folder)) << c.Name;
        // The separator is added because the writable probe is given folder paths that end in one.
        // Made then also means the folder can actually be used.
        if (folder.back() != '/' && folder.back() != '\\') folder += '/';
        EXPECT_EQ(c.Made, plat::IsDirectoryWritable(folder)) << c.Name << ": a folder one can use";
        // A failed attempt must neither replace nor remove the plain files that stand in its way.
        EXPECT_EQ("keep", ReadBytes(dir.Path() + "file")) << c.Name;
        EXPECT_EQ("keep", ReadBytes(dir.Path() + "have/file2")) << c.Name;
    }
}

TEST(Files, InputFileTellsMissingFromUnreadable) {
    CScratchDir dir;
    plat::CInputFile file;
    EXPECT_EQ(plat::CInputFile::kMissing, file.Open(dir.Path() + "none"));
    // A path that is not a readable file is expected to give kFailed, kept distinct from kMissing
    // for a name that does not exist.
    EXPECT_EQ(plat::CInputFile::kFailed, file.Open(dir.Sub("folder", true)));
    ASSERT_TRUE(WriteBytes(dir.Path() + "data", "0123456789"));
    ASSERT_EQ(plat::CInputFile::kOpened, file.Open(dir.Path() + "data"));
    char buffer[8];
    // The ten bytes come back in reads of 8 and then the remaining 2, and end of file gives 0.
    EXPECT_EQ(8u, file.Read(buffer, 8));
    EXPECT_EQ(2u, file.Read(buffer, 8));
    EXPECT_EQ(0u, file.Read(buffer, 8));
}

TEST(Files, AppendTextKeepsWhatIsThereAndWritesTextMode) {
    CScratchDir dir;
    const std::string path = dir.Path() + "log";
    ASSERT_TRUE(plat::AppendText(path, "a\n"));
    ASSERT_TRUE(plat::AppendText(path, "b\nc\n"));
#ifdef _WIN32
    // Text mode on Windows writes each "\n" as "\r\n", and the second append follows the first
    // instead of replacing it.
    EXPECT_EQ("a\r\nb\r\nc\r\n", ReadBytes(path));
#else
    EXPECT_EQ("a\nb\nc\n", ReadBytes(path));
#endif
    // AppendText does not create a missing parent folder; it reports failure.
    EXPECT_FALSE(plat::AppendText(dir.Path() + "missing/log", "x"));
}

}  // namespace
