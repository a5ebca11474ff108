// engine/PageScan.cpp — the dotted-quad scanner behind custom detection and the options page test.
// Pure apart from the store into FoundAddresses; any thread.
#include "engine/PageScan.h"

#include <mutex>

#include "engine/IpText.h"

std::vector<std::string> ScanPageAddresses(const std::string& page) {
    constexpr size_t kNone = std::string::npos;
    std::vector<std::string> found;
    size_t start = kNone;
    size_t end = kNone;
    size_t lastDot = kNone;
    int dots = 0;
    auto reset = [&] {
        start = end = lastDot = kNone;
        dots = 0;
    };
    const size_t n = page.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = page[i];
        if (c >= '0' && c <= '9') {
            if (start == kNone) {
                start = i;
            } else {
                // A group of more than three digits ends the candidate; the digit that showed it
                // starts nothing, the next digit does.
                if (lastDot != kNone ? i - lastDot > 3 : i - start > 2) reset();
                if (start != kNone && i == n - 1 && dots == 3) end = n;
            }
        } else if (c == '.') {
            if (start == kNone) {
                // a dot outside a candidate
            } else if (dots == 3) {
                const size_t group = i - lastDot;
                if (group >= 2 && group <= 4)
                    end = i;
                else
                    reset();
            } else if (dots == 0) {
                const size_t group = i - start;
                if (group >= 1 && group <= 3) {
                    dots = 1;
                    lastDot = i;
                } else {
                    reset();
                }
            } else {
                const size_t group = i - lastDot;
                if (group >= 2 && group <= 4) {
                    ++dots;
                    lastDot = i;
                } else {
                    reset();
                }
            }
        } else {
            // Anything else, bytes of 128 and above included, ends a candidate of 7 to 15 characters.
            if (start != kNone && dots == 3 && i - lastDot >= 2 && i - start >= 7 && i - start <= 15)
                end = i;
            else
                reset();
        }
        if (end != kNone) {
            const std::string candidate = page.substr(start, end - start);
            if (ParseDottedQuad(candidate) != 0) found.push_back(candidate);
            reset();
        }
    }
    return found;
}

int ScanPageAddresses(CEngineState& state, const std::string& page) {
    std::vector<std::string> found = ScanPageAddresses(page);
    const int count = static_cast<int>(found.size());
    std::lock_guard<std::mutex> lock(state.Mutex);
    state.FoundAddresses = std::move(found);
    return count;
}
