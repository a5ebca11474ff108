// tests/platform/FileShareTest.cpp — the shared-read open used to stream attachments.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/FileShare.h"

namespace {
#ifdef _WIN32
// Lets one test body check the writer's result on both platforms: it is compared against whether
// the read-write fopen returned null.
constexpr bool kWritersRefused = true;   // the open shares reading only
#else
constexpr bool kWritersRefused = false;  // POSIX has no mandatory sharing modes
#endif

// Names a file in the system temp folder that is unique per live object, because the object's own
// address is part of the name. The object never creates the file itself.
struct CTempPath {
    CTempPath() : Path((std::filesystem::temp_directory_path() /
                        ("ulmeta-share-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".bin"))
                           .string()) {}
    // The error_code overload of remove reports failure instead of throwing, so the destructor
    // also copes with a file that was never made, as in the missing-file test.
    ~CTempPath() {
        std::error_code ignored;
        std::filesystem::remove(Path, ignored);
    }
    std::string Path;
};
}  // namespace

TEST(OpenReadShared, ReadsAndLetsOthersReadButNotWrite) {
    CTempPath temp;
    // The temporary ofstream is destroyed at the end of this statement, so the three bytes are
    // flushed and closed before the shared open.
    std::ofstream(temp.Path, std::ios::binary) << "abc";
    std::FILE* file = plat::OpenReadShared(temp.Path);
    ASSERT_NE(nullptr, file);
    char buffer[8] = {};
    // Asking for 8 bytes from a 3-byte file returns 3, and the zero-filled rest of the buffer ends
    // the string compared next.
    EXPECT_EQ(3u, std::fread(buffer, 1, sizeof buffer, file));
    EXPECT_EQ("abc", std::string(buffer));

    std::FILE* reader = std::fopen(temp.Path.c_str(), "rb");
    EXPECT_NE(nullptr, reader);
    if (reader) std::fclose(reader);
    std::FILE* writer = std::fopen(temp.Path.c_str(), "r+b");
    EXPECT_EQ(kWritersRefused, writer == nullptr);
    if (writer) std::fclose(writer);
    // The shared handle must be closed before the last open, or that writer would still be refused
    // on Windows.
    std::fclose(file);

    // Once closed, writers are welcome again.
    writer = std::fopen(temp.Path.c_str(), "r+b");
    EXPECT_NE(nullptr, writer);
    if (writer) std::fclose(writer);
}

TEST(OpenReadShared, MissingFileGivesNull) {
    CTempPath temp;
    EXPECT_EQ(nullptr, plat::OpenReadShared(temp.Path + ".missing"));
}
