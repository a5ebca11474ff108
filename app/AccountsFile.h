// app/AccountsFile.h — the accounts file "Ulmeta.dat": its byte layout (formats 1 to 4 read,
// format 4 written, little-endian on every system, field by field) and CAccountsFile, which loads
// and saves Settings and the account list. UI thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/DataFolder.h"
#include "app/MoreAccountsFile.h"
#include "app/SettingsStore.h"
#include "engine/Account.h"
#include "engine/Settings.h"
#include "platform/Clock.h"

extern const char* const kAccountsFileName;  // "Ulmeta.dat"

constexpr int32_t kAccountsFileVersion = 4;
constexpr size_t kAccountsHeaderSize = 16;
constexpr size_t kSettingsBlockSize = 416;    // format 4: the whole SettingsRecord
constexpr size_t kSettingsBlockSizeV3 = 408;  // no GoOfflineOnExit, no OfflineIP
constexpr size_t kSettingsBlockSizeV2 = 140;  // no proxy fields either
constexpr size_t kAccountRecordSize = 832;    // format 4
constexpr size_t kAccountRecordSizeOld = 572; // formats 1 to 3 (and any unknown version)

// The password as stored: each byte lowered by 60, modulo 256. The stored form ends at a zero
// byte, so a password is kept only up to its first "<" (byte 60); the account dialog refuses such
// passwords.
std::string ScramblePassword(const std::string& password);
std::string DescramblePassword(const std::string& stored);

// The format-4 blocks. Texts are cut to their field's capacity (one byte is the final zero), a
// password also at its first "<"; bytes after a text's zero are zero.
std::string EncodeSettingsRecord(const SettingsRecord& record);     // 416 bytes
std::string EncodeAccountRecord(const CAccount& account);           // 832 bytes
// The whole file: header (signature, version 4, count), settings block, one record per account.
std::string EncodeAccountsFile(const SettingsRecord& record, const std::vector<CAccount>& accounts);

// Gives up to size bytes into buffer; fewer only at the end of the input.
using ByteReader = std::function<size_t(char* buffer, size_t size)>;

// Reads an accounts file of formats 1 to 4 from read. False when fewer than 16 header bytes arrive,
// the signature is not "Ulmeta" or the format version is above 4 (a newer release's file, whose
// layout is unknown here); record and accounts are then untouched, headerBytes tells how many
// header bytes arrived and formatVersion the header's version (0 when the header was not whole or
// not signed). A version of 0 or below reads as format 1. Otherwise record takes the settings block of the file's format (a
// short format-4 block overlays only the bytes that arrived; a short format-2 or 3 block is
// dropped) and the whole records are appended to accounts, as many as the header counts and as
// arrive: a short record and everything after it are dropped. Memory grows with the bytes read,
// never with the count the header claims.
bool ReadAccountsFile(const ByteReader& read, SettingsRecord& record,
                      std::vector<CAccount>& accounts, size_t* headerBytes = nullptr,
                      int32_t* formatVersion = nullptr);
bool ReadAccountsBytes(const std::string& bytes, SettingsRecord& record,
                       std::vector<CAccount>& accounts, size_t* headerBytes = nullptr,
                       int32_t* formatVersion = nullptr);

// Loads and saves Settings and the accounts through the settings store and the accounts file in
// the chosen data folders.
class CAccountsFile {
public:
    CAccountsFile(CSettingsStore& store, CDataFolders folders,
                  const plat::IClock& clock = plat::SystemClock());

    // One line for the event log (optional).
    std::function<void(const std::string&)> Log;
    // Test seam: called after a temporary file is written and flushed, before it replaces the
    // old file (the second file's first, then Ulmeta.dat's); returning false abandons the save
    // there, as a crash at that moment would.
    std::function<bool()> BeforeReplace;

    // Reads the store values, the file from Folders().LoadDir, the second accounts file beside it
    // (its accounts put back at their places in the list) and "PID" (not 0: it replaces
    // ProgramID), then saves. "UseHTTPS" absent: 1 on a new installation (no saved store, no
    // accounts file), otherwise 0. settings and accounts hold the defaults and the empty list on entry.
    // A file that is there but cannot be read (no access, held by another program, short header,
    // another signature, a format newer than 4) is first renamed aside with a time-stamped name and one log line; if it
    // cannot be renamed it is never written over (the store values are still saved). The same
    // holds for the second file, each file on its own.
    void LoadSettings(CSettings& settings, std::vector<CAccount>& accounts);
    // The reading of LoadSettings without its save and without moving anything aside: false when
    // either file is there but cannot be read (settings and accounts then hold what could be read).
    bool ReadSettings(CSettings& settings, std::vector<CAccount>& accounts);

    // Writes the store values, then the accounts of rows after the eleven into the second file and
    // the others into Ulmeta.dat in format 4, both in Folders().SaveDir, each through a temporary
    // file, a flush and one replace: a failure at any point leaves the old file whole. The second
    // file goes first: an interruption between the two can show an account that moved from one
    // file to the other twice, never lose it. A file that holds its bytes already is not written
    // again; a second file is not made while no account needs it. True when both files hold the
    // new content. Silent: failures are only reported by the result.
    bool SaveSettings(const CSettings& settings, const std::vector<CAccount>& accounts);

    const CDataFolders& Folders() const { return DataFolders; }
    // True when the last LoadSettings read an accounts file (of formats 1 to 4).
    bool FileLoaded() const { return Loaded; }
    std::string LoadPath() const { return DataFolders.LoadDir + kAccountsFileName; }
    std::string SavePath() const { return DataFolders.SaveDir + kAccountsFileName; }
    std::string MoreLoadPath() const { return DataFolders.LoadDir + kMoreAccountsFileName; }
    // The file the last read could not read (Ulmeta.dat first); empty when both were read.
    std::string UnreadablePath() const {
        return DatUnreadable ? LoadPath() : MoreUnreadable ? MoreLoadPath() : std::string();
    }
    std::string MoreSavePath() const { return DataFolders.SaveDir + kMoreAccountsFileName; }

private:
    bool KeepAside();
    bool KeepMoreAside();
    // Reads the second file into More; false when it is there but cannot be read.
    bool ReadMore();
    bool SaveMore(const std::vector<CAccount>& accounts);
    // Writes bytes to target through target + ".tmp" unless target holds them already.
    bool ReplaceWith(const std::string& target, const std::string& bytes);

    CSettingsStore& Store;
    CDataFolders DataFolders;
    const plat::IClock& Clock;
    bool PendingAside = false;  // an unreadable file sits where the saves go
    bool Loaded = false;
    bool AsideFailureLogged = false;
    CMoreAccounts More;             // what the last read of the second file gave
    bool DatUnreadable = false;     // the last read found an Ulmeta.dat it could not read
    bool MoreUnreadable = false;    // ... a second file it could not read
    bool PendingMoreAside = false;  // an unreadable second file sits where the saves go
    bool MoreAsideFailureLogged = false;
};
