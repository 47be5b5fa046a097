#!/usr/bin/env bash
# Installs what building and testing the door needs, with apt-get, where it
# is missing; with --fuzz also what the fuzz targets need. Does nothing when
# everything is there already. The README's test command and .ci/run both
# run it.
#
# One package a line: adding a package is adding a line.
set -euo pipefail

test_packages=(
  cmake
  g++
  pkg-config
  libgtest-dev
  libbenchmark-dev
  libvterm-dev
  socat
  faketime
  telnet
  tmux
  binutils
  dpkg-dev
  groff-base
  man-db
  python3
  websockify
  curl
  ca-certificates
)

fuzz_packages=(
  clang
  libclang-rt-14-dev
)

wanted=("${test_packages[@]}")
for arg in "$@"; do
  case "$arg" in
    --fuzz) wanted+=("${fuzz_packages[@]}") ;;
    *) echo "usage: $0 [--fuzz]" >&2; exit 2 ;;
  esac
done

if ! command -v dpkg >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "install_deps: no apt-get here; please install: ${wanted[*]}" >&2
  echo "install_deps: (CMake stops with a clear message for anything still missing)" >&2
  exit 0
fi

missing=()
for pkg in "${wanted[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || {
    echo "install_deps: missing ${missing[*]}, and no sudo to install them" >&2
    exit 1
  }
  sudo="sudo"
fi
echo "install_deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
