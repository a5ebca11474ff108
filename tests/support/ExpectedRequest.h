// tests/support/ExpectedRequest.h — ExpectedGetRequest: the bytes of the GET request the HTTP
// client must send, header for header.
#pragma once
#include <string>

// userAgent empty: no User-Agent line; extra: whole header lines after Host.
inline std::string ExpectedGetRequest(const std::string& target, const std::string& hostLine,
                                      const std::string& extra = "", const std::string& userAgent = "") {
    return "GET " + target + " HTTP/1.0\r\n"
           "Accept: image/gif, image/x-bitmap, image/jpeg, image/pjpeg, application/vnd.ms-powerpoint, "
           "application/vnd.ms-excel, application/msword, application/x-comet, */*\r\n"
           "Accept-Language: en\r\n"
           "Accept-Encoding: gzip, deflate\r\n"
           "Cache-Control: no-cache\r\n"
           "Proxy-Connection: Keep-Alive\r\n" +
           (userAgent.empty() ? std::string() : "User-Agent: " + userAgent + "\r\n") +
           "Host: " + hostLine + "\r\n" + extra + "\r\n";
}
