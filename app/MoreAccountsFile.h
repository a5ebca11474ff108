// app/MoreAccountsFile.h — "Ulmeta-accounts.txt", the second accounts file beside Ulmeta.dat. It
// holds the accounts of the rows after the eleven (Ulmeta.dat holds only rows 1 to 11, so every
// earlier version reads it unchanged and never sees an account it would send to another row's
// host), each with the place it takes in the one list of the window. A plain text file:
//
//   Ulmeta accounts 1
//   # comment lines and blank lines are skipped
//   [account]
//   after=2          accounts of Ulmeta.dat that come before this one in the list
//   service=12       the row's id
//   user=...         the texts: "%XX" stands for a byte below 32, 127 and "%" itself
//   secret=...       the password: its bytes lowered by 60, as hex (obscured, not encrypted)
//   host=...
//   suffix=0
//   zone=...  url=...  markers=...
//   active=1
//   status=2         the status code; text= the status text
//   ipv6=1           the account keeps its AAAA record too (written only when set)
//
// An account of Ulmeta.dat that keeps its AAAA record (the file's format has no room for it) has a
// block of its own here, without credentials: "service=0", "after=" its position among the
// accounts of Ulmeta.dat, and "row=", "host=" and "suffix=" of that account, which must still
// match for "ipv6=1" to apply (an earlier version may have changed the list meanwhile; it keeps the
// block, as it keeps every block of a row it does not know).
//
// Unknown keys are skipped; a block of a row this version does not have is kept as it was read and
// written back unchanged. A first line other than "Ulmeta accounts N", or an N above this
// version's, makes the file unreadable: CAccountsFile keeps it aside. Pure functions here.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "engine/Account.h"

extern const char* const kMoreAccountsFileName;  // "Ulmeta-accounts.txt"
constexpr int kMoreAccountsFormat = 1;

// True for an account that lives in the second file: one of a built-in row after the eleven.
// Every other account, an unknown id of a hand-edited Ulmeta.dat included, stays in Ulmeta.dat.
bool BelongsInMoreAccounts(const CAccount& account);

// An account of the second file and its place: after that many accounts of Ulmeta.dat.
struct CPlacedAccount {
    size_t After = 0;
    CAccount Account;
};

// What the second file adds to an account of Ulmeta.dat: the account at that position, when its
// row, host name and suffix are still these.
struct CDatExtras {
    size_t Position = 0;
    int32_t Row = 0;
    std::string HostName;
    int32_t SuffixIndex = 0;
    int32_t IPv6 = 0;
};

// What the second file holds beyond this version's accounts.
struct CMoreAccounts {
    std::vector<CPlacedAccount> Accounts;
    std::vector<CDatExtras> DatExtras;
    std::vector<std::string> KeptBlocks;  // blocks of rows unknown here, as read (each ends in "\n")
};

// True for an account the second file has something to say about: one that lives there, or one
// of Ulmeta.dat with values that file cannot hold.
bool NeedsMoreAccounts(const CAccount& account);

// The file's text for the accounts of list that BelongsInMoreAccounts, each placed after the
// accounts of Ulmeta.dat before it in list, the extras of the accounts of Ulmeta.dat that have
// any, then the kept blocks.
std::string EncodeMoreAccounts(const std::vector<CAccount>& list, const std::vector<std::string>& keptBlocks);

enum class EMoreRead { kRead, kUnreadable, kNewer };
// Reads the file's text into more (appending). kNewer: a format above kMoreAccountsFormat;
// version then holds it.
EMoreRead ReadMoreAccounts(const std::string& text, CMoreAccounts& more, int* version = nullptr);

// Gives the accounts of Ulmeta.dat (in its order) what the second file keeps for them; an entry
// whose account is no longer at its position is dropped.
void ApplyDatExtras(std::vector<CAccount>& datAccounts, const std::vector<CDatExtras>& extras);

// The one list: the accounts of Ulmeta.dat in their order with the second file's accounts put
// back at their places (a place beyond the end, left by an older version that removed accounts,
// puts the account at the end; accounts of the same place keep their order).
std::vector<CAccount> MergeAccountLists(const std::vector<CAccount>& datAccounts,
                                        const std::vector<CPlacedAccount>& placed);

// The texts' escaping: "%XX" for bytes below 32, 127 and "%".
std::string EscapeLineText(const std::string& text);
std::string UnescapeLineText(const std::string& text);
