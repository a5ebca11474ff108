// platform/Files.h — the file operations whose spelling differs between systems: where the program
// and the user's data live, durable writes and one-step replacement. Any thread; callers serialise
// work on the same file themselves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// Directory of the running executable with its trailing separator; empty (the current directory)
// when the path cannot be obtained or holds no separator.
std::string ProgramDir();

// The user's own data folder with a trailing separator: %APPDATA%\Orvex\Ulmeta\ on Windows,
// $XDG_DATA_HOME/ulmeta/ (or ~/.local/share/ulmeta/) on POSIX. Empty when it cannot be found.
// The folder is not created here.
std::string UserDataDir();

// True where the program's own directory is the first place for its data (Windows); false where
// the data always lives in the user's folder (POSIX).
bool KeepsDataBesideProgram();

// Creates the directory and its missing parents; true when it exists afterwards.
bool EnsureDirectory(const std::string& dir);

// True when a file can be created and removed in dir (empty: the current directory). Probed for
// real, since modes alone do not tell (an administrator or root ignores them, a read-only mount
// does not).
bool IsDirectoryWritable(const std::string& dir);

// True when something (file or directory) exists at path.
bool PathExists(const std::string& path);

// Creates path as a new file (one already there is removed first, so none of its mode, owner,
// access rights or link carries over; on POSIX the new one is readable by its owner only), writes
// all bytes, flushes them to the disk and closes the file; no other process may open it meanwhile
// (Windows). False on any failure; the file may then hold part of the bytes.
bool WriteFileDurably(const std::string& path, const std::string& bytes);

// Puts from in place of to in one step (to may exist) and makes the change durable: MoveFileExA
// with replace-existing and write-through; rename and a flush of the directory on POSIX.
// On failure to is untouched.
bool ReplaceFileAtomically(const std::string& from, const std::string& to);

// Renames from to to only when to does not exist yet; false otherwise (nothing changed).
bool RenameNoReplace(const std::string& from, const std::string& to);

// Removes a file; false when it could not be removed.
bool RemoveFile(const std::string& path);

// Appends text to path in text mode (created when missing, its content kept): "\n" becomes
// "\r\n" on Windows and stays "\n" on POSIX. Other processes may read the file meanwhile but
// not write it. False when the file could not be opened or written.
bool AppendText(const std::string& path, const std::string& text);

// A file opened for reading; writers are kept out while it is open (Windows).
class CInputFile {
public:
    enum EOpen { kOpened, kMissing, kFailed };

    CInputFile() = default;
    CInputFile(const CInputFile&) = delete;
    CInputFile& operator=(const CInputFile&) = delete;
    ~CInputFile();

    // kMissing: nothing is there; kFailed: something is there that cannot be read as a file
    // (held by another program, no access, a directory).
    EOpen Open(const std::string& path);
    // Reads up to size bytes, looping over short reads; the count read (less only at the end of
    // the file or on an error).
    size_t Read(void* buffer, size_t size);
    void Close();

private:
    std::intptr_t Handle = -1;
};

}  // namespace plat
