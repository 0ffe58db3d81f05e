# bash completion for tarn                                  -*- shell-script -*-
#
# Options come from the list below. Commands and device names are offered only when
# the program lists its devices (`tarn devices`, first word of each line); that list
# is asked once per program and shell.

_tarn_options=(--port= --lpt1= --lpt2= --trace= --socket= --realtime --help --version
  --lpt= --offset= --fast-erase --no-fast-erase --pin7= --pic-config= --format= --no-erase
  --no-verify --no-blank-check --force --yes --quiet --verbose --timing --sim-fault= --protect --unprotect
  --passes= --json)
_tarn_commands=(devices info check read write verify blank erase id protect unprotect)

_tarn_devices_of=""
_tarn_devices=()

# _tarn_load_devices PROGRAM: fills _tarn_devices (empty when the program has no list).
_tarn_load_devices() {
  [ "$_tarn_devices_of" = "$1" ] && return
  _tarn_devices_of=$1
  _tarn_devices=()
  local line list_text
  local -a list=()
  if list_text=$("$1" devices 2>/dev/null); then
    while read -r line; do
      [ -n "$line" ] && list+=("${line%%[[:space:]]*}")
    done <<<"$list_text"
  fi
  _tarn_devices=("${list[@]}")
}

# _tarn_reply WORD CANDIDATE...: the candidates that start with WORD, in either case
# (device names are), as bash wants them. WORD is the whole word before the cursor;
# bash replaces only its part after the last word-break character ('=' or ':').
_tarn_reply() {
  local word=$1 c i
  shift
  for ((i = ${#word} - 1; i >= 0; i--)); do
    [[ $COMP_WORDBREAKS == *"${word:i:1}"* ]] && break
  done
  local prefix=${word:0:i+1}
  COMPREPLY=()
  for c in "$@"; do
    [[ ${c,,} == "${word,,}"* ]] && COMPREPLY+=("${c:${#prefix}}")
  done
}

# _tarn_split LINE: the words of LINE as the shell will pass them (quotes and
# backslashes taken out) into _tarn_words, the one the cursor is in last (empty after
# a blank).
_tarn_split() {
  local line=$1 c quote="" word="" i
  _tarn_words=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [ -n "$quote" ]; then
      if [ "$c" = "$quote" ]; then quote=""; else word+=$c; fi
    elif [ "$c" = "\\" ]; then
      ((i++))
      word+=${line:i:1}
    elif [ "$c" = "'" ] || [ "$c" = '"' ]; then
      quote=$c
    elif [[ $c == [[:space:]] ]]; then
      [ -n "$word" ] && _tarn_words+=("$word")
      word=""
    else
      word+=$c
    fi
  done
  _tarn_words+=("$word")
}

# _tarn_files PATH: the files and folders whose names start with PATH into COMPREPLY,
# as file names (bash adds / to a folder and quotes what needs it); ~/ stands for the
# home folder.
_tarn_files() {
  local path=$1 f
  local home_part=""
  if [[ $path == "~/"* ]]; then
    home_part="~/"
    path=$HOME/${path#"~/"}
  fi
  COMPREPLY=()
  while IFS= read -r f; do
    [ -n "$home_part" ] && f="~/${f#"$HOME/"}"
    COMPREPLY+=("$f")
  done < <(compgen -f -- "$path")
  compopt -o filenames 2>/dev/null
}

_tarn() {
  local line=${COMP_LINE:0:COMP_POINT}
  local -a _tarn_words
  _tarn_split "$line"
  local word=${_tarn_words[-1]}
  local -a before=("${_tarn_words[@]:0:${#_tarn_words[@]}-1}")
  local program=${COMP_WORDS[0]}
  program=$(type -P -- "${program/#\~/$HOME}") || program=""
  [ -n "$program" ] && _tarn_load_devices "$program"

  # Positional words so far, and whether the last word wants a value.
  local i w wants="" positional=()
  for ((i = 1; i < ${#before[@]}; i++)); do
    w=${before[i]}
    if [ -n "$wants" ]; then
      wants=""
    elif [[ $w == --@(port|lpt1|lpt2|trace|socket|lpt|offset|pin7|pic-config|format|sim-fault|passes) ]]; then
      wants=$w
    elif [[ $w != -* ]]; then
      positional+=("$w")
    fi
  done

  local option="" value=""
  if [ -n "$wants" ]; then
    option=$wants value=$word
  elif [[ $word == --*=* ]]; then
    option=${word%%=*} value=${word#*=}
  fi
  if [ -n "$option" ]; then
    local -a values=()
    case $option in
      --port) values=(sim parport io) ;;
      --lpt) values=(1 2) ;;
      --pin7) values=(low high) ;;
      --format) values=(auto hex srec bin) ;;
      --sim-fault) values=(stuck-high: stuck-low: slow: never-erases wrong-id: empty-socket no-board protected flaky: preempt:) ;;
      --lpt1 | --lpt2)
        if [ -n "$value" ]; then
          _tarn_files "$value"
          return
        fi
        mapfile -t values < <(compgen -G '/dev/parport*')
        ;;
      --trace)
        # Files: bash replaces the part after the = (or the whole word after a blank).
        _tarn_files "$value"
        return
        ;;
      --socket)
        if [[ $value == *:* ]]; then  # TYPE:FILE, the part after the : replaced
          _tarn_files "${value#*:}"
          return
        fi
        values=("${_tarn_devices[@]}")
        ;;
    esac
    local start=""
    [ -n "$wants" ] || start="$option="
    local -a full=()
    for w in "${values[@]}"; do full+=("$start$w"); done
    _tarn_reply "$word" "${full[@]}"
    return
  fi

  # Commands and their arguments exist only where the program lists its devices.
  if [[ $word == -* ]] || [ ${#_tarn_devices[@]} -eq 0 ]; then
    _tarn_reply "$word" "${_tarn_options[@]}"
    [[ ${COMPREPLY[0]-} == *= ]] && compopt -o nospace 2>/dev/null
    return
  fi
  case ${#positional[@]} in
    0) _tarn_reply "$word" "${_tarn_commands[@]}" ;;
    1)
      case ${positional[0]} in
        info | read | write | verify | blank | erase | id) _tarn_reply "$word" "${_tarn_devices[@]}" ;;
      esac
      ;;
    2)
      case ${positional[0]} in
        read | write | verify) _tarn_files "$word" ;;
      esac
      ;;
  esac
}

complete -F _tarn tarn
