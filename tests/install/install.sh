# make install and uninstall with PREFIX and DESTDIR, and the Debian package: both put
# the program, the man page, the completion and the README where they belong, and the
# installed program runs, a batch command included.
. "$(dirname "$0")/install_lib.bash"

files=(bin/tarn share/man/man1/tarn.1.gz share/bash-completion/completions/tarn
       share/doc/tarn/README.md)

# check_tree ROOT [FILE...]: ROOT holds exactly the installed files (and the FILEs),
# and its tarn runs.
check_tree() {
  local root=$1 f
  shift
  local -a files=("${files[@]}" "$@")
  for f in "${files[@]}"; do
    [ -f "$root/$f" ] || fail "$root/$f is missing"
  done
  [ -x "$root/bin/tarn" ] || fail "$root/bin/tarn is not executable"
  [ "$(find "$root" -type f | wc -l)" = "${#files[@]}" ] ||
    fail "unexpected files in $root: $(find "$root" -type f)"
  grep -qE '^tarn [0-9]+\.[0-9]+' <<<"$("$root/bin/tarn" --version)" || fail "$root/bin/tarn --version"
  # A command of the batch mode: a fresh chip of the simulated board is blank.
  grep -q '^27C64 ' <<<"$("$root/bin/tarn" devices 27c64)" || fail "$root/bin/tarn devices"
  "$root/bin/tarn" --quiet blank 27c64 || fail "$root/bin/tarn blank 27c64 ended with $?"
  cmp -s <(gzip -dc "$root/share/man/man1/tarn.1.gz") "$TARN_SRC/doc/tarn.1" ||
    fail "the installed man page is not doc/tarn.1, gzipped"
  grep -q 'usermod -aG lp' "$root/share/doc/tarn/README.md" || fail "the README lacks the lp note"
}

make_in_src() { make -s -C "$TARN_SRC" BUILD="$TARN_BUILD" "$@" >"$SCRATCH/make.log" 2>&1 ||
  fail "make $*: $(cat "$SCRATCH/make.log")"; }

# install and install-strip: the same files, the second's program without symbols.
for target in install install-strip; do
  rm -rf "$SCRATCH/stage"
  make_in_src "$target" PREFIX=/opt/tarn DESTDIR="$SCRATCH/stage"
  check_tree "$SCRATCH/stage/opt/tarn"
  symbols="$(LC_ALL=C objdump -h "$SCRATCH/stage/opt/tarn/bin/tarn" | grep -c '\.debug_' || true)"
  case $target in
    install) [ "$symbols" -gt 0 ] || fail "make install left out the debugging symbols" ;;
    install-strip) [ "$symbols" = 0 ] || fail "make install-strip kept $symbols debugging sections" ;;
  esac
  make_in_src uninstall PREFIX=/opt/tarn DESTDIR="$SCRATCH/stage"
  left="$(find "$SCRATCH/stage" -type f)"
  [ -z "$left" ] || fail "uninstall left $left"
done

# The package, unpacked into a scratch root.
cpack -G DEB --config "$TARN_BUILD/CPackConfig.cmake" -B "$SCRATCH/pkg" >"$SCRATCH/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$SCRATCH/cpack.log")"
debs=("$SCRATCH"/pkg/tarn_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "no tarn_*.deb in $(ls "$SCRATCH/pkg")"
depends="$(dpkg-deb -f "${debs[0]}" Depends)"
# The sums of the result line come from zlib and libmd at run time.
for lib in libc6 'libncursesw6|libtinfo6' zlib1g libmd0; do
  grep -qE "(^|, )($lib)( |,|$)" <<<"$depends" || fail "package depends on '$depends', not $lib"
done
dpkg -x "${debs[0]}" "$SCRATCH/root"
check_tree "$SCRATCH/root/usr" share/doc/tarn/copyright share/doc/tarn/changelog.Debian.gz
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$SCRATCH/root/usr/share/doc/tarn/copyright" || fail "the copyright file is not in DEP-5 form"
gzip -dc "$SCRATCH/root/usr/share/doc/tarn/changelog.Debian.gz" | head -n 1 |
  grep -q "^tarn ($(dpkg-deb -f "${debs[0]}" Version)) " || fail "the changelog is not of this version"
# Lintian, where it is installed (scripts/deps test installs it): no error.
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "${debs[0]}" >"$SCRATCH/lintian" 2>&1 || true
  cat "$SCRATCH/lintian"
  ! grep -q '^E: ' "$SCRATCH/lintian" || fail "lintian finds errors: $(grep '^E: ' "$SCRATCH/lintian")"
else
  echo "lintian is not installed: the package is not checked by it"
fi
echo ok
