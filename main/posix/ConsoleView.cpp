// main/posix/ConsoleView.cpp — the native program's console side; UI thread.
#include "main/posix/ConsoleView.h"

#include <cstdio>

#include "platform/ShellOpen.h"

int64_t MonotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CConsoleView::ShowMessage(const std::string& text, EMessageKind) {
    std::fprintf(stderr, "ulmeta: %s\n", text.c_str());
}

bool CConsoleView::RunOptionsSheet(CSettings&) {
    std::fprintf(stderr, "ulmeta: there is no options window here; set options with: ulmeta option NAME=VALUE\n");
    return false;
}

bool CConsoleView::RunAccountDialog(CAccount&, bool) {
    std::fprintf(stderr, "ulmeta: there are no accounts to update; add one with: ulmeta account add\n");
    return false;
}

bool CConsoleView::AskYesNo(const std::string& text) {
    std::fprintf(stderr, "ulmeta: %s (answered No: there is nobody to ask)\n", text.c_str());
    return false;
}

bool CConsoleView::OpenWithShell(const std::string& file, const std::string& parameters) {
    return plat::OpenWithSystem(0, file, parameters);
}
