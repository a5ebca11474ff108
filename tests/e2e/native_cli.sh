#!/usr/bin/env bash
# tests/e2e/native_cli.sh — the native `ulmeta` command line as a user meets it, inside a network
# namespace with fake servers: a word it does not know prints the usage on standard error and
# exits 2 without starting (no lock, no log, no request); "--help" prints it and exits 0; a
# password given as "password=-" comes from standard input (quietly from a pipe, after a prompt
# and without echo on a terminal); SIGTERM and Ctrl-C end a setup command that waits (on its
# input, on a silent mail server) at once, with the files as they were.
# Needs $ULMETA_BUILD (native build dir) and root.
set -u
E2E_NS_PREFIX=${E2E_NS_PREFIX:-ulm-ncli}
. "$(dirname "$0")/lib/native.bash"
e2e_start_native
CONFIG="$HOME_DIR/.config/ulmeta/settings"

files_hash() { cat "$DATA/Ulmeta.dat" "$CONFIG" 2>/dev/null | sha256sum; }
# The password of account 1 as "export" writes it (its file is removed afterwards).
exported_password() {
  local file
  file=$(e2e_run_native export 2>/dev/null) || e2e_fail "export failed"
  [ -f "$file" ] || e2e_fail "export printed no file: $file"
  tr -d '\r' <"$file" | awk -F', ' 'NR == 3 { print $3 }'
  rm -f "$file"
}

e2e_run_native account add service=DynDNS.org user=alice password=s3cret host=home suffix=.dyndns.org \
  >"$E2E_TMP/setup.out" 2>&1 || e2e_fail "account add: $(cat "$E2E_TMP/setup.out")"
e2e_run_native option UseHTTPS=0 >"$E2E_TMP/setup.out" 2>&1 || e2e_fail "option: $(cat "$E2E_TMP/setup.out")"
[ "$(exported_password)" = s3cret ] || e2e_fail "export does not show the password given: $(exported_password)"

# 1. Unknown words: usage on standard error, status 2, nothing started, nothing written.
BEFORE=$(files_hash)
for words in status qiuck --version "quick extra" "-x"; do
  # shellcheck disable=SC2086  # the words are split on purpose
  e2e_in_ns env -i HOME="$HOME_DIR" PATH=/usr/bin:/bin timeout -k 5 20 "$ULMETA" $words \
    >"$E2E_TMP/unknown.out" 2>"$E2E_TMP/unknown.err"
  status=$?
  [ "$status" = 2 ] || e2e_fail "ulmeta $words exited $status (124: it kept running): $(cat "$E2E_TMP/unknown.err")"
  [ -s "$E2E_TMP/unknown.out" ] && e2e_fail "ulmeta $words wrote to standard output: $(cat "$E2E_TMP/unknown.out")"
  [ "$(head -n 1 "$E2E_TMP/unknown.err")" = "ulmeta: unknown command \"$words\"" ] ||
    e2e_fail "ulmeta $words said: $(cat "$E2E_TMP/unknown.err")"
  grep -q '^usage: ulmeta ' "$E2E_TMP/unknown.err" || e2e_fail "no usage for $words: $(cat "$E2E_TMP/unknown.err")"
done
ls "$DATA"/Ulmeta_*.log "$DATA/ulmeta.lock" >/dev/null 2>&1 && e2e_fail "an unknown word started the program: $(ls "$DATA")"
[ -s "$E2E_TMP/requests.jsonl" ] && e2e_fail "an unknown word reached the network: $(cat "$E2E_TMP/requests.jsonl")"
[ "$(files_hash)" = "$BEFORE" ] || e2e_fail "an unknown word changed the files"
e2e_run_native --help >"$E2E_TMP/help.out" 2>"$E2E_TMP/help.err" || e2e_fail "--help exited $?"
[ -s "$E2E_TMP/help.err" ] && e2e_fail "--help wrote to standard error: $(cat "$E2E_TMP/help.err")"
grep -q '^usage: ulmeta ' "$E2E_TMP/help.out" && grep -q 'ulmeta account list' "$E2E_TMP/help.out" ||
  e2e_fail "--help printed: $(cat "$E2E_TMP/help.out")"
echo "unknown words and --help: ok"

# 2. password=- from a pipe: read without a prompt, stored, nowhere on the command line.
printf 'from-a-pipe\n' | e2e_run_native account edit 1 password=- >"$E2E_TMP/pipe.out" 2>"$E2E_TMP/pipe.err" ||
  e2e_fail "password from a pipe: $(cat "$E2E_TMP/pipe.err")"
[ -s "$E2E_TMP/pipe.err" ] && e2e_fail "a prompt or message for a pipe: $(cat "$E2E_TMP/pipe.err")"
[ "$(exported_password)" = from-a-pipe ] || e2e_fail "the piped password was not stored: $(exported_password)"
BEFORE=$(files_hash)
e2e_run_native account edit 1 password=- </dev/null >"$E2E_TMP/empty.out" 2>&1
status=$?
[ "$status" = 1 ] && grep -qx "ulmeta: no password on standard input" "$E2E_TMP/empty.out" ||
  e2e_fail "no input gave $status: $(cat "$E2E_TMP/empty.out")"
[ "$(files_hash)" = "$BEFORE" ] || e2e_fail "a missing password changed the files"
echo "password from a pipe: ok"

# 3. The terminal and the signals, driven from Python (a pseudo-terminal, /proc to see the program
# wait, the silent mail server of the namespace).
export ULMETA HOME_DIR DATA CONFIG
e2e_in_ns "$E2E_PY" - >"$E2E_TMP/signals.out" 2>&1 <<'PY' || e2e_fail "$(cat "$E2E_TMP/signals.out")"
import fcntl, hashlib, os, pty, select, signal, socket, subprocess, sys, termios, time

ULMETA, HOME, DATA, CONFIG = (os.environ[k] for k in ("ULMETA", "HOME_DIR", "DATA", "CONFIG"))
ENV = {"HOME": HOME, "PATH": "/usr/bin:/bin"}

def fail(text):
    print("FAIL:", text)
    sys.exit(1)

def files():
    h = hashlib.sha256()
    for path in (os.path.join(DATA, "Ulmeta.dat"), CONFIG):
        with open(path, "rb") as f:
            h.update(f.read())
    return h.hexdigest()

def wait_until(what, test, seconds=30):
    deadline = time.monotonic() + seconds
    while not test():
        if time.monotonic() > deadline:
            fail("timed out waiting for " + what)
        time.sleep(0.05)

def reading_stdin(pid):
    """The process sits in read(0, ...) (x86-64 and arm64 number read 0 and 63)."""
    try:
        fields = open("/proc/%d/syscall" % pid).read().split()
    except OSError:
        return False
    return len(fields) > 1 and fields[0] in ("0", "63") and int(fields[1], 16) == 0

def ended_by(proc, sig, what):
    try:
        code = proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        fail(what + ": the signal did not end the command")
    if code != -sig:
        fail("%s: ended with %s, not by signal %d" % (what, code, sig))

# a. SIGTERM while "password=-" waits on a pipe that stays open.
before = files()
proc = subprocess.Popen([ULMETA, "account", "edit", "1", "password=-"], env=ENV, stdin=subprocess.PIPE,
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
wait_until("the password read", lambda: reading_stdin(proc.pid))
proc.send_signal(signal.SIGTERM)
ended_by(proc, signal.SIGTERM, "SIGTERM while reading a password")
proc.stdin.close()
if files() != before:
    fail("SIGTERM during the password read changed the files")
print("SIGTERM while reading the password: ok")

# b. On a terminal: a prompt on standard error, no echo while typing, the line stored.
def spawn_on_terminal(*args):
    master, slave = pty.openpty()
    proc = subprocess.Popen([ULMETA] + list(args), env=ENV, stdin=slave, stdout=slave, stderr=slave,
                            start_new_session=True, preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    os.close(slave)
    return master, proc

def read_until(master, text, seconds=30):
    seen = b""
    deadline = time.monotonic() + seconds
    while text not in seen:
        if time.monotonic() > deadline:
            fail("no %r on the terminal: %r" % (text, seen))
        if select.select([master], [], [], 0.2)[0]:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
    return seen

def drain(master):
    seen = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:
            return seen
        if not chunk:
            return seen
        seen += chunk

master, proc = spawn_on_terminal("account", "edit", "1", "password=-")
shown = read_until(master, b"Password: ")
wait_until("the password read on the terminal", lambda: reading_stdin(proc.pid))
if termios.tcgetattr(master)[3] & termios.ECHO:
    fail("the echo is on while the password is typed")
os.write(master, b"typed-secret\n")
if proc.wait(timeout=30) != 0:
    fail("the typed password was refused: %r" % (shown + drain(master)))
shown += drain(master)
os.close(master)
if b"typed-secret" in shown:
    fail("the typed password was echoed: %r" % shown)
print("password on a terminal: ok")

# c. Ctrl-C on the terminal while the password is typed: the command ends and the echo is back.
before = files()
master, proc = spawn_on_terminal("account", "edit", "1", "password=-")
read_until(master, b"Password: ")
wait_until("the password read on the terminal", lambda: reading_stdin(proc.pid))
os.write(master, b"half\x03")
ended_by(proc, signal.SIGINT, "Ctrl-C while typing a password")
if not termios.tcgetattr(master)[3] & termios.ECHO:
    fail("Ctrl-C left the terminal without echo")
os.close(master)
if files() != before:
    fail("Ctrl-C during the password changed the files")
print("Ctrl-C while typing the password: ok")

# d. SIGINT while test-mail waits for a mail server that never answers.
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 25))
server.listen(1)
before = files()
proc = subprocess.Popen([ULMETA, "test-mail", "SMTPServer=127.0.0.1", "SMTPPort=25", "SMTPSecurity=0",
                         "Email=me@example.org"], env=ENV,
                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
server.settimeout(30)
try:
    connection, _ = server.accept()
except socket.timeout:
    fail("test-mail never connected")
proc.send_signal(signal.SIGINT)
ended_by(proc, signal.SIGINT, "SIGINT during test-mail")
connection.close()
server.close()
if files() != before:
    fail("SIGINT during test-mail changed the files")
print("SIGINT during test-mail: ok")
PY
cat "$E2E_TMP/signals.out"
[ "$(exported_password)" = typed-secret ] || e2e_fail "the typed password was not stored: $(exported_password)"
exit 0
