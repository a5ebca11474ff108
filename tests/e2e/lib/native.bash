# tests/e2e/lib/native.bash — sourced by the end-to-end scripts that run the native `ulmeta`: the
# fake network of fakenet.bash, the program of $ULMETA_BUILD and a home of the program's own.
# Provides (besides fakenet.bash's): ULMETA, HOME_DIR, DATA, e2e_need_native, e2e_start_native,
# e2e_run_native.
. "$(dirname "${BASH_SOURCE[0]}")/fakenet.bash"
ULMETA="${ULMETA_BUILD:-}/ulmeta"

e2e_need_native() {
  [ -n "${ULMETA_BUILD:-}" ] && [ -x "$ULMETA" ] || e2e_skip "set ULMETA_BUILD to a native build dir holding ulmeta"
}

# Starts the fake network and makes the program's data folder (empty) below its home.
e2e_start_native() {
  e2e_need_native
  e2e_start_fakenet
  HOME_DIR="$E2E_TMP/home"
  DATA="$HOME_DIR/.local/share/ulmeta"
  mkdir -p "$DATA"
}

# Runs ulmeta with ARGS inside the namespace, with a clean environment and a time limit.
e2e_run_native() {
  e2e_in_ns env -i HOME="$HOME_DIR" PATH=/usr/bin:/bin timeout -k 5 60 "$ULMETA" "$@"
}
