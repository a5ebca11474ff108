// tests/support/ScratchDir.h — CScratchDir: a fresh directory below the system's temporary folder,
// removed with everything in it when the object ends. Test thread.
#pragma once
#include <string>

class CScratchDir {
public:
    CScratchDir();
    ~CScratchDir();
    CScratchDir(const CScratchDir&) = delete;
    CScratchDir& operator=(const CScratchDir&) = delete;

    // The directory with a trailing separator.
    const std::string& Path() const { return Dir; }
    // Path() + relative; a trailing separator is added when asDir is set (the directory is made).
    std::string Sub(const std::string& relative, bool asDir = false) const;

private:
    std::string Dir;
};

// Whole-file helpers for fixtures: binary, no line-end translation. ReadBytes gives "" for a
// missing file.
std::string ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::string& bytes);
