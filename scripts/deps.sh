#!/usr/bin/env bash
# Installs the Debian packages given as arguments that are not installed yet.
# Called by the build and test scripts; does nothing when all are present.
# Installing needs root: as root it runs apt-get itself, else through sudo;
# without sudo it names the command to run as root and fails.
set -euo pipefail

missing=()
for pkg in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

install="apt-get install -y --no-install-recommends ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    {
      echo "These Debian packages are missing: ${missing[*]}"
      echo "Installing them needs root, and there is no sudo here. As root, run:"
      echo "  apt-get update && $install"
      echo "then run this command again."
    } >&2
    exit 1
  fi
  sudo="sudo"
fi

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
