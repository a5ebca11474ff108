// tests/support/ScratchDir.cpp — scratch directories through std::filesystem, so the same code
// serves the native and the Windows test builds.
#include "support/ScratchDir.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

// The name joins a random number with a serial shared by every object in the process, so two
// objects never try the same name. create_directory fails on an existing folder, which leads to
// another attempt. If all 100 attempts fail, Dir stays empty.
CScratchDir::CScratchDir() {
    static std::atomic<unsigned> serial{0};
    std::random_device random;
    const auto base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            base / ("ulmeta-test-" + std::to_string(random()) + "-" + std::to_string(++serial));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            // The trailing separator lets Sub append a relative path directly, e.g. Dir "/tmp/x/"
            // plus "a.txt".
            Dir = candidate.string() + static_cast<char>(fs::path::preferred_separator);
            return;
        }
    }
}

CScratchDir::~CScratchDir() {
    // An empty Dir means no directory was created, so there is nothing to remove.
    if (Dir.empty()) return;
    std::error_code error;
    // The error_code overload keeps a removal failure from throwing out of the destructor.
    fs::remove_all(fs::path(Dir), error);
}

std::string CScratchDir::Sub(const std::string& relative, bool asDir) const {
    std::string path = Dir + relative;
    if (asDir) {
        std::error_code error;
        // Missing parents are made too. Errors are ignored, and the path is returned either way.
        fs::create_directories(fs::path(path), error);
        path += static_cast<char>(fs::path::preferred_separator);
    }
    return path;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file leaves the stream failed, so the iterator range is empty and the result is
    // "".
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // True only when the file opened and every byte was written.
    return static_cast<bool>(out);
}
