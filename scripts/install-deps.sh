#!/usr/bin/env bash
# Installs the Debian packages that are missing, for one of:
#   run    building and starting the three programs (the default)
#   test   also the tests, sanitizer and fuzz builds, benchmarks and the package checks
#   windows  the Windows cross-build (mingw-w64, posix threads) and Wine to test it
# Looks everything up with one dpkg-query call, so that nothing missing costs no time.
set -euo pipefail
run_pkgs=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev
          qt6-base-dev qt6-base-dev-tools libgl-dev libjpeg-dev fonts-wqy-zenhei)
test_pkgs=(clang libclang-rt-14-dev iproute2 xvfb xauth dpkg-dev file
           lintian desktop-file-utils appstream help2man man-db)
windows_pkgs=(cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
              wine64 wine googletest zip iproute2 dpkg-dev xvfb fonts-arphic-uming nsis python3)
case "${1:-run}" in
    run) pkgs=("${run_pkgs[@]}") ;;
    test) pkgs=("${run_pkgs[@]}" "${test_pkgs[@]}") ;;
    windows) pkgs=("${windows_pkgs[@]}") ;;
    *) echo "usage: $0 [run|test|windows]" >&2; exit 2 ;;
esac
installed="$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${pkgs[@]}" 2>/dev/null || true)"
missing=()
for p in "${pkgs[@]}"; do
    grep -qx "$p installed" <<<"$installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
