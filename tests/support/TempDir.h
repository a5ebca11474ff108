// tests/support/TempDir.h — CTempDir: a fresh folder for one test, removed with everything in it.
#pragma once
#include <string>
#include <vector>

class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    // The folder, ending in the system's separator (as a temp-folder path does).
    const std::string& Path() const { return Folder; }
    // Writes a file in the folder (binary) and returns its path.
    std::string WriteFile(const std::string& name, const std::string& bytes) const;
    // The names of the files in the folder.
    std::vector<std::string> FileNames() const;

private:
    std::string Folder;
};

// The whole content of a file, read in binary mode; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
