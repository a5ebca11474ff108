// ui/SetupCommands.h — the native program's setup commands ("account add|edit|delete|list",
// "option NAME=VALUE ...", "options", "test-mail") on loaded settings and accounts. They fill the
// same presenters the windows use, as a user fills the dialogs, so every check and message is the
// dialogs' own; nothing here touches a file. One thread.
#pragma once
#include <string>
#include <vector>

#include "engine/Account.h"
#include "engine/ServiceTable.h"
#include "engine/Settings.h"
#include "ui/OptionsSheet.h"

// Why a setup command was not carried out.
enum class ESetupFailure {
    kNone,     // carried out
    kRefused,  // a word or a value was refused: nothing is to be saved
    kNotSent,  // test-mail, test-webhook: the server could not be reached, or refused
};

struct CSetupOutcome {
    ESetupFailure Kind = ESetupFailure::kNone;
    bool Ok() const { return Kind == ESetupFailure::kNone; }
    bool Changed = false;             // the settings or accounts changed and are to be saved
    std::vector<std::string> Output;  // lines for standard output
    std::vector<std::string> Errors;  // the refusal's messages, for standard error
};

// arguments: what follows "account": "list"; "add FIELD=VALUE..."; "edit ROW FIELD=VALUE...";
// "delete ROW". Fields: service (name or id), user, password, host, suffix (position or text),
// active (0 or 1). Rows count from 1, as "list" shows them.
CSetupOutcome RunAccountCommand(const std::vector<std::string>& arguments, const CServiceTable& table,
                                std::vector<CAccount>& accounts);

// "providers": one line per row, "ID<tab>NAME<tab>FIELDS", FIELDS being what `account add` takes
// for it ("user=username password=password host=name suffix=0-9", "password=token
// host=name(.duckdns.org)", ...).
std::vector<std::string> ProviderLines(const CServiceTable& table);

// assignments: NAME=VALUE with the stored names ("CheckInterval", "ProxyPort", "CustomURL", ...).
// A changed "CustomURL" is tested at once, as the "Test" button does; "CustomURLPosition" then
// chooses among the addresses found (default the first).
CSetupOutcome RunOptionCommand(const std::vector<std::string>& assignments, CSettings& settings,
                               IOptionsServices& services);

// Every option as NAME=VALUE, in page order.
std::vector<std::string> ListOptions(const CSettings& settings);

// "test-mail [SMTPServer=...] [Email=...] [SMTPPort=...] [SMTPSecurity=0|1|2] [SMTPUser=...]
// [SMTPPassword=...]": the test message with the stored values or the given ones.
CSetupOutcome RunTestMailCommand(const std::vector<std::string>& assignments, const CSettings& settings,
                                 IOptionsServices& services);

// "test-webhook [WebhookURL=...]": one test POST to the stored or the given URL; accepted when the
// server answered 2xx. Nothing is saved.
CSetupOutcome RunTestWebhookCommand(const std::vector<std::string>& assignments, const CSettings& settings,
                                    IOptionsServices& services);
