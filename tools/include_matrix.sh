#!/usr/bin/env bash
# Prints how often the files of each folder of src/ include headers of each
# other folder, the folders in the order of src/README.md from the top down.
# A count marked with ! is an include that goes up that order.
#
#   tools/include_matrix.sh [--check] [SRC_DIR]
#
# With --check it prints the matrix and then each include that goes up the
# order, each pair of folders that include each other both ways and each
# folder the order does not name, and exits 1 when there is any. SRC_DIR is
# src/ beside this script unless named.
set -euo pipefail

check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
[ $# -le 1 ] || { echo "usage: $0 [--check] [SRC_DIR]" >&2; exit 2; }
src="${1:-$(dirname "$0")/../src}"
[ -d "$src" ] || { echo "include_matrix: no folder $src" >&2; exit 2; }
readme="$src/README.md"
[ -f "$readme" ] || { echo "include_matrix: no $readme to take the order from" >&2; exit 2; }

# The order: the numbered list of src/README.md, "1. `platform/` ...", from
# the bottom up.
order=$(sed -n 's/^[0-9][0-9]*\. `\([a-z_][a-z0-9_]*\)\/`.*/\1/p' "$readme")
[ -n "$order" ] || { echo "include_matrix: $readme lists no folders" >&2; exit 2; }

# Every quoted include of a header in a folder of src/: "from to file:line".
includes=$(cd "$src" && grep -rHn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_][a-z0-9_]*/' . |
  sed -E 's#^\./([^/]+)/([^:]*):([0-9]+):[[:space:]]*\#[[:space:]]*include[[:space:]]*"([^/"]+)/([^"]*)".*#\1 \4 src/\1/\2:\3 \4/\5#' | sort || true)
folders=$(cd "$src" && find . -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)

awk -v check="$check" -v order="$order" -v folders="$folders" -v includes="$includes" '
BEGIN {
  n = split(order, names, "\n")
  for (i = 1; i <= n; ++i) rank[names[i]] = i
  problems = 0
  m = split(folders, present, "\n")
  for (i = 1; i <= m; ++i) {
    known[present[i]] = 1
    if (!(present[i] in rank)) unplaced[++unplaced_count] = present[i]
  }
  k = split(includes, lines, "\n")
  for (i = 1; i <= k; ++i) {
    if (lines[i] == "") continue
    split(lines[i], f, " ")
    from = f[1]; to = f[2]
    # A quoted include whose first part is no folder of src/ (a library
    # header, say) belongs to none of these layers.
    if (!(to in known) || from == to) continue
    count[from, to]++
    if ((from in rank) && (to in rank) && rank[to] > rank[from]) {
      upward[++upward_count] = f[3] " includes " f[4] ": " from "/ is below " to "/"
    }
  }
  # The matrix, the top of the order first; a column per folder.
  printf "%-10s", "includes"
  for (j = 1; j <= n; ++j) printf " %8s", names[j]
  printf "\n"
  for (i = n; i >= 1; --i) {
    printf "%-10s", names[i]
    for (j = 1; j <= n; ++j) {
      if (i == j) { printf " %8s", "-"; continue }
      c = count[names[i], names[j]]
      if (c == "") { printf " %8s", "."; continue }
      printf " %8s", c (j > i ? "!" : "")
    }
    printf "\n"
  }
  if (!check) exit 0
  for (i = 1; i <= upward_count; ++i) { print "goes up: " upward[i]; ++problems }
  for (i = 1; i <= m; ++i) {
    for (j = i + 1; j <= m; ++j) {
      a = present[i]; b = present[j]
      if (count[a, b] != "" && count[b, a] != "") {
        print "both ways: " a "/ and " b "/ include each other"
        ++problems
      }
    }
  }
  for (i = 1; i <= unplaced_count; ++i) {
    print "not in the order: src/" unplaced[i] "/ (add it to the list in src/README.md)"
    ++problems
  }
  if (problems > 0) exit 1
  print "every include goes down the order"
}'
