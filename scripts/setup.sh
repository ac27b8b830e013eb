#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing, and the
# further packages named as arguments (e.g. scripts/setup.sh clang libomp-14-dev).
set -euo pipefail

packages=(g++ cmake ninja-build libgtest-dev nlohmann-json3-dev clang-format "$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq </dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
