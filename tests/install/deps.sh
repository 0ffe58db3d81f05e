# scripts/deps installs the set it is asked for, takes the clang runtime of the
# installed clang, and names a package the release does not offer. apt, dpkg and
# clang are stand-ins that log what they are asked.
. "$(dirname "$0")/install_lib.bash"

stub="$SCRATCH/stub"
mkdir -p "$stub"
cat >"$stub/dpkg-query" <<'STUB'
#!/bin/bash
pkg="${!#}"
grep -qxF -- "$pkg" "$STUB_DIR/installed" && printf 'install ok installed'
STUB
cat >"$stub/apt-cache" <<'STUB'
#!/bin/bash
[ "$1" = policy ] || exit 1
grep -qxF -- "$2" "$STUB_DIR/unknown" && exit 0
printf '%s:\n  Installed: (none)\n  Candidate: 1.0-1\n' "$2"
STUB
cat >"$stub/apt-get" <<'STUB'
#!/bin/bash
echo "$*" >>"$STUB_DIR/log"
if [ "$1" = install ]; then
  for a in "$@"; do [[ $a == -* || $a == install ]] || echo "$a" >>"$STUB_DIR/installed"; done
fi
STUB
printf '#!/bin/bash\necho 0\n' >"$stub/id"
printf '#!/bin/bash\necho "Debian clang version 17.0.6 (++20231208)"\n' >"$stub/clang"
printf '#!/bin/bash\nexit 1\n' >"$stub/clang++"
chmod +x "$stub"/*
export STUB_DIR="$stub"

# run_deps SET INSTALLED UNKNOWN: scripts/deps SET with the packages INSTALLED already
# there and UNKNOWN missing from the release; the packages it installed in $installed.
run_deps() {
  tr ' ' '\n' <<<"$2" >"$stub/installed"
  tr ' ' '\n' <<<"$3" >"$stub/unknown"
  : >"$stub/log"
  status=0
  PATH="$stub:$PATH" bash "$TARN_SRC/scripts/deps" "$1" >"$SCRATCH/out" 2>&1 || status=$?
  installed="$(sed -n 's/^install //p' "$stub/log" | tr ' ' '\n' | grep -v -e '^-' -e '^$' |
    sort | tr '\n' ' ' || true)"
}

run_deps build "" ""
[ "$status" = 0 ] || fail "deps build: $(cat "$SCRATCH/out")"
[ "$installed" = "build-essential cmake libmd-dev libncurses-dev nlohmann-json3-dev pkg-config zlib1g-dev " ] ||
  fail "deps build installed: $installed"

run_deps test "build-essential cmake pkg-config libncurses-dev zlib1g-dev libmd-dev nlohmann-json3-dev" ""
[ "$status" = 0 ] || fail "deps test: $(cat "$SCRATCH/out")"
for p in libgtest-dev tmux srecord gputils sigrok-cli groff-base; do
  grep -qw -- "$p" <<<"$installed" || fail "deps test did not install $p: $installed"
done
for p in clang libbenchmark-dev cmake; do
  ! grep -qw -- "$p" <<<"$installed" || fail "deps test installed $p: $installed"
done

# Everything there already: apt is not asked at all.
run_deps build "build-essential cmake pkg-config libncurses-dev zlib1g-dev libmd-dev nlohmann-json3-dev" ""
[ "$status" = 0 ] && [ ! -s "$stub/log" ] || fail "deps with nothing missing ran apt: $(cat "$stub/log")"

# The fuzz runtime follows the installed clang, here 17.
run_deps all "" ""
[ "$status" = 0 ] || fail "deps all: $(cat "$SCRATCH/out")"
grep -qw libclang-rt-17-dev <<<"$installed" || fail "deps all installed $installed"
grep -q 'libclang-rt-14' <<<"$installed" && fail "deps all installed a pinned runtime: $installed"

# A release without a package: nothing is installed, and the message names it.
run_deps test "" "sigrok-cli libclang-rt-17-dev"
[ "$status" = 1 ] || fail "deps with an unknown package gave status $status"
[ -z "$installed" ] || fail "deps installed $installed in spite of an unknown package"
grep -q 'no package named: sigrok-cli' "$SCRATCH/out" || fail "message: $(cat "$SCRATCH/out")"
grep -q 'scripts/deps build' "$SCRATCH/out" || fail "no hint to the build set: $(cat "$SCRATCH/out")"

# No runtime package for that clang and no libFuzzer: said, and what to do.
run_deps all "" "libclang-rt-17-dev"
[ "$status" = 1 ] || fail "deps all without a runtime gave status $status"
grep -q 'no package libclang-rt-17-dev' "$SCRATCH/out" || fail "message: $(cat "$SCRATCH/out")"
echo ok
