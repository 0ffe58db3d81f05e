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
tarn --ver|--version 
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
echo ok
