#!/usr/bin/env bash
# Builds the Debian package build-package/tolmar_<version>_<arch>.deb with
# CPack and checks it with lintian; where the Windows build is there
# (scripts/build-windows.sh), also build-package/tolmar-<version>-windows.zip
# with tolmar.exe and the readme for Windows users.
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh cmake g++ make dpkg-dev file lintian

rm -rf build-package
# Debian's hardening flags (fortified functions, read-only relocations).
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now" \
  cmake -S . -B build-package -DTOLMAR_TESTS=OFF -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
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
  # there shows it as it stands.
  readme=packaging/README-windows.txt
  if LC_ALL=C grep -q $'[^\r]$\|^$\|[^\x01-\x7f]' "$readme"; then
    echo "$readme must be ASCII with CR LF line ends"; exit 1
  fi
  cp "$readme" "$zip_dir/README.txt"
  (cd build-package && cmake -E tar cf "tolmar-$version-windows.zip" --format=zip "tolmar-$version-windows")
  echo "build-package/tolmar-$version-windows.zip:"
  (cd build-package && cmake -E tar tf "tolmar-$version-windows.zip")
else
  echo "No Windows zip: scripts/build-windows.sh is not there yet."
fi
