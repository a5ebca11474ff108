// platform/FileSettings.cpp — the settings file: read whole, rewritten whole through a temporary
// file. Portable: the durable write and the replace come from platform/Files.h.
#include "platform/FileSettings.h"

#include <map>
#include <sstream>

#include "platform/Files.h"
#include "platform/PlainText.h"
#include "platform/Secrets.h"

namespace plat {
namespace {

std::string CutValue(const std::string& value) {
    std::string cut = value.substr(0, value.find('\0'));
    if (cut.size() > kSettingsValueCapacity) cut.resize(kSettingsValueCapacity);
    return cut;
}

// The values of the file at path; bytes (optional) receives the file as it is.
std::map<std::string, std::string> ReadAll(const std::string& path, bool& readable,
                                           std::string* bytes = nullptr) {
    std::map<std::string, std::string> values;
    std::string content;
    CInputFile file;
    readable = file.Open(path) == CInputFile::kOpened;
    if (readable) {
        char buffer[4096];
        for (size_t got; (got = file.Read(buffer, sizeof buffer)) > 0;) content.append(buffer, got);
    }
    if (bytes) *bytes = content;
    std::istringstream in(content);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;  // not a value line: ignored
        values[line.substr(0, eq)] = CutValue(CFileSettings::Unescape(line.substr(eq + 1)));
    }
    return values;
}

std::string DirOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

CFileSettings::CFileSettings(std::string path) : Path(std::move(path)) {}

std::string CFileSettings::Escape(const std::string& value) {
    std::string out;
    for (unsigned char c : value) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            // Line ends and other control bytes would break the one-value-per-line layout.
            out += "\\x";
            out += HexDigit(c >> 4);
            out += HexDigit(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string CFileSettings::Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
        } else if (text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (text[i + 1] == 'x' && i + 3 < text.size() && HexValue(text[i + 2]) >= 0 &&
                   HexValue(text[i + 3]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
            i += 3;
        } else {
            out += text[i];  // a stray backslash is kept as it stands
        }
    }
    return out;
}

bool CFileSettings::Read(const std::string& name, std::string& value) {
    std::lock_guard<std::mutex> lock(Mutex);
    bool readable = false;
    const CValues fromFile = BatchDepth > 0 ? CValues() : ReadAll(Path, readable);
    const CValues& values = BatchDepth > 0 ? BatchValues : fromFile;
    const auto found = values.find(name);
    if (found == values.end()) return false;
    value = found->second;
    return true;
}

void CFileSettings::Write(const std::string& name, const std::string& value) {
    if (name.empty() || name.find_first_of("=\n\r") != std::string::npos) return;
    std::lock_guard<std::mutex> lock(Mutex);
    if (BatchDepth > 0) {
        // The end of the batch stores it, under the same guard as a single write.
        BatchValues[name] = CutValue(value);
        BatchDirty = true;
        return;
    }
    bool readable = false;
    std::string bytes;
    auto values = ReadAll(Path, readable, &bytes);
    // A file that is there but cannot be read is never replaced by one holding this value only.
    if (!readable && PathExists(Path)) return;
    values[name] = CutValue(value);
    StoreLocked(values, bytes);
}

void CFileSettings::BeginBatch() {
    std::lock_guard<std::mutex> lock(Mutex);
    if (BatchDepth++ > 0) return;
    BatchValues = ReadAll(Path, BatchReadable, &BatchBytes);
    BatchDirty = false;
}

void CFileSettings::EndBatch() {
    std::lock_guard<std::mutex> lock(Mutex);
    if (BatchDepth == 0 || --BatchDepth > 0) return;
    // As for a single write: a file that is there but could not be read stays as it is.
    if (BatchDirty && (BatchReadable || !PathExists(Path))) StoreLocked(BatchValues, BatchBytes);
    BatchValues.clear();
    BatchBytes.clear();
    BatchDirty = false;
}

size_t CFileSettings::FileWrites() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return Writes;
}

bool CFileSettings::ReadSecret(const std::string& name, std::string& secret) {
    std::lock_guard<std::mutex> lock(Mutex);
    CInputFile file;
    if (file.Open(Path + "-" + name) != CInputFile::kOpened) return false;
    std::string sealed;
    char buffer[4096];
    for (size_t got; (got = file.Read(buffer, sizeof buffer)) > 0;) sealed.append(buffer, got);
    return !sealed.empty() && UnsealForUser(sealed, secret);
}

bool CFileSettings::WriteSecret(const std::string& name, const std::string& secret) {
    std::lock_guard<std::mutex> lock(Mutex);
    const std::string path = Path + "-" + name;
    if (secret.empty()) return RemoveFile(path) || !PathExists(path);
    std::string sealed;
    if (!SealForUser(secret, sealed) || !EnsureDirectory(DirOf(Path))) return false;
    return WriteOwnerOnlyFile(path, sealed);
}

void CFileSettings::StoreLocked(const CValues& values, const std::string& current) {
    std::ostringstream text;
    for (const auto& entry : values) text << entry.first << '=' << Escape(entry.second) << '\n';
    const std::string bytes = text.str();
    // Most saves store what is there already. The bytes are compared, not the values, so a file
    // written in another form (other line ends, stray lines) is still brought to this one.
    if (bytes == current && PathExists(Path)) return;
    if (!EnsureDirectory(DirOf(Path))) return;
    const std::string temp = Path + ".tmp";
    if (!WriteFileDurably(temp, bytes) || !ReplaceFileAtomically(temp, Path)) {
        RemoveFile(temp);
        return;
    }
    ++Writes;
}

}  // namespace plat
