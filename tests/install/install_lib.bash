# Shared helpers of the install tests: a scratch directory removed on exit, fail, and
# the options that `tarn --help` lists.
set -euo pipefail

: "${TARN:?TARN must name the tarn binary}"
: "${TARN_SRC:?TARN_SRC must name the source tree}"
: "${TARN_BUILD:?TARN_BUILD must name the build tree}"

SCRATCH="$(mktemp -d /tmp/tarn-install-XXXXXX)"
trap 'rm -rf "$SCRATCH"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The option names of `tarn --help`, one a line, sorted.
help_options() {
  "$TARN" --help | sed -n 's/^  \(--[a-z0-9-]*\).*/\1/p' | sort -u
}
