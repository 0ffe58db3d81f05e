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
# that points the wrong way. Then follows the includes through the headers: no .cpp of
# chips/, hw/, buffer/, core/, screen/ or ui/ may reach sim/ through a header either
# (the platform headers they include only name the board), hw/port.cpp excepted: it
# is the port access path and includes platform/direct_path.h, the board inline.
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

# The .cpp files of the program's own folders that reach sim/ through the headers of
# the tree at $1, each with the chain of includes that leads there; false if any does.
# An include names a path under src/ (else beside the including file); one that names
# no file of the tree is still followed by its name, so sim/x.h counts without a file.
no_sim_reach() {
  local found
  found=$(cd "$1" && {
    find . \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./|F |'
    grep -rHo '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' --include='*.h' --include='*.cpp' . |
      sed 's|^\./\([^:]*\):.*"\([^"]*\)"$|E \1 \2|'
  } | awk '
    $1 == "F" { exists[$2] = 1; next }
    { from[++n] = $2; inc[n] = $3 }
    END {
      for (i = 1; i <= n; i++) {
        to = inc[i]
        if (!(to in exists)) {
          dir = from[i]
          sub(/[^\/]*$/, "", dir)
          if ((dir to) in exists) to = dir to
        }
        dest[i] = to
        if (to ~ /^sim\//) { next_of[to] = ""; reaches[to] = 1 }
      }
      for (changed = 1; changed;) {
        changed = 0
        for (i = 1; i <= n; i++)
          if ((dest[i] in reaches) && !(from[i] in reaches) && from[i] !~ /^sim\//) {
            reaches[from[i]] = 1
            next_of[from[i]] = dest[i]
            changed = 1
          }
      }
      bad = 0
      for (f in reaches) {
        if (f !~ /^(chips|hw|buffer|core|screen|ui)\/.*\.cpp$/ || f == "hw/port.cpp") continue
        chain = f
        for (g = next_of[f]; g != ""; g = next_of[g]) chain = chain " -> " g
        print "  reaches sim/: " chain
        bad = 1
      }
      exit bad
    }')
  local bad=$?
  [ -n "$found" ] && sort <<<"$found"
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
# The board reached through headers: a routine, a file command, the state, a window
# and the port's hardware test that include a header which includes one which includes
# the board; and the routine that includes the board itself.
for file in chips/parallel/x.cpp buffer/x.cpp core/x.cpp screen/x.cpp ui/x.cpp hw/hardware_test.cpp; do
  tree="$scratch/reach-${file%%/*}"
  mkdir -p "$tree/${file%/*}" "$tree/platform" "$tree/sim"
  echo '#include "sim/board.h"' >"$tree/platform/direct_path.h"
  echo '#include "platform/direct_path.h"' >"$tree/platform/pit.h"
  : >"$tree/sim/board.h"
  echo '#include "platform/pit.h"' >"$tree/$file"
  if no_sim_reach "$tree" >/dev/null; then
    echo "FAIL: $file reaching sim/ through platform/pit.h was not caught"
    exit 1
  fi
done
for folder in chips/parallel buffer; do
  if no_sim_reach "$scratch/board-in-${folder%%/*}" >/dev/null; then
    echo "FAIL: #include \"sim/board.h\" in $folder was not caught as a reach of sim/"
    exit 1
  fi
done
tree="$scratch/good"
mkdir -p "$tree/chips" "$tree/app" "$tree/screen" "$tree/platform" "$tree/hw" "$tree/sim"
echo '#include "core/routine.h"' >"$tree/chips/x.cpp"
printf '#include "ui/window.h"\n#include "sim/board.h"\n#include "screen/x.h"\n' >"$tree/app/x.cpp"
printf '#include "core/front.h"\n#include "ui/window.h"\n' >"$tree/screen/x.cpp"
echo '#include "sim/board.h"' >"$tree/platform/x.cpp"
# The port path and the platform headers that name the board without including it.
echo '#include "sim/board.h"' >"$tree/platform/direct_path.h"
echo 'namespace sim { class Board; }' >"$tree/platform/pit.h"
: >"$tree/sim/board.h"
echo '#include "platform/direct_path.h"' >"$tree/hw/port.cpp"
printf '#include "hw/port.h"\n#include "platform/pit.h"\n' >"$tree/hw/hardware_test.cpp"
echo '#include "platform/pit.h"' >"$tree/chips/y.cpp"
mkdir -p "$tree/sim"
echo '#include "parts/id_codes.h"' >"$tree/sim/x.cpp"
echo '#include "parts/id_codes.h"' >>"$tree/app/x.cpp"
if ! check "$tree" >/dev/null; then
  echo "FAIL: allowed includes (chips -> core, app -> ui, sim, screen, parts; screen -> core,"
  echo "      ui; platform -> sim; sim -> parts) were refused"
  exit 1
fi
if ! no_sim_reach "$tree" >/dev/null; then
  echo "FAIL: hw/port.cpp through platform/direct_path.h, or a routine through a platform"
  echo "      header that includes nothing of sim/, was refused:"
  no_sim_reach "$tree"
  exit 1
fi

echo "include edges of $src:"
if ! check "$src"; then
  echo "FAIL: includes point the wrong way"
  exit 1
fi

echo "reach of sim/ through headers (chips, hw, buffer, core, screen, ui; hw/port.cpp aside):"
if ! no_sim_reach "$src"; then
  echo "FAIL: a file of the program reaches the simulated board through its headers"
  exit 1
fi
echo "  none"
echo ok
