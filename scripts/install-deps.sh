#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Only missing packages are installed; uses sudo when not root.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git make ninja-build ccache
  clang clang-format clang-tidy clang-tidy-16 libclang-rt-14-dev
  clang-16 libclang-rt-16-dev libc++-16-dev libc++abi-16-dev googletest
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libdeflate-dev nlohmann-json3-dev libboost-url1.81-dev libssl-dev
  libwebp-dev libpng-dev
  libgtk-4-dev libwebkitgtk-6.0-dev libx11-dev libxss-dev
  xvfb xauth xdotool wmctrl openbox imagemagick x11-utils weston dbus-daemon
  python3 openssl nginx-light ca-certificates wabt
  dpkg-dev file lintian desktop-file-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
