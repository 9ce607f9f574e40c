#!/usr/bin/env bash
# Builds libjpeg-turbo for 64-bit Windows (mingw-w64, static, no SIMD) from Debian's source
# package, the same release the Linux build links, and installs it into PREFIX (include/, lib/,
# share/doc/ with its licence notices). The source is fetched with `apt-get source` through a
# sources list of this script's own under WORK, so the machine's apt configuration is left as it
# is. Does nothing when PREFIX already holds the library.
#   usage: build-libjpeg-mingw.sh PREFIX WORK TOOLCHAIN_FILE
set -euo pipefail
prefix=$1
work=$2
toolchain=$3
[ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/include/jpeglib.h" ] && exit 0

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
mirror=${BRENIK_DEBIAN_MIRROR:-http://deb.debian.org/debian}
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
apt=("$work/apt")
mkdir -p "$work/apt/lists/partial" "$work/apt/archives/partial" "$work/src"
echo "deb-src [signed-by=$keyring] $mirror $codename main" >"$work/apt/sources.list"
opts=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=-"
      -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt"
      -o "Dir::Cache::archives=$work/apt/archives" -o "APT::Sandbox::User=root")
if ! ls -d "$work/src"/libjpeg-turbo-*/ >/dev/null 2>&1; then
    echo "libjpeg-turbo: fetching Debian's source package ($codename)"
    apt-get -qq "${opts[@]}" update
    (cd "$work/src" && apt-get -qq "${opts[@]}" source libjpeg-turbo >/dev/null)
fi
src=$(ls -d "$work/src"/libjpeg-turbo-*/ | head -n 1)

echo "libjpeg-turbo: building for Windows from $(basename "$src")"
cmake -S "$src" -B "$work/build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DWITH_JPEG8=OFF -DWITH_JPEG7=OFF >"$work/configure.log"
cmake --build "$work/build" --target jpeg-static >"$work/build.log"
mkdir -p "$prefix/include" "$prefix/lib" "$prefix/share/doc/libjpeg-turbo"
cp "$work/build/libjpeg.a" "$prefix/lib/libjpeg.a"
cp "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" "$work/build/jconfig.h" "$prefix/include/"
for f in LICENSE.md README.ijg README.md; do
    [ -f "$src/$f" ] && cp "$src/$f" "$prefix/share/doc/libjpeg-turbo/"
done
[ -f "$src/debian/copyright" ] && cp "$src/debian/copyright" "$prefix/share/doc/libjpeg-turbo/"
echo "libjpeg-turbo: installed in $prefix"
