# The man page formats without a warning and documents exactly the options of --help.
. "$(dirname "$0")/install_lib.bash"
page="$TARN_SRC/doc/tarn.1"

groff -ww -man -z "$page" 2>"$SCRATCH/warnings" || fail "groff failed on the man page"
[ ! -s "$SCRATCH/warnings" ] || fail "man page warnings: $(cat "$SCRATCH/warnings")"

# Options are the tagged paragraphs of the OPTIONS section: .B or .BR \-\-name, or
# .BR \-x ", " \-\-name (the dashes of a name escaped as \-).
sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | sed 's/\\-/-/g' |
  sed -n 's/^\.BR\{0,1\} \(-[a-zA-Z] ", " \)\{0,1\}--\([a-z0-9][a-z0-9-]*\).*/--\2/p' | sort -u >"$SCRATCH/man"
# The short forms are the same in both.
"$TARN" --help | sed -n 's/^  \(-[a-zA-Z]\), \(--[a-z0-9-]*\).*/\1 \2/p' | sort >"$SCRATCH/help_short"
sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | sed 's/\\-/-/g' |
  sed -n 's/^\.BR \(-[a-zA-Z]\) ", " \(--[a-z0-9-]*\).*/\1 \2/p' | sort >"$SCRATCH/man_short"
[ -s "$SCRATCH/help_short" ] || fail "no short options found in --help"
diff "$SCRATCH/help_short" "$SCRATCH/man_short" >"$SCRATCH/diff" ||
  fail "short options of --help (<) and of the man page (>) differ: $(cat "$SCRATCH/diff")"
help_options >"$SCRATCH/help"
[ -s "$SCRATCH/help" ] || fail "no options found in --help"
diff "$SCRATCH/help" "$SCRATCH/man" >"$SCRATCH/diff" ||
  fail "options of --help (<) and of the man page (>) differ: $(cat "$SCRATCH/diff")"

# Every section a reader looks for is there.
for section in SYNOPSIS OPTIONS "EXIT STATUS" FILES EXAMPLES; do
  grep -q "^\.SH \"\{0,1\}$section" "$page" || fail "man page has no $section section"
done
# The EXAMPLES are in no-fill mode, one command a line, and every one runs on the
# simulated board (a real board's --port=parport and --lpt=2 taken out: the simulated
# board is on lpt1): a command as the text
# says, the interactive program up to its need of a terminal.
examples="$(sed -n '/^\.SH EXAMPLES/,/^\.SH /p' "$page")"
[ "$(grep -c '^\.nf' <<<"$examples")" -gt 0 ] || fail "the EXAMPLES are not in no-fill mode"
! grep -q '^\.br' <<<"$examples" || fail "EXAMPLES break lines with .br in fill mode"
sed -n '/^\.nf/,/^\.fi/p' <<<"$examples" | sed -n 's/^\.B //p' | sed 's/\\-/-/g' >"$SCRATCH/examples"
[ "$(wc -l <"$SCRATCH/examples")" -ge 5 ] || fail "too few examples found: $(cat "$SCRATCH/examples")"
mkdir -p "$SCRATCH/run" && cd "$SCRATCH/run"
# The files the examples name: a 27C256 image whose byte 0x234 has bit 0 set, and a
# 16F84 program with its configuration word.
srec_cat -generate 0 0x8000 -repeat-data 0xA5 0x5B 0xFF -o image.hex -intel 2>/dev/null ||
  fail "srec_cat could not make image.hex"
srec_cat -generate 0 0x20 -repeat-data 0x83 0x16 -generate 0x400E 0x4010 -l-e-constant 0x3FF1 2 \
  -o blink.hex -intel 2>/dev/null || fail "srec_cat could not make blink.hex"
srec_cat -generate 0 0x8000 -repeat-data 0x11 0x22 -o other.hex -intel 2>/dev/null ||
  fail "srec_cat could not make other.hex"
srec_cat -generate 0 0x1000 -repeat-data 0x5A 0xC3 -o image.srec 2>/dev/null ||
  fail "srec_cat could not make image.srec"
# The examples run as a shell runs them (some pipe into other tools), with "tarn" the
# built program on the simulated board: a real board's options are left out.
mkdir -p "$SCRATCH/bin"
cat >"$SCRATCH/bin/tarn" <<WRAP
#!/usr/bin/env bash
args=()
for w in "\$@"; do [ "\$w" = --port=parport ] || [ "\$w" = --lpt=2 ] || args+=("\$w"); done
exec "$TARN" "\${args[@]}"
WRAP
chmod +x "$SCRATCH/bin/tarn"
socket_type=""
while IFS= read -r example; do
  # Examples of one chip type share chip.bin; another type starts with a new chip.
  if [[ $example =~ --socket=([A-Za-z0-9]+):chip.bin ]] && [ "${BASH_REMATCH[1]}" != "$socket_type" ]; then
    socket_type=${BASH_REMATCH[1]}
    rm -f chip.bin chip.bin.protected
  fi
  status=0
  PATH="$SCRATCH/bin:$PATH" bash -o pipefail -c "$example" </dev/null >out 2>err || status=$?
  read -r -a words <<<"$example"
  command=""
  for w in "${words[@]:1}"; do [[ $w == -* ]] || { command=$w; break; }; done
  if [ "${words[0]}" = tarn ] && [ -z "$command" ]; then
    [ "$status" = 1 ] && grep -q 'needs a terminal' err ||
      fail "'$example' ended $status without a terminal: $(cat err)"
  elif [[ $example == *--sim-fault=flaky* ]]; then
    [ "$status" = 1 ] && grep -q 'unstable read' err || fail "'$example' ended $status: $(cat err)"
  elif [[ $example == *--sim-fault=* ]]; then
    [ "$status" = 1 ] && grep -q 'failed at 0x' err || fail "'$example' ended $status: $(cat err)"
  elif [[ $example == *"write 28c256 other.hex"* ]]; then
    # The plain write onto the chip the example before left protected.
    [ "$status" = 1 ] && grep -q 'tarn unprotect' err || fail "'$example' ended $status: $(cat err)"
  else
    [ "$status" = 0 ] || fail "'$example' ended $status: $(cat err)"
  fi
done <"$SCRATCH/examples"
[ -s back.srec ] && cmp -s <(srec_cat back.srec -o - -binary) <(srec_cat image.hex -intel -o - -binary) ||
  fail "the read-back example did not give the image"
echo ok
