// tests/fuzz/backoff_value_fuzz.cpp — libFuzzer target for the stored back-off value
// ("ProviderBackOff", "id:until" entries joined by ","). Any stored text: what is read is what the
// text's entries say, only ids and times above zero; what is written back reads back the same,
// keeps only the entries still running, and never holds a cut entry. Single-threaded.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "app/SettingsStore.h"
#include "platform/PlainText.h"
#include "platform/SettingsBackend.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// A settings backend of one value, holding what a backend can hold.
class CValueBackend : public plat::ISettingsBackend {
public:
    std::map<std::string, std::string> Values;
    bool Read(const std::string& name, std::string& value) override {
        const auto found = Values.find(name);
        if (found == Values.end()) return false;
        value = found->second;
        return true;
    }
    void Write(const std::string& name, const std::string& value) override {
        Values[name] = value.substr(0, plat::kSettingsValueCapacity);
    }
};

// The text's entries as a reader that knows nothing of the store would take them: the last entry
// of an id wins.
std::map<int32_t, int64_t> EntriesOf(const std::string& text) {
    std::map<int32_t, int64_t> entries;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        const std::string entry = text.substr(at, end - at);
        const size_t colon = entry.find(':');
        if (colon != std::string::npos) {
            const int32_t id = plat::AtoiInt32(entry.substr(0, colon));
            const long long until = plat::AtoiPrefix(entry.substr(colon + 1));
            if (id > 0 && until > 0) entries[id] = until;
        }
        at = end + 1;
    }
    return entries;
}

bool IsDigits(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int64_t now = input.ConsumeIntegralInRange<int64_t>(-1, 5000000000LL);
    const std::string stored = input.ConsumeRemainingBytesAsString();

    CValueBackend backend;
    // A hand-edited store may hold more than the program ever writes.
    backend.Values["ProviderBackOff"] = stored;
    CSettingsStore store(backend);
    const std::map<int32_t, int64_t> read = store.ReadBackOffs();
    for (const auto& entry : read) Check(entry.first > 0 && entry.second > 0);
    // A text cut at a NUL (as a string value ends there) reads as that text.
    const std::string asText = stored.substr(0, stored.find('\0'));
    if (asText == stored) Check(read == EntriesOf(stored));

    // Written back: only the entries still running at now, each one whole.
    store.WriteBackOffs(read, now);
    const auto found = backend.Values.find("ProviderBackOff");
    std::map<int32_t, int64_t> running;
    for (const auto& entry : read) {
        if (entry.second > now) running.insert(entry);
    }
    if (found == backend.Values.end()) {
        Check(running.empty());
        return 0;
    }
    const std::string written = found->second;
    Check(written.size() <= plat::kSettingsValueCapacity);
    size_t at = 0;
    while (!written.empty() && at <= written.size()) {
        size_t end = written.find(',', at);
        if (end == std::string::npos) end = written.size();
        const std::string entry = written.substr(at, end - at);
        const size_t colon = entry.find(':');
        Check(colon != std::string::npos && IsDigits(entry.substr(0, colon)) && IsDigits(entry.substr(colon + 1)));
        at = end + 1;
    }
    // Read back, the value gives the running entries: all of them when they fit, else whole ones
    // only, none invented.
    const std::map<int32_t, int64_t> again = store.ReadBackOffs();
    for (const auto& entry : again) {
        const auto source = running.find(entry.first);
        Check(source != running.end() && source->second == entry.second);
    }
    size_t needed = 0;
    for (const auto& entry : running)
        needed += (needed ? 1 : 0) + std::to_string(entry.first).size() + 1 + std::to_string(entry.second).size();
    if (needed <= plat::kSettingsValueCapacity) Check(again == running);
    return 0;
}
