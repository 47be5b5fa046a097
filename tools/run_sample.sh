#!/usr/bin/env bash
# Builds the door, writes the sample host system into a scratch folder, starts
# the door there as the host would, and shows afterwards what it did to the
# login menu and to the caller's record.
#
#   tools/run_sample.sh                      a local call on this terminal
#   tools/run_sample.sh --remote [HOST:PORT] a remote call: the caller connects
#                                            with telnet (default 127.0.0.1:2323)
#   tools/run_sample.sh --stdio [HOST:PORT]  a remote call on a node laid out as
#                                            the Remote Access work-alikes on
#                                            Linux keep it (lower-case names, a
#                                            directory per node), the caller on
#                                            a pseudo-terminal that is the door's
#                                            standard input and output, no
#                                            VORN_COM1; the caller reaches that
#                                            terminal through a raw TCP port
#                                            (default 127.0.0.1:2323)
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
mode=local
address=""
case "${1:-}" in
  "") ;;
  --remote) mode=remote; address="${2:-127.0.0.1:2323}" ;;
  --stdio) mode=stdio; address="${2:-127.0.0.1:2323}" ;;
  *) echo "usage: $0 [--remote [HOST:PORT] | --stdio [HOST:PORT]]" >&2; exit 2 ;;
esac
if [ "$mode" = stdio ] && ! command -v socat >/dev/null 2>&1; then
  echo "$0: --stdio needs socat (tools/install_deps.sh installs it)" >&2
  exit 2
fi

cmake -S "$src" -B "$src/build" >/dev/null
cmake --build "$src/build" -j"$(nproc)" --target valdorin sample_system dump_host >/dev/null

# The host files hold absolute paths of at most 60 characters: keep it short.
dir="$(mktemp -d /tmp/vorn-sample.XXXXXX)"
case "$mode" in
  local) layout=(); node="$dir/RA"; exitinfo="$node/EXITINFO.BBS"; menu="$dir/menus/LOGIN.MNU"; log="$dir/RA/RA.LOG" ;;
  remote) layout=(--remote); node="$dir/RA"; exitinfo="$node/EXITINFO.BBS"; menu="$dir/menus/LOGIN.MNU"; log="$dir/RA/RA.LOG" ;;
  stdio) layout=(--remote --lower-case --multi-line); node="$dir/ra/node1"; exitinfo="$node/exitinfo.bbs"
         menu="$dir/menus/login.mnu"; log="$dir/ra/RA1.LOG" ;;
esac
"$src/build/sample_system" "$dir" --door "$src/build/valdorin" "${layout[@]}" >/dev/null
"$src/build/dump_host" "$exitinfo" >"$dir/exitinfo.before"
"$src/build/dump_host" "$menu" >"$dir/menu.before"
stamp_before="$(stat -c %y "$exitinfo")"

# The host starts the door in the node's directory with RA naming the system
# directory; the door finds VALDORIN.CFG in its own folder, $dir/door.
cd "$node"
status=0
case "$mode" in
  local)
    RA="$dir/RA" "$dir/door/valdorin" || status=$?
    ;;
  remote)
    echo "Waiting for the caller: telnet ${address%:*} ${address##*:}"
    RA="$dir/RA" VORN_COM1="listen:$address" "$dir/door/valdorin" || status=$?
    ;;
  stdio)
    # socat stands in for the host's terminal server: it takes the caller's
    # connection, makes a pseudo-terminal for him and joins the two. The door
    # is started with that terminal as its standard input and output, as the
    # work-alike host starts it; this terminal stays the sysop's console.
    line="$node/caller.tty"
    echo "Waiting for the caller: socat -,rawer tcp:$address  (or any raw TCP client)"
    socat "TCP-LISTEN:${address##*:},bind=${address%:*},reuseaddr" "PTY,link=$line,wait-slave" &
    gateway=$!
    while [ ! -e "$line" ] && kill -0 "$gateway" 2>/dev/null; do sleep 0.2; done
    if [ -e "$line" ]; then
      RA="$dir/ra" "$dir/door/valdorin" <"$line" >"$line" || status=$?
    else
      echo "socat could not take the caller on $address" >&2
      status=1
    fi
    kill "$gateway" 2>/dev/null || true
    wait "$gateway" 2>/dev/null || true
    ;;
esac

echo
echo "The door ended with exit code $status."
echo
echo "The login menu afterwards (hot key 01 xx: xx = 01 the host runs the item, 20 it leaves it):"
"$src/build/dump_host" "$menu"
echo
echo "What changed in the caller's record (- before, + after):"
"$src/build/dump_host" "$exitinfo" >"$dir/exitinfo.after"
changes="$(diff "$dir/exitinfo.before" "$dir/exitinfo.after" | sed -n -e 's/^</-/p' -e 's/^>/+/p' || true)"
echo "${changes:-  nothing}"
echo "Its time stamp: $stamp_before before, $(stat -c %y "$exitinfo") after."
echo
echo "The sample system is left in $dir (the log is $log)."
