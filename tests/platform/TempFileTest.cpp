// tests/platform/TempFileTest.cpp — unique temporary files and the content-type table.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/ContentTypes.h"
#include "platform/TempFile.h"
#include "support/TempDir.h"

namespace {

TEST(TempFile, SystemFolderEndsInASeparator) {
    const std::string folder = plat::TempDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.back() == '/' || folder.back() == '\\') << folder;
}

TEST(TempFile, CreatesDistinctEmptyFilesWithThePrefix) {
    CTempDir dir;
    // Two calls with the same folder and prefix must give different names, and both files must
    // exist and be empty.
    const std::string first = plat::CreateUniqueFile(dir.Path(), "smt");
    const std::string second = plat::CreateUniqueFile(dir.Path(), "smt");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    // rfind with position 0 returns 0 only when the name begins with the folder followed by the
    // prefix.
    EXPECT_EQ(0u, first.rfind(dir.Path() + "smt", 0)) << first;
    EXPECT_EQ(2u, dir.FileNames().size());
    EXPECT_EQ("", ReadWholeFile(first));

    // The truncating read-write open empties the file, and fclose flushes the four bytes before
    // they are read back.
    std::FILE* file = plat::OpenReadWriteTruncated(first);
    ASSERT_NE(nullptr, file);
    std::fputs("data", file);
    std::fclose(file);
    EXPECT_EQ("data", ReadWholeFile(first));

    EXPECT_TRUE(plat::RemoveFile(first));
    // Removing an already removed file reports failure, and exactly one file is left.
    EXPECT_FALSE(plat::RemoveFile(first));
    EXPECT_EQ(1u, dir.FileNames().size());
}

TEST(TempFile, MissingFolderGivesNoFile) {
    CTempDir dir;
    // A folder that does not exist gives an empty name instead of a file.
    EXPECT_EQ("", plat::CreateUniqueFile(dir.Path() + "missing/", "smt"));
}

TEST(ContentTypes, KnownUnknownAndCase) {
    EXPECT_EQ("text/plain", plat::ContentTypeForExtension(".txt"));
    // Extensions are matched regardless of case, and unknown or empty extensions give an empty
    // type.
    EXPECT_EQ("image/jpeg", plat::ContentTypeForExtension(".JPG"));
    EXPECT_EQ("", plat::ContentTypeForExtension(".zzq"));
    EXPECT_EQ("", plat::ContentTypeForExtension(""));
    EXPECT_EQ("", plat::BuiltInContentType(".zzq"));
}

}  // namespace
