#!/usr/bin/env bash
# scripts/deps.sh run by a user who is not root and has no sudo, with a
# package missing: it names the apt-get command to run as root on standard
# error and fails, and installs nothing. Needs root itself (to become the
# user nobody); skipped (status 77) otherwise.
set -euo pipefail
[ "$(id -u)" -eq 0 ] && command -v runuser >/dev/null || exit 77

# A PATH with what the script needs, and no sudo; the script copied beside
# it, since the user may not reach the clone (a folder made by mktemp, say).
tools="$(mktemp -d)"
chmod 755 "$tools"
trap 'rm -rf "$tools"' EXIT
for tool in bash dpkg-query grep id; do ln -s "$(command -v "$tool")" "$tools/$tool"; done
deps="$tools/deps.sh"
cp "$(dirname "$0")/../scripts/deps.sh" "$deps"
chmod 755 "$deps"

missing=tolmar-test-no-such-package
set +e
said=$(runuser -u nobody -- env -i PATH="$tools" bash "$deps" dpkg "$missing" 2>&1 >/dev/null)
status=$?
set -e
expected="apt-get update && apt-get install -y --no-install-recommends $missing"
if [ "$status" -ne 1 ] || [[ "$said" != *"As root, run:"* ]] || [[ "$said" != *"$expected"* ]]; then
  echo "deps.sh without root and sudo ended with $status and said:"
  echo "$said"
  exit 1
fi
echo "$said"
