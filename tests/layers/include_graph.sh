# The folders of src/ depend on each other one way:
#   app -> chips -> hw, buffer -> shell -> ui -> platform -> sim
# An include may point into its own folder or to any folder lower down; hw and buffer
# stand side by side and do not include each other; chips, hw and buffer reach the
# screen only through shell, never ui directly. Prints the folder -> folder edges
# (with the number of include lines) and fails on any that points the wrong way.
set -u
src="${TARN_SRC:-$(dirname "$0")/../..}/src"

# Lower numbers lie further down.
rank() {
  case "$1" in
    sim) echo 0 ;; platform) echo 1 ;; ui) echo 2 ;; shell) echo 3 ;;
    buffer | hw) echo 4 ;; chips) echo 5 ;; app) echo 6 ;; *) echo -1 ;;
  esac
}

# May a file of folder $1 include one of folder $2?
allowed() {
  local rf rt
  rf=$(rank "$1")
  rt=$(rank "$2")
  [ "$rf" -ge 0 ] && [ "$rt" -ge 0 ] && [ "$rt" -lt "$rf" ] || return 1
  case "$1:$2" in
    chips:ui | hw:ui | buffer:ui) return 1 ;;
  esac
  return 0
}

# "from to" for every include between folders of the tree at $1.
edges() {
  (cd "$1" && grep -rHo '^#include "[^"]*/[^"]*"' --include='*.h' --include='*.cpp' .) |
    sed 's|^\./\([^/]*\)/[^:]*:#include "\([^/]*\)/.*|\1 \2|' | awk '$1 != $2'
}

# Checks the tree at $1; prints the edges and the wrong ones; false if there are any.
check() {
  local bad=0 count from to
  while read -r count from to; do
    local verdict=ok
    if ! allowed "$from" "$to"; then
      verdict=WRONG
      bad=1
    fi
    printf '  %-8s -> %-8s %3d  %s\n' "$from" "$to" "$count" "$verdict"
  done < <(edges "$1" | sort | uniq -c)
  if [ "$bad" = 1 ]; then
    (cd "$1" && for f in $(grep -rl '^#include "' --include='*.h' --include='*.cpp' .); do
      from=$(echo "$f" | cut -d/ -f2)
      grep -o '^#include "[^"]*/[^"]*"' "$f" | sed 's|#include "\([^/]*\)/.*|\1|' |
        while read -r to; do
          [ "$to" = "$from" ] && continue
          allowed "$from" "$to" && continue
          echo "  wrong way: $f includes $to/"
        done
    done)
  fi
  return "$bad"
}

# The check itself must catch each kind of wrong edge: small trees with one each.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for wrong in "buffer hw" "hw buffer" "chips ui" "shell chips" "sim platform" "extra shell"; do
  set -- $wrong
  tree="$scratch/$1-$2"
  mkdir -p "$tree/$1" "$tree/shell"
  echo '#include "shell/state.h"' >"$tree/shell/state.cpp"
  echo "#include \"$2/x.h\"" >"$tree/$1/x.cpp"
  if check "$tree" >/dev/null; then
    echo "FAIL: an include $1 -> $2 was not caught"
    exit 1
  fi
done
tree="$scratch/good"
mkdir -p "$tree/chips" "$tree/app"
echo '#include "shell/routine.h"' >"$tree/chips/x.cpp"
echo '#include "ui/window.h"' >"$tree/app/x.cpp"
if ! check "$tree" >/dev/null; then
  echo "FAIL: allowed includes (chips -> shell, app -> ui) were refused"
  exit 1
fi

echo "include edges of $src:"
if ! check "$src"; then
  echo "FAIL: includes point the wrong way"
  exit 1
fi
echo ok
