// platform/TempFile.h — temporary files for the composed mail and the export. Any thread.
#pragma once
#include <cstdio>
#include <string>

#include "platform/Files.h"  // RemoveFile

namespace plat {

// The system's temporary folder, ending in its path separator; empty when the system has none.
// Windows: GetTempPathA (room for 260 characters). POSIX: $TMPDIR, else "/tmp".
std::string TempDirectory();

// Creates a new, empty file with a unique name in directory (which must end in a separator or be
// empty for the system's folder), its name starting with the three-letter prefix (Windows:
// GetTempFileNameA with unique number 0; POSIX: mkstemp on "<prefix>XXXXXX"). Returns the path;
// empty when nothing could be created.
std::string CreateUniqueFile(const std::string& directory, const std::string& prefix);

// Opens an existing file for reading and writing in binary mode, emptied, others denied write
// access (Windows); null on failure.
std::FILE* OpenReadWriteTruncated(const std::string& path);

}  // namespace plat
