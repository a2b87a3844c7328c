#!/usr/bin/env bash
# Installs the Debian packages that are missing from the given list (through sudo when not root).
# With PELLMARK_NO_INSTALL=1 (what the scripts' --no-install sets), for those who install packages
# themselves, nothing is installed: the missing ones are named, and the build goes on without them.
set -euo pipefail

missing=()
for package in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "${PELLMARK_NO_INSTALL:-0}" = 1 ]; then
  echo "Not installing (PELLMARK_NO_INSTALL=1); these Debian packages are missing: ${missing[*]}" >&2
  exit 0
fi

echo "Installing Debian packages: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
