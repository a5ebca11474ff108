#!/usr/bin/env bash
# tools/package.sh — builds the packages into dist/ (Debian 12, as root; installs what it needs):
#   Ulmeta-<version>.msi         the Windows installer (wixl): per user, no administrator rights
#   ulmeta_<version>_amd64.deb   the native program, its systemd user unit and its man page
# The version is the one of project() in CMakeLists.txt, as the build's CMake cache holds it.
#   tools/package.sh [--version V] [--out DIR] [msi] [deb]     (neither: both)
#   --version V   the packages' version instead (the programs inside keep theirs); the package
#                 tests build an older installer this way to upgrade from
#   --out DIR     where the packages go (default: dist/ of this tree)
#   ULMETA_BUILD / ULMETA_BUILD_WIN   the native / Windows build folders to use (default build/
#                 and build-win/ of this tree, as tools/test.sh uses); configured when missing and
#                 brought up to date for the one program the package needs.
# Prints the path of each package made, one per line, last.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
VERSION="" OUT="$ROOT/dist" WANT=()
while [ $# -gt 0 ]; do
  case $1 in
    --version) VERSION=${2:?--version needs a value}; shift 2 ;;
    --out) OUT=${2:?--out needs a folder}; shift 2 ;;
    msi|deb) WANT+=("$1"); shift ;;
    *) echo "usage: tools/package.sh [--version V] [--out DIR] [msi] [deb]" >&2; exit 2 ;;
  esac
done
[ ${#WANT[@]} -gt 0 ] || WANT=(msi deb)
case $VERSION in ''|[0-9]*) ;; *) echo "package.sh: the version must start with a digit: $VERSION" >&2; exit 2 ;; esac

if [ -z "${ULMETA_PACKAGE_NO_DEPS:-}" ]; then
  "$ROOT/tools/install-deps.sh" >&2 || { echo "package.sh: installing the dependencies failed" >&2; exit 1; }
fi
BUILD=${ULMETA_BUILD:-$ROOT/build}
BUILD_WIN=${ULMETA_BUILD_WIN:-$ROOT/build-win}
JOBS=${ULMETA_JOBS:-2}
LAUNCHER=()
command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
WORK=$(mktemp -d /tmp/ulmeta-package.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

# build DIR TARGET [CMAKE_ARGS...]: configures DIR when it has no cache, then builds TARGET.
build() {
  local dir=$1 target=$2; shift 2
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja "${LAUNCHER[@]}" "$@" >&2
  fi
  cmake --build "$dir" -j"$JOBS" --target "$target" >&2
}

# The version of project(), as CMake keeps it in the build's cache.
project_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$1/CMakeCache.txt"
}

make_msi() {
  build "$BUILD_WIN" Ulmeta -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake"
  local version=${VERSION:-$(project_version "$BUILD_WIN")}
  [ -n "$version" ] || { echo "package.sh: no version in $BUILD_WIN/CMakeCache.txt" >&2; return 1; }
  # The installed program carries no debugging sections.
  x86_64-w64-mingw32-strip -o "$WORK/Ulmeta.exe" "$BUILD_WIN/Ulmeta.exe"
  cp "$ROOT/res/app.ico" "$WORK/"
  local msi="$OUT/Ulmeta-$version.msi"
  # wixl takes the files' paths relative to the folder it runs in.
  (cd "$WORK" && wixl -a x64 -D Version="$version" -D ExePath=Ulmeta.exe -D IconPath=app.ico \
    -o "$msi" "$ROOT/packaging/windows/Ulmeta.wxs")
  echo "$msi"
}

# The packages that provide the shared libraries the program needs, as a Depends field.
deb_depends() {
  local lib path pkg deps=()
  for lib in $(objdump -p "$1" | awk '$1 == "NEEDED" { print $2 }'); do
    path=$(ldconfig -p | awk -v so="$lib" '$1 == so && /x86-64/ { print $NF; exit }')
    [ -n "$path" ] || { echo "package.sh: $lib not found" >&2; return 1; }
    pkg=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null ||
          dpkg -S "/usr$path" 2>/dev/null) || { echo "package.sh: no package holds $path" >&2; return 1; }
    pkg=${pkg%%:*}
    # At least the major.minor of the version built against.
    deps+=("$pkg (>= $(dpkg-query -W -f='${Version}' "$pkg" | sed -E 's/^([0-9]+:)?([0-9]+\.[0-9]+).*/\2/'))")
  done
  (IFS=$'\n'; sort -u <<<"${deps[*]}") | paste -sd, - | sed 's/,/, /g'
}

make_deb() {
  build "$BUILD" ulmeta
  local version=${VERSION:-$(project_version "$BUILD")}
  [ -n "$version" ] || { echo "package.sh: no version in $BUILD/CMakeCache.txt" >&2; return 1; }
  local stage="$WORK/deb"
  DESTDIR="$stage" cmake --install "$BUILD" --prefix /usr --strip >&2
  gzip -9n "$stage/usr/share/man/man1/ulmeta.1"
  install -d "$stage/usr/share/doc/ulmeta" "$stage/DEBIAN"
  cat >"$stage/usr/share/doc/ulmeta/copyright" <<EOF
Ulmeta $version: dynamic DNS update client. Copyright Orvex.
EOF
  local size
  size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
  cat >"$stage/DEBIAN/control" <<EOF
Package: ulmeta
Version: $version
Architecture: amd64
Maintainer: Orvex <ulmeta@orvex.invalid>
Installed-Size: $size
Depends: $(deb_depends "$stage/usr/bin/ulmeta")
Section: net
Priority: optional
Description: dynamic DNS update client
 Finds the machine's IP address at a set interval and, when it has changed,
 updates the host names of its accounts at their dynamic DNS providers.
 Set up an account with "ulmeta account add ...", then start the user service
 with "systemctl --user enable --now ulmeta".
EOF
  local deb="$OUT/ulmeta_${version}_amd64.deb"
  dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >&2
  echo "$deb"
}

for what in "${WANT[@]}"; do "make_$what"; done
