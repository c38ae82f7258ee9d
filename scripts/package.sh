#!/usr/bin/env bash
# Builds the Debian package build-package/tolmar_<version>_<arch>.deb with
# CPack and checks it with lintian; where the Windows build is there
# (scripts/build-windows.sh), also build-package/tolmar-<version>-windows.zip
# with tolmar.exe, the readme for Windows users, the licence and the sample.
# Static programs for Linux: build-package/tolmar-<version>-linux-x86_64.tar.gz
# and -linux-aarch64.tar.gz.
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make dpkg-dev file lintian

# Every paper of a package stands alone: each file of a package it names
# (a readme, the licence, the man page, the sample, a folder of the source
# tree) is in that package.
check_papers() {
  local dir=$1 paper name missing=0
  shift
  for paper in "$@"; do
    while IFS= read -r name; do
      if [ ! -e "$dir/$name" ]; then
        echo "$paper names $name, which $(basename "$dir") does not hold"
        missing=1
      fi
    done < <(grep -oE '(^|[^A-Za-z0-9_./-])(\./)?((README|LICENSE|HACKING)(\.[a-z]+)?|[A-Za-z0-9_-]+\.(md|1|exe)|SEEPLATZ\.SCM|(docs|bench|scripts|fuzz|examples)/[A-Za-z0-9_./-]*)' \
               "$dir/$paper" | sed -E 's/^[^A-Za-z0-9.]//; s|^\./||' | sort -u)
  done
  [ "$missing" -eq 0 ] || exit 1
  echo "$(basename "$dir"): the papers name only what it holds"
}

rm -rf build-package
# Debian's hardening flags (fortified functions, read-only relocations).
# The package's tolmar uses Debian's shared C library (TOLMAR_STATIC=OFF),
# so that an update of it reaches the program and the package depends on it.
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now" \
  cmake -S . -B build-package -DTOLMAR_TESTS=OFF -DTOLMAR_STATIC=OFF -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-package/CMakeCache.txt)
logged=$(dpkg-parsechangelog -l packaging/changelog -S Version)
if [ "$logged" != "$version" ]; then
  echo "packaging/changelog names version $logged, CMake $version: add an entry"; exit 1
fi
if ! grep -q "^\.TH .*\"tolmar $version\"" tolmar.1; then
  echo "tolmar.1 does not name version $version in its .TH line"; exit 1
fi
cmake --build build-package -j"$(nproc)" >/dev/null
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/tolmar_*.deb)
echo "== $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
echo "== lintian"
# As root lintian would warn that it should not run as root; the package
# is what it checks, not who asks.
lintian --allow-root --fail-on error --display-info "$deb"
echo "lintian: no error"

# Static release binaries for any Linux distribution of the processor,
# this machine's and 64-bit ARM (cross-built): each tarball holds one
# stripped tolmar, the man page, a README of its own, LICENSE and the sample.
echo "== Static Linux tarballs"
scripts/deps.sh g++-aarch64-linux-gnu qemu-user-static python3
native=$(uname -m)
arches=("$native")
[ "$native" = aarch64 ] || arches+=(aarch64)
for arch in "${arches[@]}"; do
  build=build-package/static-$arch
  setup=()
  debian_arch=$(dpkg-architecture -qDEB_HOST_ARCH)
  if [ "$arch" != "$native" ]; then
    setup=(-DCMAKE_TOOLCHAIN_FILE=cmake/$arch-linux-gnu.cmake)
    debian_arch=arm64
  fi
  CXXFLAGS="$(DEB_HOST_ARCH=$debian_arch dpkg-buildflags --get CPPFLAGS) $(DEB_HOST_ARCH=$debian_arch dpkg-buildflags --get CXXFLAGS)" \
  LDFLAGS="$(DEB_HOST_ARCH=$debian_arch dpkg-buildflags --get LDFLAGS) -Wl,-z,now -static" \
    cmake -S . -B "$build" "${setup[@]}" -DTOLMAR_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"$(nproc)" --target tolmar >/dev/null
  name=tolmar-$version-linux-$arch
  stage=build-package/$name
  mkdir -p "$stage"
  strip=$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$build/CMakeCache.txt")
  "$strip" -o "$stage/tolmar" "$build/tolmar"
  cp tolmar.1 LICENSE examples/SEEPLATZ.SCM "$stage/"
  cp packaging/README-linux.txt "$stage/README"
  check_papers "$stage" README
  kind=$(file -b "$stage/tolmar")
  if [[ "$kind" != *"statically linked"* || "$kind" != *", stripped"* ]]; then
    echo "$stage/tolmar is not one static stripped program: $kind"; exit 1
  fi
  tar --sort=name --owner=0 --group=0 --numeric-owner -C build-package -czf "build-package/$name.tar.gz" "$name"
  echo "build-package/$name.tar.gz: $kind"
  tar -tzvf "build-package/$name.tar.gz"
done
# The cross-built one converts as this machine's does, under qemu-user.
for arch in "${arches[@]:1}"; do
  bash tests/same_conversion.sh 60 "build-package/tolmar-$version-linux-$native/tolmar" \
    "qemu-$arch-static" "build-package/tolmar-$version-linux-$arch/tolmar"
done

if [ -f scripts/build-windows.sh ]; then
  echo "== Windows zip"
  bash scripts/build-windows.sh
  zip_dir=build-package/tolmar-$version-windows
  mkdir -p "$zip_dir"
  cp build-windows/tolmar.exe "$zip_dir/"
  # The exe shipped is stripped: no debug sections, at most 512 KiB.
  x86_64-w64-mingw32-strip "$zip_dir/tolmar.exe"
  if x86_64-w64-mingw32-objdump -h "$zip_dir/tolmar.exe" | grep -q '\.debug'; then
    echo "tolmar.exe in the zip still has debug sections"; exit 1
  fi
  exe_size=$(stat -c %s "$zip_dir/tolmar.exe")
  if [ "$exe_size" -gt 524288 ]; then
    echo "tolmar.exe in the zip has $exe_size bytes, more than 512 KiB"; exit 1
  fi
  echo "tolmar.exe: $exe_size bytes, stripped"
  # The readme for Windows users is ASCII with CR LF, so that any editor
  # there shows it as it stands, in lines that fit a console of 80 columns.
  readme=packaging/README-windows.txt
  if LC_ALL=C grep -q $'[^\r]$\|^$\|[^\x01-\x7f]' "$readme"; then
    echo "$readme must be ASCII with CR LF line ends"; exit 1
  fi
  if LC_ALL=C awk '{ sub(/\r$/, "") } length($0) > 79 { print FILENAME ":" FNR ": " length($0) " characters"; bad = 1 }
                   END { exit bad }' "$readme"; then :; else
    echo "$readme has lines longer than 79 characters"; exit 1
  fi
  cp "$readme" "$zip_dir/README.txt"
  sed 's/$/\r/' LICENSE >"$zip_dir/LICENSE.txt"
  cp examples/SEEPLATZ.SCM "$zip_dir/"
  check_papers "$zip_dir" README.txt
  (cd build-package && cmake -E tar cf "tolmar-$version-windows.zip" --format=zip "tolmar-$version-windows")
  echo "build-package/tolmar-$version-windows.zip:"
  (cd build-package && cmake -E tar tf "tolmar-$version-windows.zip")
else
  echo "No Windows zip: scripts/build-windows.sh is not there yet."
fi
