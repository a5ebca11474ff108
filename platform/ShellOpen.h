// platform/ShellOpen.h — handing a document, a program or a URL to the system's "open": the
// default browser for a URL, the program itself with its parameters. UI thread.
#pragma once
#include <string>

#include "platform/WindowMessages.h"

namespace plat {

// Windows: ShellExecuteA with "open", no working directory, a normal window, owned by `owner`;
// false when it reports failure (a result of 32 or less).
// POSIX: without parameters the file or URL goes to xdg-open, whose failure (it could not be
// started, or ended with a non-zero status) is false; with parameters `file` is a program started
// with `parameters` as its one argument, false when it could not be started. The started program
// is not waited for (its exit is collected in the background).
bool OpenWithSystem(WindowHandle owner, const std::string& file, const std::string& parameters);

}  // namespace plat
