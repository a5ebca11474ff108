// platform/DialUp.h — the dial-up probe of the scheduler. UI thread.
#pragma once

namespace plat {

constexpr int kDialUpNoLibrary = -101;     // the remote-access library could not be loaded
constexpr int kDialUpNoEntry = -102;       // the library has no "RasEnumConnectionsA"
constexpr int kDialUpNoMemory = -103;      // no memory for the connection list
constexpr int kDialUpEnumFailed = -104;    // the enumeration failed (also: more than one connection)

// 1 when at least one remote-access connection is active, 0 when none, or one of the negative
// codes above. Windows loads "RasAPI32.DLL" for each call; other systems have no such library
// and always answer kDialUpNoLibrary.
int GetDialUpState();

}  // namespace plat
