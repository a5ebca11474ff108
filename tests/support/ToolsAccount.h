// tests/support/ToolsAccount.h — ToolsAccount: an account with the fields the tools' commands
// (export, last response) read; the rest stay at their defaults.
#pragma once
#include <string>

#include "engine/Account.h"

inline CAccount ToolsAccount(int serviceId, const std::string& host, int suffix, const std::string& user,
                             const std::string& password = "", const std::string& lastResponse = "") {
    CAccount account;
    account.ServiceId = serviceId;
    account.HostName = host;
    account.SuffixIndex = suffix;
    account.UserName = user;
    account.Password = password;
    account.LastResponse = lastResponse;
    return account;
}
