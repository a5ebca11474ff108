// tests/support/TempDir.cpp — CTempDir on std::filesystem.
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/TempFile.h"

namespace fs = std::filesystem;

CTempDir::CTempDir() {
    // A unique name from the system's own service; the file gives way to a folder of that name.
    const std::string unique = plat::CreateUniqueFile(std::string(), "tdr");
    // Each step ignores its error through the error_code overloads, so nothing here throws.
    std::error_code ignored;
    // The file is removed so that a folder can take over its name.
    fs::remove(unique, ignored);
    fs::create_directory(unique, ignored);
    // Appending an empty element adds the trailing separator, e.g. "a/tdr1" becomes "a/tdr1/".
    Folder = (fs::path(unique) / "").string();
}

CTempDir::~CTempDir() {
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
}

std::string CTempDir::WriteFile(const std::string& name, const std::string& bytes) const {
    const std::string path = Folder + name;
    // An output stream truncates by default, so an existing file of that name is replaced.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<std::string> CTempDir::FileNames() const {
    std::vector<std::string> names;
    std::error_code ignored;
    // With the error_code overload, an unreadable folder gives an empty list instead of an
    // exception. Only bare file names are collected, in the order the directory gives them.
    for (const auto& entry : fs::directory_iterator(Folder, ignored)) names.push_back(entry.path().filename().string());
    return names;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
