// tests/fuzz/accounts_file_fuzz.cpp — libFuzzer target: any bytes as "Ulmeta.dat". Loading must
// not crash, read out of bounds or grow memory beyond the input; what loads must save and load
// again to the same accounts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AccountsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SettingsRecord record;
    std::vector<CAccount> accounts;
    if (!ReadAccountsBytes(bytes, record, accounts)) return 0;
    // Every account costs at least one whole record of input.
    if (accounts.size() * kAccountRecordSizeOld > size) std::abort();

    const std::string saved = EncodeAccountsFile(record, accounts);
    SettingsRecord again;
    std::vector<CAccount> reloaded;
    if (!ReadAccountsBytes(saved, again, reloaded)) std::abort();
    if (reloaded.size() != accounts.size()) std::abort();
    if (EncodeAccountsFile(again, reloaded) != saved) std::abort();
    return 0;
}
