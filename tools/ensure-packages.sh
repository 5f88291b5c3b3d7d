#!/usr/bin/env bash
# Makes sure that what building and testing TILBERON needs is there: the
# commands and the libraries (through pkg-config) are looked for first, so
# that any system that has them passes; only what is missing is then
# installed from Debian's packages (as root), or named in the one apt-get
# line to run.
set -euo pipefail

# What is needed, each with the Debian package that brings it (node runs
# the site's scripts in the tests, and with java and npm the checks of its
# pages in tools/site-check; the JPEG and PNG libraries make the thumbnails
# of the site's pictures).
commands=(g++:g++ cmake:cmake ninja:ninja-build pkg-config:pkg-config tidy:tidy node:nodejs npm:npm
          java:default-jre-headless)
modules=(ncursesw:libncurses-dev vterm:libvterm-dev gtest:libgtest-dev gmock:libgmock-dev
         libturbojpeg:libturbojpeg0-dev libpng:libpng-dev)

# For the test of the README's upload commands only (it is skipped without
# them): an SSH server it starts on 127.0.0.1 itself, rsync and lftp.
upload=(/usr/sbin/sshd:openssh-server ssh:openssh-client rsync:rsync lftp:lftp)

# What only some scripts need, asked for by name (tools/ensure-packages.sh
# GROUP...): lint, the formatter and the linter of tools/format.sh and
# tools/lint.sh; fuzz, clang and its libFuzzer runtime for fuzz/.
files=()
for group in "$@"; do
  case $group in
    lint) commands+=(clang-format:clang-format clang-tidy:clang-tidy) ;;
    fuzz)
      commands+=(clang++:clang)
      # libFuzzer's runtime (looked for where clang would have it).
      resources=$(clang++ -print-resource-dir 2>/dev/null || echo /nowhere)
      files+=("$resources/lib/linux/libclang_rt.fuzzer-x86_64.a:libclang-rt-dev")
      ;;
    *) echo "ensure-packages.sh: unknown group $group" >&2; exit 2 ;;
  esac
done

missing=()
for entry in "${files[@]}"; do
  [ -e "${entry%%:*}" ] || missing+=("${entry#*:}")
done
for entry in "${commands[@]}"; do
  command -v "${entry%%:*}" >/dev/null 2>&1 || missing+=("${entry#*:}")
done
optional=()
for entry in "${upload[@]}"; do
  command -v "${entry%%:*}" >/dev/null 2>&1 || optional+=("${entry#*:}")
done
if [ ${#optional[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "Installing (for the upload test): ${optional[*]}" >&2
    # The package must not start a system SSH server: the test starts its
    # own on 127.0.0.1. Debian's policy-rc.d says no service starts.
    guard=
    if [ ! -e /usr/sbin/policy-rc.d ]; then
      printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
      chmod 755 /usr/sbin/policy-rc.d
      guard=1
    fi
    export DEBIAN_FRONTEND=noninteractive
    { apt-get install -y -qq "${optional[@]}" >/dev/null 2>&1 ||
      { apt-get update -qq >/dev/null && apt-get install -y -qq "${optional[@]}" >/dev/null; }; } ||
      echo "Not installed: ${optional[*]} (the upload test will be skipped)" >&2
    if [ -n "$guard" ]; then rm -f /usr/sbin/policy-rc.d; fi
  else
    echo "For the upload test (skipped without them): sudo apt-get install -y ${optional[*]}" >&2
  fi
fi
for entry in "${modules[@]}"; do
  if ! command -v pkg-config >/dev/null 2>&1 || ! pkg-config --exists "${entry%%:*}"; then
    missing+=("${entry#*:}")
  fi
done
# The Nu HTML checker and axe, from npm, at the versions of
# tools/site-check/package-lock.json; their install scripts are not run
# (the checker's would fetch a Java of its own: the system's is used).
site_check() {
  local dir
  dir=$(cd "$(dirname "$0")/site-check" && pwd)
  [ -d "$dir/node_modules" ] && return 0
  echo "Installing the page checks in $dir (npm ci)" >&2
  npm ci --prefix "$dir" --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null
}
if [ ${#missing[@]} -eq 0 ]; then
  site_check
  exit 0
fi

if ! command -v apt-get >/dev/null 2>&1; then
  echo "Missing (Debian package names): ${missing[*]}. Install their counterparts on this system." >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq "${missing[@]}" >/dev/null
  site_check
else
  echo "Missing packages. Run: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
