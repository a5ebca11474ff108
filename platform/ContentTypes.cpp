// platform/ContentTypes.cpp — the built-in extension table, the same on every system. It stands in
// for the registry on POSIX and fills the gaps of a Windows (or Wine) registry that lacks an
// extension; a fresh Wine prefix has no key for ".txt", for instance.
#include "platform/ContentTypes.h"

#include <cctype>

namespace plat {
namespace {

struct CTypeRow {
    const char* Extension;
    const char* Type;
};

const CTypeRow kTypeRows[] = {
    {".txt", "text/plain"},        {".log", "text/plain"},       {".htm", "text/html"},
    {".html", "text/html"},        {".css", "text/css"},         {".csv", "text/csv"},
    {".xml", "text/xml"},          {".gif", "image/gif"},        {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},       {".png", "image/png"},        {".bmp", "image/bmp"},
    {".ico", "image/x-icon"},      {".pdf", "application/pdf"},  {".zip", "application/zip"},
    {".gz", "application/gzip"},   {".rtf", "application/rtf"},  {".doc", "application/msword"},
    {".wav", "audio/wav"},         {".mp3", "audio/mpeg"},       {".js", "application/javascript"},
};

std::string Lower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

std::string BuiltInContentType(const std::string& extension) {
    const std::string key = Lower(extension);
    for (const CTypeRow& row : kTypeRows)
        if (key == row.Extension) return row.Type;
    return std::string();
}

}  // namespace plat
