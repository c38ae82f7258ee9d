#!/usr/bin/env bash
# Lists the C functions the POSIX backend's object files call and fails on
# any that only Linux (or glibc) has, so that the backend keeps building on
# macOS and the BSDs. Linux-only flags (O_PATH, O_TMPFILE...) leave no symbol
# and are not seen here.
#   backend_symbols.sh NM OBJECT...   (only objects under host/posix/ count)
set -euo pipefail
nm="$1"
shift

# Calls glibc or Linux has and macOS lacks, or has with another meaning.
linuxOnly=" accept4 clock_nanosleep clone copy_file_range dup3 epoll_create epoll_create1 epoll_ctl
  epoll_pwait epoll_wait eventfd eventfd_read eventfd_write fallocate fanotify_init get_current_dir_name
  getauxval getrandom gettid inotify_add_watch inotify_init inotify_init1 memfd_create mempcpy memrchr
  mremap name_to_handle_at open_by_handle_at pidfd_open pipe2 posix_fadvise posix_fallocate ppoll prctl
  pthread_sigqueue rawmemchr readahead recvmmsg sched_getaffinity sched_setaffinity sendfile sendmmsg
  setns sigqueue sigtimedwait sigwaitinfo signalfd splice statx strchrnul sync_file_range syncfs tee
  timer_create timer_delete timer_getoverrun timer_gettime timer_settime timerfd_create timerfd_gettime
  timerfd_settime unshare vmsplice "
linuxOnly=" $(echo $linuxOnly) "

objects=()
for object in "$@"; do
  case "$object" in */host/posix/*) objects+=("$object") ;; esac
done
if [ ${#objects[@]} -eq 0 ]; then
  echo "no object file of the POSIX backend given"; exit 1
fi

# C names only: the C++ ones (_Z...) are the program's own and the runtime's.
called=$("$nm" -u "${objects[@]}" | awk 'NF >= 2 && $1 == "U" { print $2 }' | sed 's/@.*//' | { grep -v '^_Z' || true; } | sort -u)
echo "The POSIX backend (${#objects[@]} object files) calls:" $called
found=0
for name in $called; do
  if [[ "$linuxOnly" == *" $name "* ]]; then
    echo "Linux-only: $name, called by:"
    for object in "${objects[@]}"; do
      if "$nm" -u "$object" | awk '{ print $NF }' | sed 's/@.*//' | grep -qx "$name"; then
        echo "  ${object##*/}"
      fi
    done
    found=1
  fi
done
[ "$found" -eq 0 ] && echo "none of them Linux-only"
exit "$found"
