// main/posix/SetupMain.cpp — reads the settings and accounts without writing, runs the command
// through the dialogs' presenters (ui/SetupCommands.h) and saves only an accepted change, as the
// windows do. A running `ulmeta` would write its own copy over the change when it ends, so the
// commands that change something refuse while one holds the lock.
#include "main/posix/SetupMain.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/AccountsFile.h"
#include "app/DataFolder.h"
#include "app/SettingsStore.h"
#include "main/posix/PasswordInput.h"
#include "engine/EngineState.h"
#include "platform/SingleInstance.h"
#include "ui/OptionsServices.h"
#include "ui/SetupCommands.h"

namespace {

const char* const kNativeLockName = "ulmeta";

void Print(const CSetupOutcome& outcome) {
    for (const std::string& line : outcome.Output) std::printf("%s\n", line.c_str());
    for (const std::string& line : outcome.Errors) std::fprintf(stderr, "ulmeta: %s\n", line.c_str());
}

// "password=-" in "account add|edit" stands for a password read from standard input, so that it
// need not be on the command line. False (the reason told) when it could not be read.
bool TakePasswordFromInput(std::vector<std::string>& fields) {
    if (fields.empty() || (fields[0] != "add" && fields[0] != "edit")) return true;
    const char* const marker = "password=-";
    if (std::find(fields.begin(), fields.end(), marker) == fields.end()) return true;
    std::string password;
    std::string error;
    if (!ReadPasswordFromInput(password, error)) {
        std::fprintf(stderr, "ulmeta: %s\n", error.c_str());
        return false;
    }
    for (std::string& field : fields)
        if (field == marker) field = "password=" + password;
    return true;
}

}  // namespace

int RunSetupCommand(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return -1;
    const std::string& command = arguments[0];
    if (command == "providers") {
        if (arguments.size() != 1) {
            std::fprintf(stderr, "ulmeta: usage: ulmeta providers\n");
            return 1;
        }
        for (const std::string& line : ProviderLines(BuildServiceTable())) std::printf("%s\n", line.c_str());
        return 0;
    }
    if (command != "account" && command != "option" && command != "options" && command != "test-mail" &&
        command != "test-webhook")
        return -1;
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    const bool reading = (command == "options" && rest.empty()) ||
                         (command == "account" && rest.size() == 1 && rest[0] == "list") || command == "test-mail" ||
                         command == "test-webhook";

    plat::CInstanceLock lock;
    if (!reading && !lock.Acquire(kNativeLockName)) {
        std::fprintf(stderr, "ulmeta: another ulmeta is running and would write over this change when it ends; "
                             "stop it first\n");
        return 1;
    }

    CEngineState state;
    state.ServiceTable = BuildServiceTable();
    std::unique_ptr<plat::ISettingsBackend> backend = plat::CreateSystemSettingsBackend();
    CSettingsStore store(*backend);
    CAccountsFile file(store, SystemDataFolders());
    CSettings settings;
    std::vector<CAccount> accounts;
    if (!file.ReadSettings(settings, accounts)) {
        std::fprintf(stderr, "ulmeta: %s cannot be read; start ulmeta once to set it aside\n", file.UnreadablePath().c_str());
        return 1;
    }
    {
        std::lock_guard<std::mutex> guard(state.Mutex);
        state.Settings = settings;  // the test fetch goes through the stored proxy
    }
    COptionsServices services(state);

    CSetupOutcome outcome;
    if (command == "account") {
        std::vector<std::string> fields = rest;
        if (!TakePasswordFromInput(fields)) return 1;
        outcome = RunAccountCommand(fields, state.ServiceTable, accounts);
    } else if (command == "option") {
        outcome = RunOptionCommand(rest, settings, services);
    } else if (command == "options") {
        if (!rest.empty()) {
            std::fprintf(stderr, "ulmeta: usage: ulmeta options (to change one: ulmeta option NAME=VALUE)\n");
            return 1;
        }
        outcome.Output = ListOptions(settings);
    } else if (command == "test-webhook") {
        outcome = RunTestWebhookCommand(rest, settings, services);
    } else {
        outcome = RunTestMailCommand(rest, settings, services);
    }
    Print(outcome);
    if (!outcome.Accepted) return 1;
    if (outcome.Changed) {
        // A setup counts as the first run's options: a later quick run is not held back.
        if (command == "option") settings.Record.FirstRun = 0;
        // The options and the accounts file are replaced one after the other: a signal meanwhile
        // waits until both are, so that a stopped command leaves the old setup or the new one.
        sigset_t stopSignals;
        sigset_t previous;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
        const bool saved = file.SaveSettings(settings, accounts);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        if (!saved) {
            std::fprintf(stderr, "ulmeta: cannot write %s\n", file.SavePath().c_str());
            return 1;
        }
    }
    return 0;
}
