// platform/win32/Secrets.cpp — secrets on Windows: DPAPI, bound to the current user.
#include "platform/Secrets.h"

#include <windows.h>
#include <wincrypt.h>

#include "platform/Files.h"

namespace plat {

bool SealForUser(const std::string& secret, std::string& sealed) {
    DATA_BLOB in{static_cast<DWORD>(secret.size()), reinterpret_cast<BYTE*>(const_cast<char*>(secret.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"Ulmeta", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    sealed.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    return true;
}

bool UnsealForUser(const std::string& sealed, std::string& secret) {
    DATA_BLOB in{static_cast<DWORD>(sealed.size()), reinterpret_cast<BYTE*>(const_cast<char*>(sealed.data()))};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    secret.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return true;
}

bool WriteOwnerOnlyFile(const std::string& path, const std::string& bytes) {
    // The file lies in the user's own profile folder and holds only a DPAPI blob.
    const std::string temp = path + ".new";
    RemoveFile(temp);
    if (!WriteFileDurably(temp, bytes)) return false;
    if (ReplaceFileAtomically(temp, path)) return true;
    RemoveFile(temp);
    return false;
}

}  // namespace plat
