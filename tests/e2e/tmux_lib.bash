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

# tmux on the test's own server. The server ends with its last session; a command
# that reaches it while it shuts down fails with "server exited unexpectedly". So a
# kill waits until the server answers with sessions or no server runs any more, and a
# new session that still meets a dying server is tried again.
e2e_tmux() {
  local rc=0 n out
  case "${1:-}" in
    kill-session | kill-server)
      tmux -u -L "$E2E_SOCKET" "$@" || rc=$?
      for ((n = 0; n < 250; n++)); do
        out="$(tmux -L "$E2E_SOCKET" list-sessions 2>&1)" && break
        [[ $out == *"no server running"* || $out == *"error connecting"* ]] && break
        sleep 0.02
      done
      return $rc
      ;;
    -f | new-session)
      for n in 1 2 3 4 5; do
        rc=0
        tmux -u -L "$E2E_SOCKET" "$@" 2>"$E2E_DIR/tmux_error" || rc=$?
        [ $rc != 0 ] && grep -q "server exited unexpectedly" "$E2E_DIR/tmux_error" || break
        sleep 0.1
      done
      cat "$E2E_DIR/tmux_error" >&2
      return $rc
      ;;
  esac
  tmux -u -L "$E2E_SOCKET" "$@"
}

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
# E2E_TERM names the terminal type (xterm-256color by default).
start_tarn() {
  local cols="${E2E_COLS:-80}" rows="${E2E_ROWS:-25}" arg
  E2E_PID=""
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
    "env TERM=${E2E_TERM:-xterm-256color} LANG=C.UTF-8 sh '$E2E_DIR/run.sh'"
}

screen() { e2e_tmux capture-pane -p -t "$E2E_SESSION"; }
# shows GREP-ARGS...: the screen matches (grep -q on the whole screen, taken first:
# with pipefail, a grep that stops at its first match could fail a pipe it cut short).
shows() { local s; s="$(screen)"; grep -q "$@" <<<"$s"; }
# One screen row, 1-based.
row() { screen | sed -n "${1}p"; }

# keys KEY...: tmux key names (Escape, Enter, Down, Up, Left, Right) or literal text.
keys() {
  if [ "${1:-}" = -l ]; then shift; e2e_tmux send-keys -t "$E2E_SESSION" -l -- "$@"; return; fi
  e2e_tmux send-keys -t "$E2E_SESSION" "$@"
}

# wait_for TEXT: until the screen shows TEXT.
wait_for() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  while ! shows -F -- "$1"; do
    [ $SECONDS -lt $deadline ] || fail "screen never showed '$1'"
    sleep 0.05
  done
}

# wait_until SECONDS MESSAGE COMMAND...: until COMMAND succeeds, polled every 50 ms; fails
# with MESSAGE (and the screen) once SECONDS have passed.
wait_until() {
  local deadline=$((SECONDS + $1)) message=$2
  shift 2
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "$message"
    sleep 0.05
  done
}

# wait_gone TEXT: until the screen no longer shows TEXT.
wait_gone() {
  local deadline=$((SECONDS + E2E_TIMEOUT))
  while shows -F -- "$1"; do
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

# --- Driving whole workflows ---------------------------------------------------------
# Chip routines on the simulated board often end before a capture could catch their
# windows. Instead of watching for a window, `press` waits until Tarn has read the keys
# and sits blocked in read(2) on its terminal again: the command they started has run
# to its end or to a key wait of its own. Tarn flushes its output before every key
# wait; the screen is taken once tmux shows two equal captures.

E2E_PID=""
E2E_SYSCALL_READABLE="${E2E_SYSCALL_READABLE:-}"  # 1 or 0 forces the choice

# tarn_reads: E2E_READS := the read calls Tarn has finished (builtins only: this runs
# in tight loops).
tarn_reads() {
  local key value
  E2E_READS=0
  while read -r key value; do
    [ "$key" != "syscr:" ] || { E2E_READS="$value"; return 0; }
  done < "/proc/$E2E_PID/io"
}
# True while Tarn is asleep in read(2) on file descriptor 0. Where the kernel does not
# show other users' system calls (/proc/PID/syscall needs ptrace rights), asleep is
# taken as waiting: the simulated board never sleeps while a command runs.
waits_for_key() {
  local pid comm state call
  read -r pid comm state _ < "/proc/$E2E_PID/stat" 2>/dev/null || return 1
  [ "$state" = S ] || return 1
  [ "$E2E_SYSCALL_READABLE" = 1 ] || return 0
  read -r call < "/proc/$E2E_PID/syscall" 2>/dev/null || return 1
  [[ "$call" == "0 0x0 "* ]]
}

# wait_idle [READS]: until Tarn has finished more than READS reads (if given) and waits
# for a key, and the screen has settled.
wait_idle() {
  local before="${1:-}" deadline=$((SECONDS + E2E_TIMEOUT)) calm=0 last="" now
  [ -n "$E2E_PID" ] || E2E_PID="$(tarn_pid)"
  [ -n "$E2E_PID" ] || fail "no tarn process"
  if [ -z "${E2E_SYSCALL_READABLE:-}" ]; then
    E2E_SYSCALL_READABLE=0
    ! read -r _ < "/proc/$E2E_PID/syscall" 2>/dev/null || E2E_SYSCALL_READABLE=1
  fi
  while [ $calm -lt 2 ]; do
    [ $SECONDS -lt $deadline ] || fail "tarn did not come back to a key wait"
    [ -d "/proc/$E2E_PID" ] || fail "tarn ended"
    tarn_reads
    if { [ -z "$before" ] || [ "$E2E_READS" -gt "$before" ]; } && waits_for_key; then
      calm=$((calm + 1))
    else
      calm=0
    fi
    sleep 0.005
  done
  while now="$(screen)"; [ "$now" != "$last" ]; do last="$now"; sleep 0.01; done
}

# press KEY...: send keys (as `keys` takes them) and wait until Tarn is done with them.
press() {
  [ -n "$E2E_PID" ] || E2E_PID="$(tarn_pid)"
  tarn_reads
  keys "$@"
  wait_idle "$E2E_READS"
}

# type_text TEXT: literal characters, e.g. a file name at a prompt.
type_text() { press -l "$1"; }

# highlighted TEXT: the open pick menu highlights the item TEXT (drawn on blue).
highlighted() {
  local cells text
  cells="$(e2e_tmux capture-pane -p -e -t "$E2E_SESSION" | sed 1d)"
  text="$(sed 's/[][\.*^$(){}+?|]/\\&/g' <<< "$1")"
  grep -qE $'\e'"\\[([0-9]*;)*44m $text( |"$'\e'"|\$)" <<< "$cells"
}

# choose TEXT: move the highlight of the open pick menu down to TEXT and pick it.
choose() {
  local n
  for n in $(seq 1 30); do
    if highlighted "$1"; then press Enter; return; fi
    press Down
  done
  fail "no menu item '$1'"
}

# A pull-down is open when the top of its frame shows on row 2.
pulldown_open() { [[ "$(row 2)" == *╔* ]]; }

# menu HOTKEY: open a pull-down of the bar (f, d, p, a, o) from wherever the bar is: a
# pull-down left open by the last command is closed first, as its own hot keys would
# otherwise take the letter.
menu() {
  ! pulldown_open || press Escape
  ! pulldown_open || fail "a pull-down stays open after Esc"
  press "$1"
}

# act KEY: the Action item with hot key KEY (r Read, p Program, m CoMpare, b ClearBuffer ...).
act() { menu a; press "$1"; }

# select_device ENTRY [ITEM] NAME: Device / ENTRY (/ ITEM); the panel then names NAME
# once the pull-down is off it.
select_device() {
  menu d
  choose "$1"
  [ $# -lt 3 ] || choose "$2"
  press Escape
  wait_for "device: ${!#}"
}

# load_file HOTKEY NAME: File / LoadBin (b) or LoadHexIN (h), NAME from the file list.
load_file() {
  menu f
  press "$1"
  choose "$2"
  wait_for "buffer: $2"
}

# save_file HOTKEY NAME: File / Savebuffer (s) or SavebufheX (x) under NAME; the
# program adds the extension.
save_file() {
  menu f
  press "$1"
  wait_for "filename:"
  type_text "$2"
  press Enter
  wait_gone "filename:"
}

# expect_checksum SUM: Action / CheckSumBuf shows SUM (four hex digits).
expect_checksum() {
  act s
  local now
  wait_for "Buffer Checksum"
  now="$(screen)"
  grep -qF "Checksum: $1" <<< "$now" || fail "checksum is not $1"
  press Space
  wait_gone "Buffer Checksum"
}

# expect_done: the last routine ended cleanly: no message of failure on the screen and
# none of its windows left open (a routine waiting for the device keeps its own).
expect_done() {
  local now
  now="$(screen)"
  ! grep -qiE 'error|interrupted' <<< "$now" || fail "a routine reported an error"
  ! grep -qE '┤ [^├]*(chip|area)[^├]* ├' <<< "$now" || fail "a routine did not end"
}

# --- Test data -----------------------------------------------------------------------

# pattern_bytes SEED COUNT: COUNT reproducible pseudo-random bytes on stdout.
pattern_bytes() {
  LC_ALL=C awk -v x="$1" -v n="$2" \
    'BEGIN { for (i = 0; i < n; i++) { x = (x * 75 + 74) % 65537; printf "%c", x % 256 } }'
}

# byte_sum FILE: the 16-bit sum of its bytes as four upper-case hex digits.
byte_sum() {
  od -An -v -tu1 "$1" | awk '{ for (i = 1; i <= NF; i++) s += $i } END { printf "%04X\n", s % 65536 }'
}

# bin_to_hex BIN HEX: an Intel HEX file of the image, 16 bytes a record.
bin_to_hex() { srec_cat "$1" -binary -o "$2" -intel -disable=exec-start-address -obs=16; }
