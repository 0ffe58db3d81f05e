# Shared helpers of the end-to-end tests, sourced by each of them. Tarn runs in a
# private tmux server at 80 x 25 in a fresh working directory; keys go in with
# send-keys, the screen comes back with capture-pane. Waits poll the screen with a
# timeout instead of sleeping blindly.
set -euo pipefail

: "${TARN:?TARN must name the tarn binary}"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

E2E_SOCKET="tarn-e2e-$$-${RANDOM}"
E2E_SESSION="tarn"
E2E_DIR="$(mktemp -d /tmp/tarn-e2e-XXXXXX)"
E2E_TIMEOUT="${E2E_TIMEOUT:-10}"

e2e_tmux() { tmux -u -L "$E2E_SOCKET" "$@"; }

e2e_cleanup() {
  e2e_tmux kill-server 2>/dev/null || true
  rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if e2e_tmux has-session -t "$E2E_SESSION" 2>/dev/null; then
    echo "--- screen ---" >&2
    screen >&2 || true
  fi
  exit 1
}

# start_tarn [OPTION]...: Tarn in the tmux pane; its exit status lands in $E2E_DIR/status.
start_tarn() {
  local cols="${E2E_COLS:-80}" rows="${E2E_ROWS:-25}" arg
  {
    echo "cd '$E2E_DIR' || exit 1"
    printf "'%s'" "$TARN"
    for arg in "$@"; do printf " '%s'" "$arg"; done
    echo " 2>'$E2E_DIR/stderr'"
    echo "status=\$?"
    echo "stty -a > '$E2E_DIR/stty_after' 2>&1"
    echo "echo tarn ended"
    echo "echo \$status > '$E2E_DIR/status'"
    echo "sleep 60"
  } > "$E2E_DIR/run.sh"
  e2e_tmux -f /dev/null new-session -d -s "$E2E_SESSION" -x "$cols" -y "$rows" \
    "env TERM=xterm-256color LANG=C.UTF-8 sh '$E2E_DIR/run.sh'"
}

screen() { e2e_tmux capture-pane -p -t "$E2E_SESSION"; }
# One screen row, 1-based.
row() { screen | sed -n "${1}p"; }

# keys KEY...: tmux key names (Escape, Enter, Down, Up, Left, Right) or literal text.
keys() { e2e_tmux send-keys -t "$E2E_SESSION" "$@"; }

# wait_for TEXT: until the screen shows TEXT.
wait_for() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  while ! screen | grep -qF -- "$1"; do
    [ $SECONDS -lt $deadline ] || fail "screen never showed '$1'"
    sleep 0.05
  done
}

# wait_gone TEXT: until the screen no longer shows TEXT.
wait_gone() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  while screen | grep -qF -- "$1"; do
    [ $SECONDS -lt $deadline ] || fail "screen still shows '$1'"
    sleep 0.05
  done
}

# wait_exit: until Tarn has ended; prints its exit status.
wait_exit() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  while [ ! -s "$E2E_DIR/status" ]; do
    [ $SECONDS -lt $deadline ] || fail "tarn did not end"
    sleep 0.05
  done
  cat "$E2E_DIR/status"
}

# expect_row N TEXT: row N of the screen is exactly TEXT (trailing blanks ignored).
expect_row() {
  local got
  got="$(row "$1" | sed 's/[[:space:]]*$//')"
  [ "$got" = "$2" ] || fail "row $1 is '$got', expected '$2'"
}

# tarn_pid: the process id of Tarn, the child of the pane's shell.
tarn_pid() { pgrep -P "$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_pid}')"; }

# expect_terminal_restored: after Tarn ended, the pane is back to its normal screen
# and the terminal in its usual line mode.
expect_terminal_restored() {
  wait_for "tarn ended"
  wait_gone "DIPswitch Settings"
  grep -qE '(^| )icanon( |$)' "$E2E_DIR/stty_after" || fail "terminal left without icanon"
  grep -qE '(^| )echo( |$)' "$E2E_DIR/stty_after" || fail "terminal left without echo"
}

# The start screen is up once the status panel shows its last row.
wait_started() { wait_for "1 2 3 4 5 6 7 8 9 0 1 2"; }
