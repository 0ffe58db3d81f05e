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

# The long option names of `tarn --help`, one a line, sorted ("  -q, --quiet" and
# "      --port=..." alike).
help_options() {
  "$TARN" --help | sed -n 's/^ \{2,6\}\(-[a-zA-Z], \)\{0,1\}\(--[a-z0-9-]*\).*/\2/p' | sort -u
}
