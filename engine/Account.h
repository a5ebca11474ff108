// engine/Account.h — CAccount: one registration of the user at a provider. A plain value: readers
// copy it, work on the copy and write the whole copy back. Shared between threads only under
// CEngineState::Mutex.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// StatusCode values; each is also the image number of the account's row.
enum EAccountStatus : int32_t {
    kStatusUpToDate = 0,     // the last update was confirmed
    kStatusNotConfirmed = 1, // an update is under way, failed, or the account was set offline
    kStatusUnknown = 2,      // created or changed, and active
    kStatusInactive = 3,
};

// The most of a reply an account keeps: what the last-response window shows. A provider may
// answer with up to the HTTP client's bound (64 MB), and every copy of the account list would
// carry all of it.
constexpr size_t kKeptReplyLimit = 256 * 1024;

class CAccount {
public:
    // Reply of the last request since start-up (upper-cased for the template rows, as received for
    // an API exchange, whose last reply it is), at most its first kKeptReplyLimit bytes; never saved.
    std::string LastResponse;
    size_t LastResponseSize = 0;  // the whole reply's length in bytes; never saved
    std::string HostName;      // without suffix; equals UserName when the provider has no own host names
    int32_t StatusCode = kStatusUnknown;
    int32_t ServiceId = 1;     // provider id, 1 to 11
    std::string StatusText;
    std::string Password;      // plain in memory; scrambled in the accounts file
    std::string UserName;
    int32_t Active = 1;
    int32_t SuffixIndex = 0;   // position in the provider's HostSuffixes
    // Entries of the rows after the eleven; kept in the second accounts file only, never in
    // Ulmeta.dat.
    std::string Zone;          // the zone that holds the host name, where the row asks for it
    std::string UrlTemplate;   // the update URL of a row whose URL is the user's own
    std::string Markers;       // that row's success markers, comma-separated
    // 1: the account's host also gets its AAAA record (kept in the second accounts file).
    int32_t IPv6 = 0;

    // The provider refused the last request for good: automatic passes leave the account out
    // until the user edits it or asks for "Update Now". Kept between runs as a value of the
    // settings store ("AccountHolds"), not in the accounts files.
    bool Held = false;
    bool HoldNoticeLogged = false;  // the first pass that left it out said so; never saved

    // Whether automatic passes leave the account out. An account the user changed (status
    // unknown or inactive) is never held.
    bool IsHeld() const { return Held && StatusCode == kStatusNotConfirmed; }
    // Keeps the reply of the last request, cut to kKeptReplyLimit bytes (its whole length is noted).
    void KeepReply(const std::string& reply) {
        LastResponse.assign(reply, 0, kKeptReplyLimit);
        LastResponse.shrink_to_fit();
        LastResponseSize = reply.size();
    }
    // Ends the hold: for every place that puts an account the user edited into the list.
    void ReleaseHold() {
        Held = false;
        HoldNoticeLogged = false;
    }
};
