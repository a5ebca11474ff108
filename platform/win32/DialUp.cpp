// platform/win32/DialUp.cpp — the dial-up probe: RasEnumConnectionsA from "RasAPI32.DLL", loaded
// for each probe so that a system without remote access runs all the same. UI thread.
#include "platform/DialUp.h"

#include <windows.h>
#include <ras.h>

#include <cstdlib>

namespace plat {

int GetDialUpState() {
    HMODULE library = LoadLibraryA("RasAPI32.DLL");
    if (!library) return kDialUpNoLibrary;
    using FEnumConnections = DWORD(WINAPI*)(LPRASCONNA, LPDWORD, LPDWORD);
    auto enumConnections =
        reinterpret_cast<FEnumConnections>(reinterpret_cast<void*>(GetProcAddress(library, "RasEnumConnectionsA")));
    if (!enumConnections) {
        FreeLibrary(library);
        return kDialUpNoEntry;
    }
    // Room for exactly one entry. Its size is the platform's own RASCONNA (412 bytes is only the
    // 32-bit layout; a 64-bit library refuses that size).
    auto* entry = static_cast<RASCONNA*>(std::calloc(1, sizeof(RASCONNA)));
    if (!entry) {
        FreeLibrary(library);
        return kDialUpNoMemory;
    }
    entry->dwSize = sizeof(RASCONNA);
    DWORD bufferSize = sizeof(RASCONNA);
    DWORD count = 0;
    const DWORD error = enumConnections(entry, &bufferSize, &count);
    // A second active connection does not fit (ERROR_BUFFER_TOO_SMALL) and counts as a failure.
    const int result = error != 0 ? kDialUpEnumFailed : (count > 0 ? 1 : 0);
    std::free(entry);
    FreeLibrary(library);
    return result;
}

}  // namespace plat
