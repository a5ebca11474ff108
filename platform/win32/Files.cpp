// platform/win32/Files.cpp — the file operations on Windows: GetModuleFileNameA, the roaming
// application data folder, FlushFileBuffers before MoveFileExA. Any thread.
#include "platform/Files.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <string>

namespace plat {
namespace {

// CInputFile stores its handle as an integer, with -1 meaning no open file; Read and Close test
// for -1 before converting back here.
HANDLE H(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

std::string ProgramDir() {
    char buffer[MAX_PATH + 1] = {};
    // The path of the running executable; a result of MAX_PATH or more means it was cut short, so
    // the whole call gives up with an empty string.
    const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::string();
    const std::string path(buffer, n);
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Tries the shell's roaming application data folder first and falls back to the APPDATA variable;
// both paths get the same subfolder and a trailing backslash, and the result is empty when neither
// is available.
std::string UserDataDir() {
    char buffer[MAX_PATH + 1] = {};
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)) &&
        buffer[0] != '\0') {
        return std::string(buffer) + "\\Orvex\\Ulmeta\\";
    }
    const DWORD n = GetEnvironmentVariableA("APPDATA", buffer, MAX_PATH);
    // GetEnvironmentVariableA returns the needed size when the buffer is too small, so n >=
    // MAX_PATH means the value did not fit.
    if (n == 0 || n >= MAX_PATH) return std::string();
    return std::string(buffer, n) + "\\Orvex\\Ulmeta\\";
}

// On Windows this answer is fixed at true.
bool KeepsDataBesideProgram() { return true; }

bool EnsureDirectory(const std::string& dir) {
    if (dir.empty()) return true;
    // Creates each prefix that ends at a separator, and the whole path at the end. "C:\A\B" tries
    // "C:" (skipped), "C:\A", then "C:\A\B"; a trailing separator only repeats the last step,
    // which is tolerated.
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '\\' && dir[pos] != '/') continue;
        const std::string part = dir.substr(0, pos);
        if (part.size() == 2 && part[1] == ':') continue;  // a drive: "C:"
        if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            return false;
        }
    }
    // Succeeds only when the final path really is a directory: an existing file of that name gives
    // false.
    const DWORD attributes = GetFileAttributesA(dir.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsDirectoryWritable(const std::string& dir) {
    // dir must already end in a separator, since the name is appended directly. The process id
    // keeps two running copies from colliding, and CREATE_NEW fails if a file of that name is
    // already there.
    const std::string probe = dir + ".ulmeta-probe-" + std::to_string(GetCurrentProcessId());
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // FILE_FLAG_DELETE_ON_CLOSE removes the probe here, so nothing is left behind.
    CloseHandle(file);
    return true;
}

bool PathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WriteFileDurably(const std::string& path, const std::string& bytes) {
    // Always a new file, with the folder's inherited access rights: one left by an interrupted
    // save would keep its own rights and attributes when overwritten.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // a read-only one cannot be deleted
    // A missing file is fine; any other failure to delete stops the save before anything is
    // written.
    if (!DeleteFileA(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        // WriteFile takes a DWORD count; write in blocks well below its range.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        // A short write ends the loop; done still counts the bytes that did reach the file.
        ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written == chunk;
        done += written;
    }
    // Flushing and closing happen even after a failed write, so the handle is never leaked, and
    // any one failure makes the result false.
    ok = FlushFileBuffers(file) && ok;
    ok = CloseHandle(file) && ok;
    return ok;
}

bool ReplaceFileAtomically(const std::string& from, const std::string& to) {
    // Replaces an existing target; with MOVEFILE_WRITE_THROUGH the call returns only once the move
    // has reached the disk.
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool AppendText(const std::string& path, const std::string& text) {
    // OPEN_ALWAYS creates the file when it is missing; FILE_APPEND_DATA makes every write land at
    // the end of the file.
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Text mode: every "\n" reaches the disk as "\r\n".
    std::string bytes;
    // Room for one added "\r" per 16 characters before the string has to grow.
    bytes.reserve(text.size() + text.size() / 16 + 2);
    for (char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    DWORD written = 0;
    // One WriteFile for the whole converted text; it counts as a success only when every byte was
    // written.
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                              nullptr) &&
                    written == bytes.size();
    return CloseHandle(file) && ok;
}

CInputFile::~CInputFile() { Close(); }

CInputFile::EOpen CInputFile::Open(const std::string& path) {
    // A file already open in this object is closed first, so one object can be reused for several
    // files.
    Close();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // kMissing only for a missing file or folder; every other error, such as denied access or
        // a sharing conflict, is kFailed.
        return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? kMissing
                                                                                : kFailed;
    }
    Handle = reinterpret_cast<std::intptr_t>(file);
    return kOpened;
}

// Reads until size bytes, end of file (got == 0) or an error; returns the bytes read, which may be
// fewer than asked, and 0 when nothing is open.
size_t CInputFile::Read(void* buffer, size_t size) {
    if (Handle == -1) return 0;
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 20));
        DWORD got = 0;
        if (!ReadFile(H(Handle), out + done, chunk, &got, nullptr) || got == 0) break;
        done += got;
    }
    return done;
}

void CInputFile::Close() {
    if (Handle != -1) CloseHandle(H(Handle));
    // Safe to call repeatedly: the handle is reset to -1 after the first close.
    Handle = -1;
}

}  // namespace plat
