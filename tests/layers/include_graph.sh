# The folders of src/ depend on each other one way:
#   app -> chips -> hw, buffer -> core -> platform -> sim -> parts
#   app -> screen -> ui -> platform;  screen -> core
# parts/ is data alone (the facts of the real chips, header-only): it includes nothing of
# the tree, and any folder may include it.
# An include may point into its own folder or to any folder lower down; folders of one
# rank stand side by side and do not include each other (hw and buffer; core and ui;
# screen and hw, buffer). Two rules more:
#   - the simulated board (sim/) is known to the simulated backend in platform/ and to
#     app/, which starts the backend, alone: any other folder including sim/ is wrong;
#   - chips, hw and buffer, the routines and the file commands, speak to the person only
#     through core (the state and the seam) and include nothing of the screen side
#     (screen/, ui/).
# Prints the folder -> folder edges (with the number of include lines) and fails on any
# that points the wrong way. Only direct includes are checked; the files of chips/ and
# hw/ that reach sim/ through a platform header are printed for information.
set -u
src="${TARN_SRC:-$(dirname "$0")/../..}/src"

# Lower numbers lie further down.
rank() {
  case "$1" in
    parts) echo 0 ;; sim) echo 1 ;; platform) echo 2 ;; core | ui) echo 3 ;;
    screen | buffer | hw) echo 4 ;; chips) echo 5 ;; app) echo 6 ;; *) echo -1 ;;
  esac
}

# May a file of folder $1 include one of folder $2?
allowed() {
  local rf rt
  rf=$(rank "$1")
  rt=$(rank "$2")
  [ "$rf" -ge 0 ] && [ "$rt" -ge 0 ] && [ "$rt" -lt "$rf" ] || return 1
  case "$2" in
    sim) case "$1" in platform | app) ;; *) return 1 ;; esac ;;
  esac
  case "$1:$2" in
    chips:ui | hw:ui | buffer:ui | chips:screen) return 1 ;;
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
for wrong in "buffer hw" "hw buffer" "chips ui" "core chips" "sim platform" "extra core" \
  "chips sim" "hw sim" "buffer sim" "core sim" "screen sim" "ui sim" \
  "chips screen" "hw screen" "buffer screen" "core screen" "core ui" "ui core" \
  "screen buffer" "parts sim" "parts core"; do
  set -- $wrong
  tree="$scratch/$1-$2"
  mkdir -p "$tree/$1" "$tree/core"
  echo '#include "core/state.h"' >"$tree/core/state.cpp"
  echo "#include \"$2/x.h\"" >"$tree/$1/x.cpp"
  if check "$tree" >/dev/null; then
    echo "FAIL: an include $1 -> $2 was not caught"
    exit 1
  fi
done
# A routine or a file command that includes the simulated board, as it would be written.
for folder in chips/parallel buffer; do
  tree="$scratch/board-in-${folder%%/*}"
  mkdir -p "$tree/$folder"
  printf '#include "core/state.h"\n#include "sim/board.h"\n' >"$tree/$folder/x.cpp"
  if check "$tree" >/dev/null; then
    echo "FAIL: #include \"sim/board.h\" in $folder was not caught"
    exit 1
  fi
done
tree="$scratch/good"
mkdir -p "$tree/chips" "$tree/app" "$tree/screen" "$tree/platform"
echo '#include "core/routine.h"' >"$tree/chips/x.cpp"
printf '#include "ui/window.h"\n#include "sim/board.h"\n#include "screen/x.h"\n' >"$tree/app/x.cpp"
printf '#include "core/front.h"\n#include "ui/window.h"\n' >"$tree/screen/x.cpp"
echo '#include "sim/board.h"' >"$tree/platform/x.cpp"
mkdir -p "$tree/sim"
echo '#include "parts/id_codes.h"' >"$tree/sim/x.cpp"
echo '#include "parts/id_codes.h"' >>"$tree/app/x.cpp"
if ! check "$tree" >/dev/null; then
  echo "FAIL: allowed includes (chips -> core, app -> ui, sim, screen, parts; screen -> core,"
  echo "      ui; platform -> sim; sim -> parts) were refused"
  exit 1
fi

echo "include edges of $src:"
if ! check "$src"; then
  echo "FAIL: includes point the wrong way"
  exit 1
fi

# Information only: the files of the routines that reach sim/ through another header.
if command -v g++ >/dev/null; then
  reach=0
  total=0
  for f in "$src"/chips/*.cpp "$src"/chips/*/*.cpp "$src"/hw/*.cpp "$src"/buffer/*.cpp; do
    [ -f "$f" ] || continue
    total=$((total + 1))
    deps=$(g++ -std=c++20 -I"$src" -MM "$f" 2>/dev/null) || continue
    grep -q '/sim/' <<<"$deps" && reach=$((reach + 1))
  done
  echo "information: $reach of $total .cpp files of chips/, hw/ and buffer/ reach sim/ through other headers"
fi
echo ok
