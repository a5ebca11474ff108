// app/MoreAccountsFile.cpp — the second accounts file's text: writing, reading, and putting its
// accounts back into the one list.
#include "app/MoreAccountsFile.h"

#include <algorithm>

#include "engine/ServiceTable.h"
#include "platform/PlainText.h"

const char* const kMoreAccountsFileName = "Ulmeta-accounts.txt";

namespace {

const char kSignature[] = "Ulmeta accounts ";
const char kBlockStart[] = "[account]";
// The "service" of a block that adds values to an account of Ulmeta.dat: a row no version has, so
// an earlier version keeps the block as it is.
constexpr int32_t kDatExtrasService = 0;
// The same lowering as Ulmeta.dat's passwords; here over every byte, so nothing is cut.
constexpr unsigned char kSecretOffset = 60;

const char kHex[] = "0123456789ABCDEF";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Each byte is lowered by kSecretOffset modulo 256 and written as two upper-case hex digits, so
// the result is always twice as long as the password. For example, 'A' (65) becomes 5, written
// "05", and a space (32) wraps to 228, written "E4".
std::string EncodeSecret(const std::string& password) {
    std::string hex;
    for (unsigned char c : password) {
        const unsigned char lowered = static_cast<unsigned char>(c - kSecretOffset);
        hex += kHex[lowered >> 4];
        hex += kHex[lowered & 0x0F];
    }
    return hex;
}

// A damaged secret (odd length, a non-hex digit) reads as far as it is whole.
std::string DecodeSecret(const std::string& hex) {
    std::string password;
    // The loop needs two digits per byte, so an odd trailing digit is dropped. Adding the offset
    // back wraps through the unsigned char cast, so "E4" gives 228 + 60 = 288, which becomes 32
    // again.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int high = HexValue(hex[i]);
        const int low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0) break;
        password += static_cast<char>(static_cast<unsigned char>((high << 4 | low) + kSecretOffset));
    }
    return password;
}

// A whole non-negative decimal number that fits an int32_t; false otherwise (value untouched).
bool ReadNumber(const std::string& text, int32_t& value) {
    // Nine digits at most keeps std::stol within int32_t (999999999 at most), so a ten-digit value
    // is refused even when it would fit. A minus sign is not a digit, so negative values never
    // read.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = static_cast<int32_t>(std::stol(text));
    return true;
}

// The file's lines, each without its line end ("\n" or "\r\n").
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    // A final "\n" adds no empty last line, but blank lines inside the text stay as empty strings.
    // Empty text gives no lines, which ReadMoreAccounts treats as unreadable.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// A block as it is read: After is the count of Ulmeta.dat accounts placed before it, Service 0
// marks extras, and a block without a readable service line is dropped.
struct CBlock {
    std::string Raw;  // the block's lines as read, each ending in "\n"
    int32_t After = 0;
    int32_t Service = 0;
    int32_t Row = 0;  // the row of the Ulmeta.dat account a block of extras adds to
    bool HasService = false;
    CAccount Account;
};

// Unknown keys and numbers that fail ReadNumber are ignored, so the value set before stays. A
// repeated key overwrites the earlier one. The key is not trimmed: "user =x" gives the key "user
// ", which matches nothing.
void ApplyLine(CBlock& block, const std::string& key, const std::string& value) {
    CAccount& a = block.Account;
    int32_t number = 0;
    if (key == "after" && ReadNumber(value, number)) block.After = number;
    else if (key == "service" && ReadNumber(value, number)) {
        block.Service = number;
        block.HasService = true;
    } else if (key == "user") a.UserName = UnescapeLineText(value);
    else if (key == "secret") a.Password = DecodeSecret(value);
    else if (key == "host") a.HostName = UnescapeLineText(value);
    else if (key == "suffix" && ReadNumber(value, number)) a.SuffixIndex = number;
    else if (key == "zone") a.Zone = UnescapeLineText(value);
    else if (key == "url") a.UrlTemplate = UnescapeLineText(value);
    else if (key == "markers") a.Markers = UnescapeLineText(value);
    else if (key == "active" && ReadNumber(value, number)) a.Active = number != 0 ? 1 : 0;
    else if (key == "status" && ReadNumber(value, number)) a.StatusCode = number;
    else if (key == "text") a.StatusText = UnescapeLineText(value);
    else if (key == "ipv6" && ReadNumber(value, number)) a.IPv6 = number != 0 ? 1 : 0;
    else if (key == "row" && ReadNumber(value, number)) block.Row = number;
}

// Sends the block to one of three places: extras for a Ulmeta.dat account, kept raw text for a
// service that is not a built-in row (written back unchanged by EncodeMoreAccounts), or a placed
// account with its ServiceId set from the block.
void FinishBlock(CBlock& block, CMoreAccounts& more) {
    if (!block.HasService) return;  // nothing to place: a damaged block is dropped
    if (block.Service == kDatExtrasService) {
        const CAccount& a = block.Account;
        more.DatExtras.push_back({static_cast<size_t>(block.After), block.Row, a.HostName, a.SuffixIndex, a.IPv6});
        return;
    }
    if (!IsBuiltInRow(block.Service)) {
        more.KeptBlocks.push_back(block.Raw);
        return;
    }
    block.Account.ServiceId = block.Service;
    more.Accounts.push_back({static_cast<size_t>(block.After), block.Account});
}

}  // namespace

// Only built-in rows above kClassicRowCount are stored here; every other account stays in
// Ulmeta.dat.
bool BelongsInMoreAccounts(const CAccount& account) {
    return account.ServiceId > kClassicRowCount && IsBuiltInRow(account.ServiceId);
}

// A Ulmeta.dat account with IPv6 on also needs this file, for its extras block.
bool NeedsMoreAccounts(const CAccount& account) {
    return BelongsInMoreAccounts(account) || account.IPv6 != 0;
}

// Control bytes, DEL and '%' become "%XX", so a value can never hold a line end. For example,
// "a%b" becomes "a%25b" and a tab becomes "%09". Bytes from 128 up pass through unchanged.
std::string EscapeLineText(const std::string& text) {
    std::string escaped;
    for (unsigned char c : text) {
        if (c < 32 || c == 127 || c == '%') {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0x0F];
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

std::string UnescapeLineText(const std::string& text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            plain += static_cast<char>(HexValue(text[i + 1]) << 4 | HexValue(text[i + 2]));
            i += 2;
        } else {
            plain += text[i];  // a "%" that starts no escape stands for itself
        }
    }
    return plain;
}

// "after" counts the Ulmeta.dat accounts that come before each account in the list. For [A, X, B,
// Y], where X and Y belong here, X is written with after=1 and Y with after=2, which
// MergeAccountLists turns back into the same order.
std::string EncodeMoreAccounts(const std::vector<CAccount>& list, const std::vector<std::string>& keptBlocks) {
    std::string text = std::string(kSignature) + std::to_string(kMoreAccountsFormat) + "\n";
    text += "# Accounts of the providers Ulmeta.dat does not hold, and their places in the list.\n";
    size_t datBefore = 0;
    for (const CAccount& a : list) {
        if (!BelongsInMoreAccounts(a)) {
            ++datBefore;
            continue;
        }
        text += std::string(kBlockStart) + "\n";
        text += "after=" + std::to_string(datBefore) + "\n";
        text += "service=" + std::to_string(a.ServiceId) + "\n";
        text += "user=" + EscapeLineText(a.UserName) + "\n";
        text += "secret=" + EncodeSecret(a.Password) + "\n";
        text += "host=" + EscapeLineText(a.HostName) + "\n";
        // A negative suffix or status is written as 0, because ReadNumber would refuse the minus
        // sign.
        text += "suffix=" + std::to_string(std::max<int32_t>(a.SuffixIndex, 0)) + "\n";
        text += "zone=" + EscapeLineText(a.Zone) + "\n";
        text += "url=" + EscapeLineText(a.UrlTemplate) + "\n";
        text += "markers=" + EscapeLineText(a.Markers) + "\n";
        text += "active=" + std::string(a.Active != 0 ? "1" : "0") + "\n";
        text += "status=" + std::to_string(std::max<int32_t>(a.StatusCode, 0)) + "\n";
        text += "text=" + EscapeLineText(a.StatusText) + "\n";
        if (a.IPv6 != 0) text += "ipv6=1\n";
    }
    // The extras of Ulmeta.dat's accounts: no credentials, only what finds the account again.
    size_t position = 0;
    // "position" is the index among Ulmeta.dat accounts only: in [A, X, B], B has position 1. The
    // row, host and suffix written here are what ApplyDatExtras checks before it applies the
    // block.
    for (const CAccount& a : list) {
        if (BelongsInMoreAccounts(a)) continue;
        if (a.IPv6 != 0) {
            text += std::string(kBlockStart) + "\n";
            text += "after=" + std::to_string(position) + "\n";
            text += "service=" + std::to_string(kDatExtrasService) + "\n";
            text += "row=" + std::to_string(a.ServiceId) + "\n";
            text += "host=" + EscapeLineText(a.HostName) + "\n";
            text += "suffix=" + std::to_string(std::max<int32_t>(a.SuffixIndex, 0)) + "\n";
            text += "ipv6=1\n";
        }
        ++position;
    }
    // Blocks of rows this build does not know go out last, exactly as they were read.
    for (const std::string& block : keptBlocks) text += block;
    return text;
}

EMoreRead ReadMoreAccounts(const std::string& text, CMoreAccounts& more, int* version) {
    const std::vector<std::string> lines = Lines(text);
    const std::string signature = kSignature;
    if (lines.empty() || lines[0].compare(0, signature.size(), signature) != 0) return EMoreRead::kUnreadable;
    int32_t format = 0;
    // The rest of the first line must be digits only; a trailing blank makes the file unreadable.
    if (!ReadNumber(lines[0].substr(signature.size()), format) || format < 1) return EMoreRead::kUnreadable;
    // The format is reported before the newer-version check, so a caller also learns the version
    // of a newer file.
    if (version) *version = format;
    // A newer version's file may mean something else by the same keys: it is not guessed at.
    if (format > kMoreAccountsFormat) return EMoreRead::kNewer;

    CBlock block;
    bool inBlock = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Only a line that is exactly "[account]" starts a block, and it finishes the block before
        // it.
        if (line == kBlockStart) {
            if (inBlock) FinishBlock(block, more);
            block = CBlock();
            inBlock = true;
            block.Raw = line + "\n";
            continue;
        }
        if (!inBlock) continue;  // comments and anything else before the first block
        const std::string trimmed = plat::TrimBlanks(line);
        // Blank and '#' lines are left out of Raw, so a kept block loses its comments when it is
        // written back. A line without '=' stays in Raw but sets nothing.
        if (trimmed.empty() || trimmed[0] == '#') continue;
        block.Raw += line + "\n";
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        ApplyLine(block, line.substr(0, equals), line.substr(equals + 1));
    }
    // The last block has no following "[account]" line to finish it.
    if (inBlock) FinishBlock(block, more);
    return EMoreRead::kRead;
}

// An entry applies only while the account at its position still has the same row, host and suffix.
// After Ulmeta.dat is reordered or edited, a stale entry is skipped rather than set on another
// account.
void ApplyDatExtras(std::vector<CAccount>& datAccounts, const std::vector<CDatExtras>& extras) {
    for (const CDatExtras& extra : extras) {
        if (extra.Position >= datAccounts.size()) continue;
        CAccount& account = datAccounts[extra.Position];
        if (account.ServiceId != extra.Row || account.HostName != extra.HostName ||
            account.SuffixIndex != extra.SuffixIndex)
            continue;
        account.IPv6 = extra.IPv6;
    }
}

// Before each Ulmeta.dat account i come the placed accounts with After <= i, and after the last
// come all that remain, even those with After beyond the end. With dat [A, B] and placed Y
// after=0, X after=1, Z after=5, the list is Y, A, X, B, Z.
std::vector<CAccount> MergeAccountLists(const std::vector<CAccount>& datAccounts,
                                        const std::vector<CPlacedAccount>& placed) {
    std::vector<CPlacedAccount> ordered = placed;
    // Stable: accounts with the same place keep the order the file gives them.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const CPlacedAccount& a, const CPlacedAccount& b) { return a.After < b.After; });
    std::vector<CAccount> list;
    list.reserve(datAccounts.size() + ordered.size());
    size_t next = 0;
    for (size_t i = 0; i <= datAccounts.size(); ++i) {
        while (next < ordered.size() && (ordered[next].After <= i || i == datAccounts.size()))
            list.push_back(ordered[next++].Account);
        if (i < datAccounts.size()) list.push_back(datAccounts[i]);
    }
    return list;
}
