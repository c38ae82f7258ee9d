#!/usr/bin/env bash
# Checks the includes of src/ against the layer rule and the platform rule:
#   - a folder includes only its own headers and those of the folders below
#     it (the table below; main.cpp is the program entry's own);
#   - outside host/posix/ and host/windows/ only headers of the C++ standard
#     library are included; host/posix/ includes no Windows header and
#     host/windows/ no POSIX header; neither includes the other's files, and
#     nothing outside a backend includes a backend's files.
# Prints every break of a rule and ends with status 1 if there is one.
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
cd "$src"

declare -A mayUse=(
  [main.cpp]="program"
  [program]="failure dialogue conversion console textfile host common"
  [failure]="dialogue console textfile common"
  [dialogue]="conversion console textfile common"
  [conversion]="textfile common"
  [console]="host common"
  [textfile]="host common"
  [host]="common"
  [common]=""
)

standard=" algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp
  csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception
  execution filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd
  iostream istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric
  optional ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex
  source_location span sstream stack stdexcept stop_token streambuf string string_view syncstream
  system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray
  variant vector version "
standard=" $(echo $standard) "

# Headers of the other platform, as far as a backend might reach for them.
windowsHeader='^(win[a-z0-9_]*|windows|windef|fileapi|handleapi|processenv|consoleapi[0-9]?|synchapi|errhandlingapi|io|conio|direct|process|share|tchar|shlwapi|shlobj|shellapi|ntdef|ntstatus|winternl)\.h$'
posixHeader='^(unistd|fcntl|termios|termio|dirent|poll|pthread|pty|utmp|util|libutil|dlfcn|grp|pwd|sched|spawn|strings|syslog|wordexp|glob|fnmatch|langinfo|iconv|aio|mqueue|libgen|ftw|nl_types|netdb|semaphore)\.h$|^(sys|arpa|netinet|net)/'

includeLine='^[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]+)[">]'

broken=0
report() {
  echo "$1"
  broken=1
}

while IFS= read -r file; do
  file="${file#./}"
  case "$file" in
    */*) layer="${file%%/*}" ;;
    *) layer="$file" ;;
  esac
  backend=""
  case "$file" in
    host/posix/*) backend=posix ;;
    host/windows/*) backend=windows ;;
  esac
  if [ -z "${mayUse[$layer]+set}" ]; then
    report "$file: lies in no layer (program, failure, dialogue, conversion, console, textfile, host, common)"
    continue
  fi
  number=0
  while IFS= read -r line; do
    number=$((number + 1))
    [[ "$line" =~ $includeLine ]] || continue
    kind="${BASH_REMATCH[1]}"
    name="${BASH_REMATCH[2]}"
    where="$file:$number"
    if [ "$kind" = '"' ]; then
      target="${name%%/*}"
      if [ "$target" = "$name" ]; then
        report "$where: \"$name\" is to be included by its folder (\"<folder>/$name\")"
        continue
      fi
      if [ "$target" != "$layer" ] && [[ " ${mayUse[$layer]} " != *" $target "* ]]; then
        report "$where: $layer may not include $name ($layer may use: ${mayUse[$layer]:-nothing})"
        continue
      fi
      case "$name" in
        host/posix/*) [ "$backend" = posix ] || report "$where: only host/posix/ includes $name" ;;
        host/windows/*) [ "$backend" = windows ] || report "$where: only host/windows/ includes $name" ;;
      esac
    else
      lower="$(printf '%s' "$name" | tr 'A-Z' 'a-z')"
      case "$backend" in
        posix)
          [[ "$lower" =~ $windowsHeader ]] && report "$where: <$name> is a Windows header, in the POSIX backend"
          ;;
        windows)
          [[ "$lower" =~ $posixHeader ]] && report "$where: <$name> is a POSIX header, in the Windows backend"
          ;;
        *)
          [[ "$standard" == *" $name "* ]] ||
            report "$where: <$name> is no C++ standard header; platform headers belong in host/posix/ or host/windows/"
          ;;
      esac
    fi
  done <"$file"
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ "$broken" -ne 0 ]; then
  echo "include rules broken"
  exit 1
fi
echo "include rules kept"
