#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), using root or sudo.
set -euo pipefail
. "$(dirname "$0")/apt.sh"
PKGS=(cmake ninja-build g++ pkg-config valgrind libsdl2-dev libsdl2-2.0-0 libgles-dev libegl-dev
      libgl1-mesa-dri libglm-dev nlohmann-json3-dev libstb-dev libcli11-dev libgtest-dev
      libgmock-dev libbenchmark-dev libzip-dev fonts-dejavu-core imagemagick python3)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  lr_apt_get update -qq
  lr_apt_get install -y -qq "${missing[@]}"
fi
