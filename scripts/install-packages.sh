#!/usr/bin/env bash
# Installs the distribution packages the build needs; quiet and quick when
# everything is already there.
set -euo pipefail
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libpng-dev socat clang libclang-rt-dev mold lld python3-pyvisa-py
  libgsm1-dev curl python3-pil chromium tshark ppp sox iproute2 util-linux "$@")
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
