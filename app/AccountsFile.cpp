// app/AccountsFile.cpp — the accounts file. Every field is placed by its offset, so the bytes are
// the same whatever the compiler's struct layout and byte order.
#include "app/AccountsFile.h"

#include <algorithm>
#include <cstring>

#include "platform/Files.h"
#include "platform/PlainText.h"

const char* const kAccountsFileName = "Ulmeta.dat";

namespace {

// Password bytes are stored this much lower.
constexpr unsigned char kScrambleOffset = 60;

// Field sizes of the format-4 blocks (bytes, the final zero included).
constexpr size_t kDetectionStatusSize = 100;
constexpr size_t kProxyServerSize = 256;
constexpr size_t kNameSize = 255;
constexpr size_t kPasswordSize = 50;
constexpr size_t kStatusTextSize = 256;
constexpr size_t kOldStatusTextSize = 255;

void PutLe32(std::string& block, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) block[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t GetLe32(const char* block, size_t offset) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(static_cast<unsigned char>(block[offset + i])) << (8 * i);
    }
    return value;
}

int32_t GetInt(const char* block, size_t offset) {
    return static_cast<int32_t>(GetLe32(block, offset));
}

void PutInt(std::string& block, size_t offset, int32_t value) {
    PutLe32(block, offset, static_cast<uint32_t>(value));
}

// The text up to its first zero, cut to size - 1 bytes; the block is zero-filled beforehand.
void PutText(std::string& block, size_t offset, size_t size, const std::string& text) {
    const size_t length = std::min(text.find('\0'), size - 1);
    std::memcpy(&block[offset], text.data(), std::min(length, text.size()));
}

// A field without its zero (a damaged file) still ends at the field's capacity.
std::string GetText(const char* block, size_t offset, size_t size) {
    const char* field = block + offset;
    size_t length = 0;
    while (length < size - 1 && field[length] != '\0') ++length;
    return std::string(field, length);
}

void DecodeSettingsBlock(const std::string& block, SettingsRecord& record) {
    const char* b = block.data();
    record.DetectionMethod = GetInt(b, 0);
    record.ProvidedIP = GetLe32(b, 4);
    record.CheckInterval = GetInt(b, 8);
    record.LogToFile = GetInt(b, 12);
    record.LastIP = GetLe32(b, 16);
    record.LastChangeTime = GetInt(b, 20);
    record.FirstRun = GetInt(b, 24);
    record.DetectionStatus = GetText(b, 28, kDetectionStatusSize);
    record.ProgramID = GetInt(b, 128);
    record.StartUpdating = GetInt(b, 132);
    record.MinimizeToTray = GetInt(b, 136);
    record.UseProxy = GetInt(b, 140);
    record.ProxyServer = GetText(b, 144, kProxyServerSize);
    record.ProxyPort = GetInt(b, 400);
    record.Reserved = GetInt(b, 404);
    record.GoOfflineOnExit = GetInt(b, 408);
    record.OfflineIP = GetLe32(b, 412);
}

CAccount DecodeAccount(const char* b, bool formatFour) {
    CAccount account;
    account.ServiceId = GetInt(b, 0);
    account.UserName = GetText(b, 4, kNameSize);
    account.Password = DescramblePassword(GetText(b, 259, kPasswordSize));
    if (formatFour) {
        account.HostName = GetText(b, 309, kNameSize);
        account.StatusText = GetText(b, 564, kStatusTextSize);
        account.StatusCode = GetInt(b, 820);
        account.Active = GetInt(b, 824);
        account.SuffixIndex = GetInt(b, 828);
    } else {
        account.HostName = account.UserName;
        account.StatusText = GetText(b, 309, kOldStatusTextSize);
        account.StatusCode = GetInt(b, 564);
        account.Active = GetInt(b, 568);
        account.SuffixIndex = 0;
    }
    return account;
}

// True when the file at path holds exactly bytes.
bool FileHolds(const std::string& path, const std::string& bytes) {
    plat::CInputFile file;
    if (file.Open(path) != plat::CInputFile::kOpened) return false;
    std::string content(bytes.size() + 1, '\0');  // one more: a longer file differs
    content.resize(file.Read(&content[0], content.size()));
    return content == bytes;
}

}  // namespace

std::string ScramblePassword(const std::string& password) {
    std::string stored;
    for (unsigned char c : password) {
        if (c == '\0' || c == kScrambleOffset) break;  // either would end the stored string
        stored += static_cast<char>(static_cast<unsigned char>(c - kScrambleOffset));
    }
    return stored;
}

std::string DescramblePassword(const std::string& stored) {
    std::string password;
    for (unsigned char c : stored) {
        const unsigned char plain = static_cast<unsigned char>(c + kScrambleOffset);
        // A stored byte 196 gives a plain zero, which ends the password as the zero ends the
        // stored form.
        if (c == '\0' || plain == '\0') break;
        password += static_cast<char>(plain);
    }
    return password;
}

std::string EncodeSettingsRecord(const SettingsRecord& record) {
    std::string block(kSettingsBlockSize, '\0');
    PutInt(block, 0, record.DetectionMethod);
    PutLe32(block, 4, record.ProvidedIP);
    PutInt(block, 8, record.CheckInterval);
    PutInt(block, 12, record.LogToFile);
    PutLe32(block, 16, record.LastIP);
    PutInt(block, 20, record.LastChangeTime);
    PutInt(block, 24, record.FirstRun);
    PutText(block, 28, kDetectionStatusSize, record.DetectionStatus);
    PutInt(block, 128, record.ProgramID);
    PutInt(block, 132, record.StartUpdating);
    PutInt(block, 136, record.MinimizeToTray);
    PutInt(block, 140, record.UseProxy);
    PutText(block, 144, kProxyServerSize, record.ProxyServer);
    PutInt(block, 400, record.ProxyPort);
    PutInt(block, 404, record.Reserved);
    PutInt(block, 408, record.GoOfflineOnExit);
    PutLe32(block, 412, record.OfflineIP);
    return block;
}

std::string EncodeAccountRecord(const CAccount& account) {
    std::string block(kAccountRecordSize, '\0');
    PutInt(block, 0, account.ServiceId);
    PutText(block, 4, kNameSize, account.UserName);
    // Cut the plain password to its capacity first: the scrambled form has the same length.
    PutText(block, 259, kPasswordSize, ScramblePassword(account.Password));
    PutText(block, 309, kNameSize, account.HostName);
    PutText(block, 564, kStatusTextSize, account.StatusText);
    PutInt(block, 820, account.StatusCode);
    PutInt(block, 824, account.Active);
    PutInt(block, 828, account.SuffixIndex);
    return block;
}

std::string EncodeAccountsFile(const SettingsRecord& record, const std::vector<CAccount>& accounts) {
    std::string header(kAccountsHeaderSize, '\0');
    std::memcpy(&header[0], "Ulmeta", 6);
    PutInt(header, 8, kAccountsFileVersion);
    PutLe32(header, 12, static_cast<uint32_t>(accounts.size()));
    std::string bytes = header + EncodeSettingsRecord(record);
    bytes.reserve(bytes.size() + accounts.size() * kAccountRecordSize);
    for (const CAccount& account : accounts) bytes += EncodeAccountRecord(account);
    return bytes;
}

bool ReadAccountsFile(const ByteReader& read, SettingsRecord& record,
                      std::vector<CAccount>& accounts, size_t* headerBytes, int32_t* formatVersion) {
    char header[kAccountsHeaderSize] = {};
    const size_t got = read(header, sizeof header);
    if (headerBytes) *headerBytes = got;
    if (formatVersion) *formatVersion = 0;
    // The signature is compared as a zero-terminated string: byte 7 does not matter.
    if (got < sizeof header || std::memcmp(header, "Ulmeta", 7) != 0) return false;
    const int32_t version = GetInt(header, 8);
    const uint32_t count = GetLe32(header, 12);
    if (formatVersion) *formatVersion = version;
    // A newer release's layout is unknown: read as format 1 it would give garbage, and the save
    // that follows every load would destroy its accounts.
    if (version > kAccountsFileVersion) return false;

    size_t blockSize = 0;
    if (version == 4) blockSize = kSettingsBlockSize;
    if (version == 3) blockSize = kSettingsBlockSizeV3;
    if (version == 2) blockSize = kSettingsBlockSizeV2;
    if (blockSize > 0) {
        std::string incoming(blockSize, '\0');
        const size_t arrived = read(&incoming[0], blockSize);
        // Format 4 overlays what arrived; the older blocks are taken only when whole.
        if (version == 4 || arrived == blockSize) {
            std::string block = EncodeSettingsRecord(record);
            std::memcpy(&block[0], incoming.data(), arrived);
            DecodeSettingsBlock(block, record);
        }
    }

    const bool formatFour = version == 4;
    const size_t recordSize = formatFour ? kAccountRecordSize : kAccountRecordSizeOld;
    char buffer[kAccountRecordSize];
    // One record at a time: a hostile count costs no memory beyond the records really present.
    for (uint32_t i = 0; i < count; ++i) {
        if (read(buffer, recordSize) != recordSize) break;
        accounts.push_back(DecodeAccount(buffer, formatFour));
    }
    return true;
}

bool ReadAccountsBytes(const std::string& bytes, SettingsRecord& record,
                       std::vector<CAccount>& accounts, size_t* headerBytes, int32_t* formatVersion) {
    size_t position = 0;
    const ByteReader read = [&](char* buffer, size_t size) {
        const size_t n = std::min(size, bytes.size() - position);
        std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        return n;
    };
    return ReadAccountsFile(read, record, accounts, headerBytes, formatVersion);
}

CAccountsFile::CAccountsFile(CSettingsStore& store, CDataFolders folders, const plat::IClock& clock)
    : Store(store), DataFolders(std::move(folders)), Clock(clock) {}

void CAccountsFile::LoadSettings(CSettings& settings, std::vector<CAccount>& accounts) {
    // The reads and the save at the end touch the store's file once each.
    const auto batch = Store.Batch();
    ReadSettings(settings, accounts);
    // Only a file that the saves would replace needs to go; one left in a folder the saves do not
    // touch stays where it is.
    if (DatUnreadable) {
        PendingAside = LoadPath() == SavePath();
        if (PendingAside) KeepAside();
    }
    if (MoreUnreadable) {
        PendingMoreAside = MoreLoadPath() == MoreSavePath();
        if (PendingMoreAside) KeepMoreAside();
    }
    SaveSettings(settings, accounts);
}

bool CAccountsFile::ReadSettings(CSettings& settings, std::vector<CAccount>& accounts) {
    bool httpsChosen = false;
    Store.ReadStoreValues(settings.Store, &httpsChosen);
    bool fileFound = false;

    const std::string path = LoadPath();
    bool unreadable = false;
    Loaded = false;
    {
        plat::CInputFile file;
        const plat::CInputFile::EOpen opened = file.Open(path);
        fileFound = opened != plat::CInputFile::kMissing;
        if (opened == plat::CInputFile::kFailed) unreadable = true;
        if (opened == plat::CInputFile::kOpened) {
            size_t headerBytes = 0;
            int32_t version = 0;
            const ByteReader read = [&file](char* buffer, size_t size) {
                return file.Read(buffer, size);
            };
            Loaded = ReadAccountsFile(read, settings.Record, accounts, &headerBytes, &version);
            // An empty file holds nothing to lose; anything else without a valid header does.
            if (!Loaded && headerBytes > 0) {
                unreadable = true;
                if (version > kAccountsFileVersion && Log) {
                    Log(std::string(kAccountsFileName) + " is of a newer format (" +
                        std::to_string(version) + ") than this version reads.");
                }
            }
        }
    }

    // Every save writes "PID", so a store without it has never been saved to. A new installation
    // (neither a saved store nor an accounts file) starts with secure updates; existing settings
    // without the value keep plain HTTP, as they had it.
    const std::string pidText = Store.ReadString("PID", std::string());
    if (pidText.empty() && !fileFound && !httpsChosen) settings.Store.UseHTTPS = 1;
    // Mail likewise: a new installation submits on 587 with STARTTLS, as public mail services
    // take it; existing settings keep port 25 and the plain dialogue.
    if (pidText.empty() && !fileFound && Store.ReadString("SMTPSecurity", std::string()).empty()) {
        if (Store.ReadString("SMTPPort", std::string()).empty()) settings.Store.SMTPPort = 587;
        settings.Store.SMTPSecurity = 1;
    }

    const int32_t pid = plat::AtoiInt32(pidText);
    if (pid != 0) settings.Record.ProgramID = pid;

    // The accounts of the second file go back to their places among those of Ulmeta.dat.
    DatUnreadable = unreadable;
    MoreUnreadable = !ReadMore();
    ApplyDatExtras(accounts, More.DatExtras);
    if (!More.Accounts.empty()) {
        std::vector<CAccount> datAccounts;
        datAccounts.swap(accounts);
        accounts = MergeAccountLists(datAccounts, More.Accounts);
    }
    return !DatUnreadable && !MoreUnreadable;
}

bool CAccountsFile::KeepAside() {
    const std::string path = SavePath();
    const std::string stamp = plat::FormatLocalTime("%Y%m%d-%H%M%S", Clock.Now());
    // A second unreadable file within the same second gets a counter.
    for (int attempt = 1; attempt <= 9; ++attempt) {
        std::string asideName = "Ulmeta-unreadable-" + stamp;
        if (attempt > 1) asideName += "-" + std::to_string(attempt);
        asideName += ".dat";
        if (plat::RenameNoReplace(path, DataFolders.SaveDir + asideName)) {
            PendingAside = false;
            if (Log) Log("Could not read " + std::string(kAccountsFileName) + "; kept it as " +
                         asideName + ".");
            return true;
        }
        if (!plat::PathExists(DataFolders.SaveDir + asideName)) break;
    }
    // One line per run is enough; the next saves try again quietly.
    if (Log && !AsideFailureLogged) {
        Log("Could not read " + std::string(kAccountsFileName) +
            " nor keep it aside; it is left as it is and not written.");
    }
    AsideFailureLogged = true;
    return false;
}

bool CAccountsFile::ReadMore() {
    More = CMoreAccounts();
    plat::CInputFile file;
    const plat::CInputFile::EOpen opened = file.Open(MoreLoadPath());
    if (opened == plat::CInputFile::kMissing) return true;
    if (opened == plat::CInputFile::kFailed) return false;
    // A file of accounts is a few kilobytes; one far larger is not this file.
    constexpr size_t kMoreFileLimit = 4 * 1024 * 1024;
    std::string text(kMoreFileLimit + 1, '\0');
    text.resize(file.Read(&text[0], text.size()));
    if (text.empty()) return true;  // holds nothing to lose
    if (text.size() > kMoreFileLimit) return false;
    int version = 0;
    const EMoreRead read = ReadMoreAccounts(text, More, &version);
    if (read == EMoreRead::kNewer && Log) {
        Log(std::string(kMoreAccountsFileName) + " is of a newer format (" + std::to_string(version) +
            ") than this version reads.");
    }
    if (read != EMoreRead::kRead) {
        More = CMoreAccounts();
        return false;
    }
    return true;
}

bool CAccountsFile::KeepMoreAside() {
    const std::string path = MoreSavePath();
    const std::string stamp = plat::FormatLocalTime("%Y%m%d-%H%M%S", Clock.Now());
    for (int attempt = 1; attempt <= 9; ++attempt) {
        std::string asideName = "Ulmeta-accounts-unreadable-" + stamp;
        if (attempt > 1) asideName += "-" + std::to_string(attempt);
        asideName += ".txt";
        if (plat::RenameNoReplace(path, DataFolders.SaveDir + asideName)) {
            PendingMoreAside = false;
            if (Log) Log("Could not read " + std::string(kMoreAccountsFileName) + "; kept it as " + asideName + ".");
            return true;
        }
        if (!plat::PathExists(DataFolders.SaveDir + asideName)) break;
    }
    if (Log && !MoreAsideFailureLogged) {
        Log("Could not read " + std::string(kMoreAccountsFileName) +
            " nor keep it aside; it is left as it is and not written.");
    }
    MoreAsideFailureLogged = true;
    return false;
}

bool CAccountsFile::SaveMore(const std::vector<CAccount>& accounts) {
    const bool needed = !More.KeptBlocks.empty() ||
                        std::any_of(accounts.begin(), accounts.end(), NeedsMoreAccounts);
    const std::string target = MoreSavePath();
    // No account needs it: none is made, and one that is there is emptied rather than removed,
    // so that a crash can never leave its accounts half gone.
    if (!needed && !plat::PathExists(target)) return true;
    return ReplaceWith(target, EncodeMoreAccounts(accounts, More.KeptBlocks));
}

bool CAccountsFile::SaveSettings(const CSettings& settings, const std::vector<CAccount>& accounts) {
    Store.WriteStoreValues(settings.Store, settings.Record.ProgramID);

    if (!plat::EnsureDirectory(DataFolders.SaveDir)) return false;
    bool moreSaved = true;
    if (PendingMoreAside && !KeepMoreAside()) {
        // The second file stays as it is; Ulmeta.dat, whose accounts it does not hold, is saved.
        moreSaved = false;
    } else if (!SaveMore(accounts)) {
        // Ulmeta.dat waits: written without the second file, an account that moved from it to
        // the second file would be in neither.
        return false;
    }

    // A file that could not be read is not written over until it has been kept aside.
    if (PendingAside && !KeepAside()) return false;

    std::vector<CAccount> datAccounts;
    datAccounts.reserve(accounts.size());
    for (const CAccount& account : accounts)
        if (!BelongsInMoreAccounts(account)) datAccounts.push_back(account);
    return ReplaceWith(SavePath(), EncodeAccountsFile(settings.Record, datAccounts)) && moreSaved;
}

bool CAccountsFile::ReplaceWith(const std::string& target, const std::string& bytes) {
    // Most saves (the one at every load, a shutdown after nothing changed) would store what the
    // file holds already: it is left as it is, without a rewrite and its flushes.
    const std::string temp = target + ".tmp";
    if (FileHolds(target, bytes)) {
        plat::RemoveFile(temp);  // what an interrupted save may have left
        return true;
    }
    if (!plat::WriteFileDurably(temp, bytes)) {
        plat::RemoveFile(temp);
        return false;
    }
    if (BeforeReplace && !BeforeReplace()) return false;
    if (!plat::ReplaceFileAtomically(temp, target)) {
        plat::RemoveFile(temp);
        return false;
    }
    return true;
}
