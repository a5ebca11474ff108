#!/usr/bin/env bash
# tools/check-layers.sh — keeps the layers honest. Fails (exit 1, one line per fault) when a C/C++
# file of the tree
#   - includes upward: platform < net < engine < app < ui < main; app/ never includes ui/, and
#     nothing includes main/ (the program entries, which wire the layers together);
#   - includes a system folder (win32/, posix/) from portable code, or the other system's folder;
#   - includes another layer from platform/win32 or platform/posix (they implement platform/ only);
#   - in a layer's code, searches or compares a text the program wrote (a status, detection or error
#     text, a result's text, a view's shown texts) to decide something;
#   - includes <windows.h> or another Windows SDK header outside a win32/ folder, except in tests/
#     and tools/ where it must sit inside an `#ifdef _WIN32` block or in a Windows-only file (one
#     that stops a build elsewhere with `#ifndef _WIN32` / `#error`).
# A layer's system folder (app/win32, ui/posix, ...) sits where its layer sits; main/ and its
# system folders may include every layer.
# The folders decide, never a list of files: a file added anywhere is judged by where it lives.
#   tools/check-layers.sh [DIR]      check DIR (default: this tree; git's files when it is a checkout)
#   tools/check-layers.sh --self-test  run the rules over small made-up trees, each case judged
set -uo pipefail
SELF=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")

list_sources() {  # DIR: the C/C++ files below DIR, relative to it
  if git -C "$1" rev-parse --show-toplevel >/dev/null 2>&1 &&
     [ "$(cd "$1" && pwd -P)" = "$(cd "$(git -C "$1" rev-parse --show-toplevel)" && pwd -P)" ]; then
    git -C "$1" ls-files -co --exclude-standard
  else
    (cd "$1" && find . -type f | sed 's|^\./||')
  fi | grep -E '\.(h|hh|hpp|c|cc|cpp|cxx)$' | while IFS= read -r file; do
    [ -f "$1/$file" ] && printf '%s\n' "$file"  # a file deleted but not yet committed is gone
  done
}

check_tree() {  # DIR
  local dir=$1
  local files
  files=$(list_sources "$dir") || true
  [ -n "$files" ] || { echo "check-layers: no sources found in $dir"; return 1; }
  (cd "$dir" && tr '\n' '\0' <<<"$files" | xargs -0 awk '
    function rank(top) {
      return top == "platform" ? 0 : top == "net" ? 1 : top == "engine" ? 2 : top == "app" ? 3 : top == "ui" ? 4 : top == "main" ? 5 : -1
    }
    function system_of(path,    n, parts, i) {  # the system folder a path lies in, "" when portable
      n = split(path, parts, "/")
      for (i = 1; i < n; i++) if (parts[i] == "win32" || parts[i] == "posix") return parts[i]
      return ""
    }
    function top_of(path) { return substr(path, 1, index(path "/", "/") - 1) }
    function normalise(path,    n, parts, out, m, i) {
      n = split(path, parts, "/"); m = 0
      for (i = 1; i <= n; i++) {
        if (parts[i] == "." || parts[i] == "") continue
        if (parts[i] == ".." && m > 0) { m--; continue }
        out[++m] = parts[i]
      }
      path = ""
      for (i = 1; i <= m; i++) path = path (i > 1 ? "/" : "") out[i]
      return path
    }
    function fault(message) { printf "%s:%d: %s\n", FILENAME, FNR, message; faults++ }
    function windows_block(    i) { for (i = 1; i <= depth; i++) if (kind[i] == "win") return 1; return 0 }
    function other_block(    i) { for (i = 1; i <= depth; i++) if (kind[i] == "notwin") return 1; return 0 }
    FNR == 1 {
      depth = 0; windows_only = 0
      own_top = top_of(FILENAME); own_rank = rank(own_top); own_system = system_of(FILENAME)
      slash = match(FILENAME, /\/[^\/]*$/); own_dir = slash ? substr(FILENAME, 1, slash - 1) : ""
    }
    # The preprocessor blocks that depend on _WIN32.
    /^[ \t]*#[ \t]*if/ {
      line = $0
      if (line ~ /^[ \t]*#[ \t]*ifdef[ \t]+_WIN32([ \t]|$)/) kind[++depth] = "win"
      else if (line ~ /^[ \t]*#[ \t]*ifndef[ \t]+_WIN32([ \t]|$)/) kind[++depth] = "notwin"
      else if (line ~ /^[ \t]*#[ \t]*if[ \t].*!.*defined[ \t]*\(?[ \t]*_WIN32/) kind[++depth] = "notwin"
      else if (line ~ /^[ \t]*#[ \t]*if[ \t].*defined[ \t]*\(?[ \t]*_WIN32/) kind[++depth] = "win"
      else kind[++depth] = "other"
      next
    }
    /^[ \t]*#[ \t]*elif/ { if (depth > 0) kind[depth] = "other"; next }
    /^[ \t]*#[ \t]*else/ {
      if (depth > 0) kind[depth] = kind[depth] == "win" ? "notwin" : kind[depth] == "notwin" ? "win" : "other"
      next
    }
    /^[ \t]*#[ \t]*endif/ { if (depth > 0) depth--; next }
    /^[ \t]*#[ \t]*error/ { if (other_block()) windows_only = 1; next }
    /^[ \t]*#[ \t]*include[ \t]*</ {
      header = $0; sub(/^[^<]*</, "", header); sub(/>.*$/, "", header)
      if (tolower(header) ~ /^(windows|windowsx|winsock|winsock2|ws2tcpip|winbase|winuser|winreg|wingdi|commctrl|commdlg|shellapi|shlobj|shlwapi|ras|raserror|wininet|iphlpapi|mmsystem|objbase|ole2|winver)\.h$/) {
        if (own_system == "win32") next
        if (own_top == "tests" || own_top == "tools") {
          if (!windows_block() && !windows_only)
            fault("<" header "> in a test or tool outside #ifdef _WIN32 (or mark the file Windows-only)")
        } else {
          fault("<" header "> outside a win32/ folder")
        }
      }
      next
    }
    /^[ \t]*#[ \t]*include[ \t]*"/ {
      if (own_rank < 0) next
      target = $0; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
      if (rank(top_of(target)) < 0) target = normalise(own_dir "/" target)
      target_rank = rank(top_of(target))
      if (target_rank < 0) next
      target_system = system_of(target)
      if (target_system != "" && target_system != own_system) {
        fault("\"" target "\" is " target_system "-only code, included from " (own_system == "" ? "portable" : own_system) " code")
      } else if (own_system != "" && own_top == "platform") {
        if (target_rank != 0) fault("\"" target "\" is above platform/ (a platform implementation includes platform/ only)")
      } else if (target_rank > own_rank) {
        fault("\"" target "\" is above " own_top "/ (layers: platform < net < engine < app < ui < main)")
      }
      next
    }
    # A decision on a text the program wrote itself: an account status, the detection status, a
    # client error text, a result box or what a view showed, searched, compared or judged by a
    # predicate. Such texts are only shown, logged and stored; decisions read the value they were
    # made from (the outcome, the result kind). Tests may compare them. The one reading of a text
    # stored by an earlier version names that on its lines ("earlier version", EarlierVersion).
    own_rank >= 0 && $0 !~ /^[ \t]*\/\// && $0 !~ /[Ee]arlier ?[Vv]ersion/ {
      line = $0
      gsub(/"([^"\\]|\\.)*"/, "\"\"", line)  # what string literals say is no code
      own = "(([Ss]tatus|[Ee]rror|[Mm]essage|[Dd]etection|[Rr]ow|[Tt]ip|[Ss]hown|[Bb]ox|[Rr]esult)Texts?|(^|[^A-Za-z_])texts|MessageTexts[(][)]|ErrorMessage|DetectionStatus|[.]Text)"
      tail = "([.]back[(][)]|[[][^]]*[]])?"
      if (line ~ (own tail "[.](find|rfind|compare|starts_with|ends_with)[(]") ||
          line ~ (own tail "[ \t]*(==|!=)") ||
          line ~ ("(==|!=)[ \t]*[A-Za-z_.>-]*" own "([^A-Za-z_(]|$)") ||
          line ~ ("(^|[^A-Za-z_])(Is|Has|Held|Was)[A-Za-z]*[(][^)]*" own) ||
          line ~ ("Reason[(][^)]*" own))
        fault("decides by a text the program wrote (read the value it was made from)")
    }
    END { exit faults > 0 }
  ')
}

self_test() {
  local work failed=0 n=0
  work=$(mktemp -d /tmp/check-layers.XXXXXX)
  # expect path text...: one made-up file per case; "ok" must pass, "bad" must be refused.
  run_case() {
    local expect=$1 path=$2 text=$3 out rc
    n=$((n + 1))
    rm -rf "$work/tree" && mkdir -p "$work/tree/$(dirname "$path")"
    printf '%b\n' "$text" >"$work/tree/$path"
    out=$(check_tree "$work/tree" 2>&1); rc=$?
    if { [ "$expect" = ok ] && [ $rc -ne 0 ]; } || { [ "$expect" = bad ] && [ $rc -eq 0 ]; }; then
      echo "self-test: $path should be $expect: $text"; [ -n "$out" ] && echo "  said: $out"
      failed=$((failed + 1))
    fi
  }
  run_case ok  net/A.cpp '#include "net/B.h"\n#include "platform/Socket.h"\n#include <string>'
  run_case bad net/A.cpp '#include "engine/IpText.h"'
  run_case bad platform/A.h '#include "net/HttpClient.h"'
  run_case ok  engine/A.cpp '#include "net/HttpClient.h"'
  run_case bad engine/A.cpp '  #  include "app/MainPresenter.h"'
  run_case bad app/A.cpp '#include "ui/Notifier.h"'
  run_case ok  ui/A.cpp '#include "app/MainView.h"\n#include "engine/Account.h"'
  run_case bad engine/A.cpp '#include "../app/EventLog.h"'
  run_case ok  engine/A.cpp '#include "B.h"'
  run_case bad net/A.cpp '#include "platform/posix/Thing.h"'
  run_case bad platform/win32/A.cpp '#include "engine/IpText.h"'
  run_case ok  platform/win32/A.cpp '#include "platform/win32/B.h"\n#include "platform/Files.h"\n#include <windows.h>'
  run_case bad platform/posix/A.cpp '#include "platform/win32/B.h"'
  run_case ok  main/posix/main.cpp '#include "ui/Notifier.h"\n#include "main/posix/ConsoleView.h"\n#include "app/Program.h"'
  run_case ok  main/win32/Main.cpp '#include "ui/win32/Dialog.h"\n#include "platform/win32/B.h"\n#include <windows.h>\n#include <commctrl.h>'
  run_case ok  ui/win32/Dialog.cpp '#include "app/MainView.h"\n#include "ui/win32/Other.h"\n#include <windows.h>'
  run_case bad ui/win32/Dialog.cpp '#include "main/win32/MainWindow.h"\n#include <windows.h>'
  run_case bad ui/posix/Page.cpp '#include "main/posix/SetupMain.h"'
  run_case bad app/A.cpp '#include "../main/Roots.h"'
  run_case bad app/win32/Tray.cpp '#include "ui/win32/Dialog.h"'
  run_case bad app/posix/Console.cpp '#include "ui/Notifier.h"'
  run_case bad main/posix/main.cpp '#include "main/win32/MainWindow.h"'
  run_case bad main/Roots.cpp '#include "main/posix/ConsoleView.h"'
  run_case bad ui/win32/Dialog.cpp '#include "main/posix/ConsoleView.h"'
  run_case bad ui/Page.cpp '#include <windows.h>'
  run_case bad engine/A.cpp '#ifdef _WIN32\n#include <Windows.h>\n#endif'
  run_case bad app/A.h '#include <winsock2.h>'
  run_case ok  tests/platform/RegTest.cpp '// Windows only.\n#ifdef _WIN32\n#include <windows.h>\n#endif'
  run_case ok  tests/support/Sock.cpp '#if defined(_WIN32)\n#include <winsock2.h>\n#else\n#include <sys/socket.h>\n#endif'
  run_case ok  tests/support/Sock.cpp '#ifndef _WIN32\n#include <sys/socket.h>\n#else\n#include <winsock2.h>\n#endif'
  run_case bad tests/support/Sock.cpp '#ifdef _WIN32\n#include <winsock2.h>\n#else\n#include <windows.h>\n#endif'
  run_case bad tests/app/A.cpp '#include <windows.h>'
  run_case bad tests/app/A.cpp '#if 1\n#include <windows.h>\n#endif'
  run_case ok  tests/e2e/driver/Driver.cpp '#ifndef _WIN32\n#error built for Windows only\n#endif\n#include <windows.h>'
  run_case bad tools/bench/B.cpp '#include <windows.h>\n#ifndef _WIN32\n#error too late\n#endif'
  run_case ok  tests/app/A.cpp '#include "ui/Notifier.h"\n#include "support/Fake.h"'
  # Texts the program wrote decide nothing; values do.
  run_case bad app/Hold.cpp 'held = account.StatusText.find(" Stopped: ") != std::string::npos;'
  run_case bad ui/Setup.cpp 'const bool sent = view.MessageTexts().back().rfind("Test message was sent.", 0) == 0;'
  run_case bad engine/Row.cpp 'if (result.Text == "Unable to read web page.") retry();'
  run_case bad net/Tls.cpp 'if (client.ErrorText.compare(0, 6, "Server") == 0) kind = 1;'
  run_case ok  engine/Row.cpp 'account.StatusText = AccountStatusText(outcome);\nif (result.Kind == EFetchFailure::kOther) retry();'
  run_case ok  app/Note.cpp '// the StatusText == "..." of older versions held an account'
  run_case ok  tests/engine/RowTest.cpp 'EXPECT_TRUE(account.StatusText.find(" Success. ") == 24);'
  run_case bad app/Hold.cpp 'account.Held = IsRefusedStatusText(account.StatusText);'
  run_case bad ui/Setup.cpp 'const bool sent = !texts.empty() && texts.back().rfind(kWebhookSentText, 0) == 0;'
  run_case bad net/Tls.cpp 'const std::string reason = TlsFailureReason(errorText);'
  run_case bad app/Pass.cpp 'if (record.DetectionStatus == kDetectionOk) run();'
  run_case ok  app/Hold.cpp 'held = HeldByEarlierVersion(account.StatusText);  // an earlier version kept it so'
  run_case ok  net/Url.cpp 'const size_t end = text.find(",", at);\nif (ReplyText.find("OK") == 0) done();'
  run_case ok  ui/Box.cpp 'View->ShowMessage(result.Text, kPlain);\nWriteLog(plat::OneLine(errorText));'
  rm -rf "$work"
  echo "check-layers self-test: $((n - failed)) of $n cases right"
  [ $failed -eq 0 ]
}

if [ "${1:-}" = "--self-test" ]; then
  self_test
  exit
fi
ROOT=${1:-$(cd "$(dirname "$SELF")/.." && pwd)}
if check_tree "$ROOT"; then
  echo "check-layers: includes point down; Windows headers only in Windows code; no decision by a written text"
else
  echo "check-layers: FAILED"
  exit 1
fi
