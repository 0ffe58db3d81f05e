# The man page formats without a warning and documents exactly the options of --help.
. "$(dirname "$0")/install_lib.bash"
page="$TARN_SRC/doc/tarn.1"

groff -ww -man -z "$page" 2>"$SCRATCH/warnings" || fail "groff failed on the man page"
[ ! -s "$SCRATCH/warnings" ] || fail "man page warnings: $(cat "$SCRATCH/warnings")"

# Options are the tagged paragraphs of the OPTIONS section: .B or .BR \-\-name (the
# dashes of a name escaped as \-).
sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | sed 's/\\-/-/g' |
  sed -n 's/^\.BR\{0,1\} --\([a-z0-9][a-z0-9-]*\).*/--\1/p' | sort -u >"$SCRATCH/man"
help_options >"$SCRATCH/help"
[ -s "$SCRATCH/help" ] || fail "no options found in --help"
diff "$SCRATCH/help" "$SCRATCH/man" >"$SCRATCH/diff" ||
  fail "options of --help (<) and of the man page (>) differ: $(cat "$SCRATCH/diff")"

# Every section a reader looks for is there.
for section in SYNOPSIS OPTIONS "EXIT STATUS" FILES EXAMPLES; do
  grep -q "^\.SH \"\{0,1\}$section" "$page" || fail "man page has no $section section"
done
echo ok
