// platform/ContentTypes.h — the MIME type the system declares for a file extension. Any thread.
#pragma once
#include <string>

namespace plat {

// The type for an extension given with its dot (".txt"); empty when the system knows none.
// Windows: the "Content Type" value of the extension's key under HKEY_CLASSES_ROOT, then the
// built-in table. POSIX: the built-in table.
std::string ContentTypeForExtension(const std::string& extension);

// A small table of common extensions, compared without regard to case; empty when not listed.
std::string BuiltInContentType(const std::string& extension);

}  // namespace plat
