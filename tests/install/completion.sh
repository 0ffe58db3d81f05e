# The bash completion completes options, their values and, where the program lists
# its devices, commands and device names.
. "$(dirname "$0")/install_lib.bash"

# complete_line LINE: the completions bash offers with the cursor at the end of LINE,
# one a line, the words split as bash splits them by default (at blanks, and at the
# break characters = and :).
cat >"$SCRATCH/complete" <<'SCRIPT'
set -u
. "$TARN_SRC/completion/tarn.bash"
COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
COMP_LINE=$1
COMP_POINT=${#COMP_LINE}
read -r -a COMP_WORDS <<<"$(sed 's/\([=:]\)/ \1 /g; s/\([=:]\) *$/\1/' <<<"$COMP_LINE")"
[[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_tarn
[ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}"
SCRIPT
complete_line() { bash --norc --noprofile "$SCRATCH/complete" "$1"; }

mkdir -p "$SCRATCH/bin" && ln -s "$TARN" "$SCRATCH/bin/tarn"
cd "$SCRATCH" && touch chip.bin
export PATH="$SCRATCH/bin:$PATH" TARN_SRC

# The completion's option list is the one --help shows.
sed -n '/^_tarn_options=(/,/)$/p' "$TARN_SRC/completion/tarn.bash" |
  sed 's/^_tarn_options=(//; s/)$//' | tr ' ' '\n' | sed 's/=$//' | grep . | sort -u >"$SCRATCH/listed"
help_options >"$SCRATCH/help"
diff "$SCRATCH/help" "$SCRATCH/listed" >"$SCRATCH/diff" ||
  fail "options of --help (<) and of the completion (>) differ: $(cat "$SCRATCH/diff")"

# line | the completions, as bash takes them: only the part after the last = or : of
# the word is replaced
while IFS='|' read -r line expected; do
  got="$(complete_line "$line" | tr '\n' ' ')"
  [ "$got" = "$expected" ] || fail "'$line' completed to '$got', not '$expected'"
done <<'CASES'
tarn --so|--socket= 
tarn --vers|--version 
tarn --ver|--version --verbose 
tarn --port=p|parport 
tarn --port=|sim parport io 
tarn --port |sim parport io 
tarn --trace run.vcd --re|--realtime 
tarn --nothing|
tarn --socket=27C256:chip.b|chip.bin 
tarn --trace chip.b|chip.bin 
tarn --lpt=|1 2 
tarn write x y --pin7 h|high 
tarn --format=s|srec 
tarn --sim-fault=stuck|stuck-high: stuck-low: 
tarn --no-b|--no-blank-check 
CASES

# A program that lists its devices gets commands and device names completed, in
# either case; this stand-in lists two.
mkdir -p "$SCRATCH/lister"
cat >"$SCRATCH/lister/tarn" <<'STUB'
#!/bin/bash
[ "$1" = devices ] || exit 2
printf '27C256\tEprom27C\t32768\n27C512\tEprom27C\t65536\n24C16\tI2cSmall\t2048\n'
STUB
chmod +x "$SCRATCH/lister/tarn"
lister() { PATH="$SCRATCH/lister:$PATH" complete_line "$1" | tr '\n' ' '; }
[ "$(lister 'tarn ve')" = "verify " ] || fail "no command completed: $(lister 'tarn ve')"
[ "$(lister 'tarn --realtime read 27c5')" = "27C512 " ] ||
  fail "no device completed: $(lister 'tarn --realtime read 27c5')"
[ "$(lister 'tarn --port sim info 2')" = "27C256 27C512 24C16 " ] ||
  fail "devices after --port sim: $(lister 'tarn --port sim info 2')"
[ "$(lister 'tarn --socket=24')" = "24C16 " ] || fail "socket type: $(lister 'tarn --socket=24')"
[ "$(lister 'tarn write 27C256 chip.b')" = "chip.bin " ] ||
  fail "file after the device: $(lister 'tarn write 27C256 chip.b')"

# Device names come from `tarn devices`, on programs that have it.
if "$TARN" devices >"$SCRATCH/devices" 2>/dev/null && [ -s "$SCRATCH/devices" ]; then
  device="$(awk 'NR == 1 { print $1 }' "$SCRATCH/devices")"
  typed="$(printf '%s' "${device:0:3}" | tr '[:upper:]' '[:lower:]')"
  grep -qxF -- "$device" <<<"$(complete_line "tarn info $typed")" ||
    fail "'tarn info $typed' does not complete to $device"
  grep -qxF -- "$device" <<<"$(complete_line "tarn --socket=$typed")" ||
    fail "'tarn --socket=$typed' does not complete to $device"
else
  echo "no device list in this program: device names not checked"
fi

# In an interactive bash (in tmux), as a user sees it: file names are completed as file
# names, a folder with its /, a name with a blank quoted, ~/ for the home folder; the
# same after --trace= and --socket=TYPE:.
mkdir -p "$SCRATCH/home/own folder" "$SCRATCH/work/images"
touch "$SCRATCH/work/my image.hex" "$SCRATCH/home/home chip.bin"
cat >"$SCRATCH/bashrc" <<RC
PS1='$ '
HOME='$SCRATCH/home'
PATH='$SCRATCH/bin':\$PATH
. '$TARN_SRC/completion/tarn.bash'
cd '$SCRATCH/work'
RC
tmux_socket="tarn-completion-$$"
tmux_run() { tmux -L "$tmux_socket" -f /dev/null "$@"; }
trap 'tmux_run kill-server 2>/dev/null; rm -rf "$SCRATCH"' EXIT
tmux_run new-session -d -x 120 -y 20 "bash --noprofile --rcfile '$SCRATCH/bashrc' -i"
# typed TEXT: the command line after TEXT and a Tab, as the pane shows it.
typed() {
  local shown="" i
  tmux_run send-keys -t 0 C-u
  tmux_run send-keys -t 0 -l "$1"
  tmux_run send-keys -t 0 Tab
  for ((i = 0; i < 50; i++)); do
    sleep 0.1
    shown="$(tmux_run capture-pane -p -t 0 | grep '^\$ ' | tail -n 1)"
    [ "$shown" != "\$ $1" ] && break
  done
  printf '%s' "${shown#"\$ "}"
}
for ((i = 0; i < 50; i++)); do
  tmux_run capture-pane -p -t 0 | grep -q '^\$' && break
  sleep 0.1
done
while IFS='|' read -r line expected; do
  got="$(typed "$line")"
  [ "$got" = "$expected" ] || fail "in bash, '$line' and Tab gave '$got', not '$expected'"
done <<'CASES'
tarn read 27c64 ima|tarn read 27c64 images/
tarn read 27c64 my|tarn read 27c64 my\ image.hex
tarn write 27c64 my\ i|tarn write 27c64 my\ image.hex
tarn verify 27c64 ~/ho|tarn verify 27c64 ~/home\ chip.bin
tarn read 27c64 ~/ow|tarn read 27c64 ~/own\ folder/
tarn --trace=ima|tarn --trace=images/
tarn --trace=my|tarn --trace=my\ image.hex
tarn --socket=27C256:my|tarn --socket=27C256:my\ image.hex
tarn --socket=27C256:ima|tarn --socket=27C256:images/
CASES
echo ok
