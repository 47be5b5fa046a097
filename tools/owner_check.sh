#!/usr/bin/env bash
# Checks that every module of src/ keeps to its own state and that only
# src/platform/ calls the operating system.
#
#   tools/owner_check.sh [--rules os,state] [SRC_DIR]
#
# The rules named by --rules (both unless named):
#
# os     Outside src/platform/, every #include <...> is a C++ standard header
#        of the list below (the ones that reach the system, <cstdio>,
#        <ctime>, <chrono>, <thread>, <fstream> and the like, are not in it),
#        and nothing calls getenv, setenv, system, popen and their kin or
#        names environ.
# state  The section "## Who changes what" of src/README.md is a table
#        | state | kept in | changed only by |, each item in backticks.
#        Column 1 holds writer expressions (ChangeDoor().local_mode) or the
#        type of a record one file keeps; column 2 the files that keep state
#        of static storage; column 3 the files that may write it. Then:
#        - every ChangeX() followed by members is changed by a file of the
#          row of its longest listed prefix (a last set_name counts as name),
#          and a ChangeX() without members only where a row of its own
#          allows it;
#        - no name is bound to what a writer gives (it would escape the rule
#          above);
#        - no *ForTests() is called and no const_cast written;
#        - no header hands out a non-const reference (T& Name();) but the
#          writers and the tests' accessors, and no object is declared
#          extern outside a *_detail namespace, whose name only the files
#          that open it may use;
#        - every file with a mutable variable of static storage (at
#          namespace scope, or a static in a function) is in column 2;
#        - every file the table names is there.
#
# Comments and the text of string and character literals are taken out
# before anything is matched. Declarations are read by the code's style:
# namespaces are not indented and a declaration takes one line.
#
# One line per problem, and exit 1 when there is any. SRC_DIR is src/ beside
# this script unless named.
set -euo pipefail

rules="os,state"
if [ "${1:-}" = "--rules" ]; then
  [ $# -ge 2 ] || { echo "usage: $0 [--rules os,state] [SRC_DIR]" >&2; exit 2; }
  rules="$2"
  shift 2
fi
[ $# -le 1 ] || { echo "usage: $0 [--rules os,state] [SRC_DIR]" >&2; exit 2; }
check_os=0
check_state=0
IFS=',' read -r -a wanted <<< "$rules"
for rule in "${wanted[@]}"; do
  case "$rule" in
    os) check_os=1 ;;
    state) check_state=1 ;;
    *) echo "owner_check: no rule \"$rule\" (os, state)" >&2; exit 2 ;;
  esac
done
src="${1:-$(dirname "$0")/../src}"
[ -d "$src" ] || { echo "owner_check: no folder $src" >&2; exit 2; }
[ -f "$src/README.md" ] || { echo "owner_check: no $src/README.md" >&2; exit 2; }
if [ "$check_state" = 1 ] && ! grep -q '^## Who changes what' "$src/README.md"; then
  echo "owner_check: $src/README.md has no \"## Who changes what\" table" >&2
  exit 2
fi

# The C++ standard headers that reach nothing of the system.
std_headers='algorithm any array atomic bit bitset cassert cctype cerrno cfloat charconv climits cmath
compare concepts cstddef cstdint cstdlib cstring deque exception functional initializer_list
iterator limits map memory new numeric optional set span stdexcept string string_view tuple
type_traits unordered_map unordered_set utility variant vector'

cd "$src"
files=$(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's#^\./##' | LC_ALL=C sort)
# shellcheck disable=SC2086  # the file names of src/ hold no blanks
awk -v check_os="$check_os" -v check_state="$check_state" -v std_headers="$std_headers" -v listing="$files" '
function report(kind, text) { said[kind] = said[kind] kind ": " text "\n"; ++problems }
function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
# " a b c" as "a, b, c".
function listed(s) { s = trim(s); gsub(/ +/, ", ", s); return s }

# The items in backticks of a table cell, blank-separated.
function items(cell,    n, part, i, out) {
  n = split(cell, part, "`")
  out = ""
  for (i = 2; i <= n; i += 2) out = out " " part[i]
  return out
}

# The line without comments and with the text of its literals taken out;
# a block comment or raw string carries over to the next line.
function strip(line,    out, c, i, n, ch, p) {
  out = ""
  while (line != "") {
    if (in_comment) {
      p = index(line, "*/")
      if (p == 0) return out
      line = substr(line, p + 2)
      in_comment = 0
      out = out " "
      continue
    }
    if (in_raw) {
      p = index(line, raw_end)
      if (p == 0) return out
      line = substr(line, p + length(raw_end))
      in_raw = 0
      out = out "\"\""
      continue
    }
    if (!match(line, /[\/"\047]/)) return out line
    out = out substr(line, 1, RSTART - 1)
    line = substr(line, RSTART)
    c = substr(line, 1, 1)
    if (c == "/") {
      if (substr(line, 2, 1) == "/") return out
      if (substr(line, 2, 1) == "*") { in_comment = 1; line = substr(line, 3); continue }
      out = out c
      line = substr(line, 2)
      continue
    }
    if (c == "\"" && out ~ /(^|[^A-Za-z0-9_])(u8|u|U|L)?R$/ && (p = index(line, "(")) > 0) {
      raw_end = ")" substr(line, 2, p - 2) "\""
      in_raw = 1
      line = substr(line, p + 1)
      continue
    }
    if (c == "\047" && out ~ /[A-Za-z0-9_]$/) {
      # After a digit or a letter a quote separates digits; it opens no
      # character.
      out = out c
      line = substr(line, 2)
      continue
    }
    n = length(line)
    for (i = 2; i <= n; ++i) {
      ch = substr(line, i, 1)
      if (ch == "\\") ++i
      else if (ch == c) break
    }
    out = out c c
    line = substr(line, i + 1)
  }
  return out
}

# Whether a declaration (the text before its initialiser) declares
# something that cannot change: constexpr, or const at the top (after the
# last *, when it is a pointer).
function is_const(d,    prev) {
  do { prev = d; gsub(/<[^<>]*>/, "", d) } while (d != prev)
  if (d ~ /(^|[^A-Za-z0-9_])constexpr([^A-Za-z0-9_]|$)/) return 1
  if (index(d, "*") > 0) sub(/.*\*/, "", d)
  return d ~ /(^|[^A-Za-z0-9_])const([^A-Za-z0-9_]|$)/
}

# The declaration part of a line: up to its initialiser.
function declared(t,    d) {
  d = t
  gsub(/alignas\([^)]*\)/, "", d)
  sub(/[={;].*/, "", d)
  return d
}

# A line that declares or defines NAME(): a type before it, and ; or { after.
function declares(t, name,    before) {
  if (!match(t, name "\\(\\)[ \t]*(;|\\{)")) return 0
  before = substr(t, 1, RSTART - 1)
  if (before !~ /^[ \t]*[A-Za-z_][A-Za-z0-9_:<>,&* \t]*[&* \t]$/) return 0
  return before !~ /^[ \t]*(return|throw|else|case|co_return)[ \t]/
}

# The row of a writer expression, from its longest prefix; "" when none.
function writer_row(key, root) {
  while (key != root) {
    if (key in allowed) return key
    if (!sub(/\.[A-Za-z_][A-Za-z0-9_]*$/, "", key)) return ""
  }
  return ""
}

function check_writers(t, where, file,    rest, use, root, key, row, pre) {
  rest = t
  while (match(rest, /Change[A-Z][A-Za-z0-9_]*\(\)(\.[A-Za-z_][A-Za-z0-9_]*)*/)) {
    use = substr(rest, RSTART, RLENGTH)
    pre = substr(rest, 1, RSTART - 1)
    rest = substr(rest, RSTART + RLENGTH)
    if (pre ~ /[A-Za-z0-9_]$/) continue
    root = use
    sub(/\(\).*/, "()", root)
    if (use == root) {
      if (!(root in allowed)) { report("writer", where ": " root " names no member"); continue }
      row = root
    } else {
      # A last set_name stands for name.
      key = use
      if (match(key, /\.set_[A-Za-z0-9_]+$/)) key = substr(key, 1, RSTART) substr(key, RSTART + 5)
      row = writer_row(key, root)
      if (row == "") { report("writer", where ": " key " has no row in src/README.md"); continue }
    }
    if (index(allowed[row] " ", " " file " ") == 0) {
      report("writer", where ": " (use == root ? root : key) " is changed only by " listed(allowed[row]))
    }
  }
}

BEGIN {
  n = split(listing, h, "\n")
  for (i = 1; i <= n; ++i) present[h[i]] = 1
  n = split(std_headers, h, /[ \n]+/)
  for (i = 1; i <= n; ++i) standard[h[i]] = 1
  split("getenv secure_getenv setenv unsetenv putenv clearenv system popen", os_calls, " ")
  problems = 0
  kinds = "os header|os call|writer|tests only|const_cast|hands out state|extern state|private|hidden state|stale row"
}

FILENAME == "README.md" {
  if ($0 ~ /^## Who changes what/) { in_table = 1; next }
  if ($0 ~ /^## /) in_table = 0
  if (!in_table || $0 !~ /^\|/) next
  split($0, cell, "|")
  keys = items(cell[2]); kept_in = items(cell[3]); writers = items(cell[4])
  nk = split(keys, key_list, " ")
  for (i = 1; i <= nk; ++i) {
    if (key_list[i] ~ /^Change[A-Z][A-Za-z0-9_]*\(\)/) allowed[key_list[i]] = allowed[key_list[i]] writers
  }
  nf = split(kept_in, file_list, " ")
  for (i = 1; i <= nf; ++i) { kept[file_list[i]] = 1; named[file_list[i]] = 1 }
  nf = split(writers, file_list, " ")
  for (i = 1; i <= nf; ++i) named[file_list[i]] = 1
  next
}

FNR == 1 { in_comment = 0; in_raw = 0; in_detail = "" }

{
  file = FILENAME
  where = "src/" file ":" FNR
  t = strip($0)
  if (t ~ /^[ \t]*$/) next
  header = file ~ /\.h$/

  if (check_os && file !~ /^platform\//) {
    if (t ~ /^[ \t]*#[ \t]*include[ \t]*</) {
      name = t
      sub(/^[^<]*</, "", name)
      sub(/>.*/, "", name)
      if (!(name in standard)) report("os header", where " includes <" name ">: only src/platform/ calls the operating system")
    }
    for (i = 1; i in os_calls; ++i) {
      if (t ~ ("(^|[^A-Za-z0-9_.>:])(std::|::)?" os_calls[i] "[ \t]*\\(")) {
        report("os call", where ": " os_calls[i] ": only src/platform/ calls the operating system")
      }
    }
    if (t ~ /(^|[^A-Za-z0-9_])environ([^A-Za-z0-9_]|$)/) {
      report("os call", where ": environ: only src/platform/ calls the operating system")
    }
  }

  if (!check_state) next

  if (t ~ /^namespace[ \t]+[A-Za-z_][A-Za-z0-9_]*_detail[ \t]*\{/) {
    in_detail = t
    sub(/^namespace[ \t]+/, "", in_detail)
    sub(/[ \t]*\{.*/, "", in_detail)
    if (index(opens[in_detail] " ", " " file " ") == 0) opens[in_detail] = opens[in_detail] " " file
    if (t ~ /\}[ \t]*$/) in_detail = ""
    next
  }
  if (t ~ /^\}/) in_detail = ""

  # Writers, and names bound to them.
  if (t ~ /(^|[^&])&[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*(=|\{|\()[ \t]*Change[A-Z][A-Za-z0-9_]*\(\)/ ||
      t ~ /\*[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*(=|\{|\()[ \t]*&[ \t]*Change[A-Z][A-Za-z0-9_]*\(\)/) {
    report("writer", where ": a name bound to a writer\047s record")
  } else if (t ~ /Change[A-Z][A-Za-z0-9_]*\(\)/) {
    rest = t
    match(rest, /Change[A-Z][A-Za-z0-9_]*\(\)/)
    if (!declares(t, substr(rest, RSTART, RLENGTH - 2))) check_writers(t, where, file)
  }

  if (match(t, /[A-Za-z_][A-Za-z0-9_]*ForTests[ \t]*\(/)) {
    name = substr(t, RSTART, RLENGTH)
    sub(/[ \t]*\($/, "", name)
    if (!declares(t, name)) report("tests only", where " calls " name "(), which only the tests may")
  }
  if (t ~ /(^|[^A-Za-z0-9_])const_cast([^A-Za-z0-9_]|$)/) report("const_cast", where)

  if (header && t ~ /^(inline[ \t]+|static[ \t]+)*[A-Za-z_][A-Za-z0-9_:<>, ]*&[ \t]*[A-Za-z_][A-Za-z0-9_]*\(\)[ \t]*(;|\{)/ &&
      t !~ /^(inline[ \t]+|static[ \t]+)*const[ \t]/) {
    name = t
    sub(/\(\).*/, "", name)
    sub(/.*[^A-Za-z0-9_]/, "", name)
    if (name !~ /^Change[A-Z]/ && name !~ /ForTests$/) report("hands out state", where ": " trim(t))
  }

  if (t ~ /^[ \t]*extern[ \t]/ && t !~ /^[ \t]*extern[ \t]+(""|const[ \t])/ && index(t, "(") == 0 &&
      in_detail == "" && !(file ~ /^platform\// && t ~ /(^|[^A-Za-z0-9_])environ[ \t]*;/)) {
    report("extern state", where ": " trim(t))
  }

  rest = t
  while (match(rest, /[A-Za-z_][A-Za-z0-9_]*_detail::/)) {
    if (RSTART == 1 || substr(rest, RSTART - 1, 1) !~ /[A-Za-z0-9_]/) {
      name = substr(rest, RSTART, RLENGTH - 2)
      detail_uses[++detail_count] = where "|" file "|" name
    }
    rest = substr(rest, RSTART + RLENGTH)
  }

  # Mutable state of static storage: a variable at namespace scope, or a
  # static one in a function or class.
  hidden = 0
  if (t ~ /^[A-Za-z_]/ && t ~ /[;={]/ &&
      t !~ /^(static_assert|using|namespace|typedef|template|struct|class|union|enum|extern|friend)([^A-Za-z0-9_]|$)/) {
    d = declared(t)
    hidden = d !~ /[(){}]/ && d !~ /operator[ \t]*$/ && d ~ /[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?[ \t]*$/ && !is_const(d)
  } else if (t ~ /^[ \t]+static[ \t]/) {
    d = declared(t)
    hidden = d !~ /[(){}]/ && !is_const(d)
  }
  if (hidden) {
    if (header) report("hidden state", where ": " trim(t) " (keep it in a source file named in src/README.md)")
    else if (!(file in kept)) report("hidden state", where ": " trim(t) " (name src/" file " in src/README.md)")
  }
}

END {
  for (i = 1; i <= detail_count; ++i) {
    split(detail_uses[i], u, "|")
    if (index(opens[u[3]] " ", " " u[2] " ") == 0) {
      if (opens[u[3]] == "") report("private", u[1] " names " u[3] "::, which no file of src/ opens")
      else report("private", u[1] " names " u[3] "::, which only " listed(opens[u[3]]) " may")
    }
  }
  if (check_state) {
    for (f in named) if (!(f in present)) stale[++stale_count] = f
    # In a fixed order, whatever order the table has them in.
    for (i = 1; i <= stale_count; ++i) for (j = i + 1; j <= stale_count; ++j) {
      if (stale[j] < stale[i]) { s = stale[i]; stale[i] = stale[j]; stale[j] = s }
    }
    for (i = 1; i <= stale_count; ++i) report("stale row", "src/README.md names src/" stale[i] ", which is not in the tree")
  }
  n = split(kinds, kind, "|")
  for (i = 1; i <= n; ++i) printf "%s", said[kind[i]]
  if (problems > 0) { print problems " problem(s)"; exit 1 }
  if (check_os && check_state) print "every file keeps to its own state and the operating system stays in platform/"
  else if (check_os) print "the operating system stays in platform/"
  else print "every file keeps to its own state"
}' README.md $files
