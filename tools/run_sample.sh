#!/usr/bin/env bash
# Builds the door, writes the sample host system into a scratch folder, starts
# the door there as the host would, and shows afterwards what it did to the
# login menu and to the caller's record.
#
#   tools/run_sample.sh                      a local call on this terminal
#   tools/run_sample.sh --remote [HOST:PORT] a remote call: the caller connects
#                                            with telnet (default 127.0.0.1:2323)
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
remote=""
case "${1:-}" in
  "") ;;
  --remote) remote="${2:-127.0.0.1:2323}" ;;
  *) echo "usage: $0 [--remote [HOST:PORT]]" >&2; exit 2 ;;
esac

cmake -S "$src" -B "$src/build" >/dev/null
cmake --build "$src/build" -j"$(nproc)" --target valdorin sample_system dump_host >/dev/null

# The host files hold absolute paths of at most 60 characters: keep it short.
dir="$(mktemp -d /tmp/vorn-sample.XXXXXX)"
"$src/build/sample_system" "$dir" --door "$src/build/valdorin" ${remote:+--remote} >/dev/null
"$src/build/dump_host" "$dir/RA/EXITINFO.BBS" >"$dir/exitinfo.before"
"$src/build/dump_host" "$dir/menus/LOGIN.MNU" >"$dir/menu.before"

# The host starts the door in its system directory with RA naming it; the
# door finds VALDORIN.CFG in its own folder, $dir/door.
cd "$dir/RA"
status=0
if [ -n "$remote" ]; then
  echo "Waiting for the caller: telnet ${remote%:*} ${remote##*:}"
  RA="$dir/RA" VORN_COM1="listen:$remote" "$dir/door/valdorin" || status=$?
else
  RA="$dir/RA" "$dir/door/valdorin" || status=$?
fi

echo
echo "The door ended with exit code $status."
echo
echo "The login menu afterwards (hot key 01 xx: xx = 01 the host runs the item, 20 it leaves it):"
"$src/build/dump_host" "$dir/menus/LOGIN.MNU"
echo
echo "What changed in the caller's record (- before, + after):"
"$src/build/dump_host" "$dir/RA/EXITINFO.BBS" >"$dir/exitinfo.after"
changes="$(diff "$dir/exitinfo.before" "$dir/exitinfo.after" | sed -n -e 's/^</-/p' -e 's/^>/+/p' || true)"
echo "${changes:-  nothing}"
echo
echo "The sample system is left in $dir (the log is $dir/RA/RA.LOG)."
