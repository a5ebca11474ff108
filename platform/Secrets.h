// platform/Secrets.h — keeping a secret (the mail login's password) for the current user only:
// sealed with DPAPI for the current user on Windows; on POSIX kept as it is, in a file only its
// owner may read. Pure functions of the system; any thread.
#pragma once
#include <string>

namespace plat {

// The secret in the form that is stored: DPAPI's blob on Windows (CryptProtectData, current
// user), the bytes unchanged on POSIX. False when the system refuses.
bool SealForUser(const std::string& secret, std::string& sealed);
// The reverse; false when the blob cannot be opened (another user's, or damaged).
bool UnsealForUser(const std::string& sealed, std::string& secret);
// Replaces the file at path whole with bytes, readable and writable by its owner alone (mode
// 0600 on POSIX, made so before any byte is written). False on any failure.
bool WriteOwnerOnlyFile(const std::string& path, const std::string& bytes);

}  // namespace plat
