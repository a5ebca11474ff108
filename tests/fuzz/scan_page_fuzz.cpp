// tests/fuzz/scan_page_fuzz.cpp — libFuzzer target: any bytes through the page scanner. Checks that
// it neither crashes nor keeps anything that is not an accepted dotted quad of the page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/IpText.h"
#include "engine/PageScan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    size_t searchFrom = 0;
    for (const std::string& text : ScanPageAddresses(page)) {
        if (text.size() < 7 || text.size() > 15 || ParseDottedQuad(text) == 0) std::abort();
        const size_t at = page.find(text, searchFrom);
        if (at == std::string::npos) std::abort();
        searchFrom = at + text.size();
    }
    return 0;
}
