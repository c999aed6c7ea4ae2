#!/usr/bin/env bash
# One-time machine set-up, idempotent: Debian packages, and per target the
# cross-built dependencies (cached outside the clone) and the Wine prefix.
# Sourced by build.sh; run directly it sets up the selected targets and exits.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/common.sh"

PACKAGES=(
  gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
  wine wine32:i386 wine64 libwine-dev xvfb xauth
  cmake ninja-build ccache googletest dpkg-dev make python3
  nasm tcl
  chromium
  wixl msitools
)

missing_packages() {
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

have_src_entry() {
  grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/
}

# Adds deb-src for the same suites as the machine's own Debian deb entries.
add_src_entry() {
  have_src_entry && return 0
  local suites
  suites=$(grep -hsE '^Suites:' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1 | sed 's/^Suites: *//')
  if [ -n "$suites" ]; then
    cat > /etc/apt/sources.list.d/tovemo-src.sources <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suites
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  else
    grep -hsE '^deb ' /etc/apt/sources.list | grep -v security | sed 's/^deb /deb-src /' \
      > /etc/apt/sources.list.d/tovemo-src.list
  fi
  APT_UPDATED=
}

APT_UPDATED=
apt_update() {
  [ -n "$APT_UPDATED" ] && return 0
  log "apt-get update"
  apt-get update -qq -o DPkg::Lock::Timeout=900 >"$TOVEMO_CACHE/apt-update.log" 2>&1 || { cat "$TOVEMO_CACHE/apt-update.log"; die "apt-get update failed"; }
  APT_UPDATED=1
}

setup_packages() {
  local need
  need=$(missing_packages)
  [ -z "$need" ] && return 0
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    APT_UPDATED=
  fi
  apt_update
  log "installing packages: $(echo $need)"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=900 --no-install-recommends $need \
    >"$TOVEMO_CACHE/apt-install.log" 2>&1 || { tail -n 40 "$TOVEMO_CACHE/apt-install.log"; die "package install failed"; }
}

# fetch_source <source package> <dest dir>: unpacked Debian source with its patches.
fetch_source() {
  local pkg=$1 dest=$2
  add_src_entry
  [ -z "$APT_UPDATED" ] && apt_update
  rm -rf "$dest" && mkdir -p "$dest"
  (cd "$dest" && apt-get source -qq "$pkg" >source.log 2>&1) || { cat "$dest/source.log"; die "apt-get source $pkg failed"; }
}

build_nspr() {
  local prefix="$TARGET_DEPS/nspr-$NSPR_VERSION"
  [ -f "$prefix/.stamp" ] && return 0
  log "cross-building NSPR $NSPR_VERSION for $TARGET into $prefix"
  local work="$TARGET_DEPS/src/nspr"
  local bits=()
  [ "$TARGET" = x86_64 ] && bits=(--enable-64bit)
  fetch_source nspr "$work"
  local src
  src=$(ls -d "$work"/nspr-*/nspr | head -n1)
  rm -rf "$work/build" && mkdir -p "$work/build"
  (
    cd "$work/build"
    HOST_CC=gcc LDFLAGS=-static-libgcc "$src/configure" \
      --build=x86_64-pc-linux-gnu --host="$TRIPLE" --target="$TRIPLE" "${bits[@]}" \
      --enable-win32-target=WIN95 --disable-debug --enable-optimize --prefix="$prefix" \
      CC="$TRIPLE-gcc-posix" CXX="$TRIPLE-g++-posix" >configure.log 2>&1
    make -j"$(nproc)" NSINSTALL="$work/build/config/nsinstall" RC="$TRIPLE-windres" >make.log 2>&1
    make install NSINSTALL="$work/build/config/nsinstall" >install.log 2>&1
  ) || { tail -n 40 "$work"/build/*.log; die "NSPR build failed"; }
  touch "$prefix/.stamp"
  rm -rf "$work"
}

build_cryptopp() {
  local prefix="$TARGET_DEPS/cryptopp-$CRYPTOPP_VERSION"
  [ -f "$prefix/.stamp" ] && return 0
  log "cross-building Crypto++ $CRYPTOPP_VERSION for $TARGET into $prefix"
  local work="$TARGET_DEPS/src/cryptopp"
  fetch_source libcrypto++ "$work"
  local src
  src=$(ls -d "$work"/libcrypto++-*/ | head -n1)
  (
    cd "$src"
    make -j"$(nproc)" -f GNUmakefile-cross static CXXFLAGS="-DNDEBUG -O2 -pipe" \
      CXX="$TRIPLE-g++-posix" AR="$TRIPLE-ar" RANLIB="$TRIPLE-ranlib" >make.log 2>&1
    mkdir -p "$prefix/include/cryptopp" "$prefix/lib"
    cp ./*.h "$prefix/include/cryptopp/"
    cp libcryptopp.a "$prefix/lib/"
  ) || { tail -n 40 "$src/make.log"; die "Crypto++ build failed"; }
  touch "$prefix/.stamp"
  rm -rf "$work"
}

# cpp-httplib is header-only: its header (with Debian's patches) and licence
# are kept per target like the built dependencies.
build_httplib() {
  local prefix="$TARGET_DEPS/cpp-httplib-$HTTPLIB_VERSION"
  [ -f "$prefix/.stamp" ] && return 0
  log "fetching cpp-httplib $HTTPLIB_VERSION for $TARGET into $prefix"
  local work="$TARGET_DEPS/src/cpp-httplib"
  fetch_source cpp-httplib "$work"
  local src
  src=$(ls -d "$work"/cpp-httplib-*/ | head -n1)
  grep -q "CPPHTTPLIB_VERSION \"$HTTPLIB_VERSION\"" "$src/httplib.h" || die "cpp-httplib source is not $HTTPLIB_VERSION"
  mkdir -p "$prefix/include"
  cp "$src/httplib.h" "$prefix/include/"
  cp "$src/LICENSE" "$prefix/"
  touch "$prefix/.stamp"
  rm -rf "$work"
}

# SQLite's amalgamation (made on the build machine with tclsh) compiled into a
# static library for the target.
build_sqlite() {
  local prefix="$TARGET_DEPS/sqlite-$SQLITE_VERSION"
  [ -f "$prefix/.stamp" ] && return 0
  log "cross-building SQLite $SQLITE_VERSION for $TARGET into $prefix"
  local work="$TARGET_DEPS/src/sqlite"
  fetch_source sqlite3 "$work"
  local src
  src=$(ls -d "$work"/sqlite3-*/ | head -n1)
  mkdir -p "$work/build"
  (
    cd "$work/build"
    "$src/configure" --disable-tcl >configure.log 2>&1
    make -j"$TOVEMO_JOBS" sqlite3.c >make.log 2>&1
    # No extension loading and no double-quoted string literals; the
    # engines open one connection per thread.
    "$TRIPLE-gcc-posix" -O2 -c sqlite3.c -o sqlite3.o \
      -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DQS=0 \
      -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_DEFAULT_WAL_SYNCHRONOUS=1 -DSQLITE_MAX_ATTACHED=4 >cc.log 2>&1
    mkdir -p "$prefix/include" "$prefix/lib"
    "$TRIPLE-ar" rcs "$prefix/lib/libsqlite3.a" sqlite3.o
    cp sqlite3.h "$prefix/include/"
  ) || { tail -n 40 "$work"/build/*.log; die "SQLite build failed"; }
  touch "$prefix/.stamp"
  rm -rf "$work"
}

# libjpeg-turbo as a static library with its SIMD code (nasm).
build_libjpeg_turbo() {
  local prefix="$TARGET_DEPS/libjpeg-turbo-$LIBJPEG_TURBO_VERSION"
  [ -f "$prefix/.stamp" ] && return 0
  log "cross-building libjpeg-turbo $LIBJPEG_TURBO_VERSION for $TARGET into $prefix"
  local work="$TARGET_DEPS/src/libjpeg-turbo"
  fetch_source libjpeg-turbo "$work"
  local src processor
  src=$(ls -d "$work"/libjpeg-turbo-*/ | head -n1)
  case "$TARGET" in i686) processor=i686 ;; *) processor=AMD64 ;; esac
  (
    cmake -S "$src" -B "$work/build" -G Ninja \
      -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR="$processor" \
      -DCMAKE_C_COMPILER="$TRIPLE-gcc-posix" -DCMAKE_RC_COMPILER="$TRIPLE-windres" \
      -DCMAKE_AR="$(command -v "$TRIPLE-ar")" -DCMAKE_RANLIB="$(command -v "$TRIPLE-ranlib")" \
      -DCMAKE_ASM_NASM_COMPILER=nasm -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DREQUIRE_SIMD=ON \
      -DWITH_JPEG8=OFF >"$work/configure.log" 2>&1
    cmake --build "$work/build" -j "$TOVEMO_JOBS" >"$work/make.log" 2>&1
    cmake --install "$work/build" >"$work/install.log" 2>&1
  ) || { tail -n 40 "$work"/*.log; die "libjpeg-turbo build failed"; }
  touch "$prefix/.stamp"
  rm -rf "$work"
}

# new_wineprefix <folder>: a freshly booted prefix of the current target.
new_wineprefix() {
  log "creating Wine prefix $1 ($WINEARCH)"
  mkdir -p "$1"
  local wlog="$TOVEMO_CACHE/wineboot-$TARGET.log"
  WINEPREFIX="$1" WINEDLLOVERRIDES="mscoree,mshtml=" "$WINE" wineboot -i >"$wlog" 2>&1 || { cat "$wlog"; die "wineboot failed"; }
  WINEPREFIX="$1" wineserver -w
}

# The prefix of the current target, made only where its programs can run,
# and beside it a copy kept as it was booted ("-clean"): the package test
# installs into a copy of that one. A second copy ("-dpi144") has the
# session's DPI at 144 for the tests that run again there (Wine reads it as
# a process starts, so it cannot change under a running test).
setup_wineprefix() {
  local clean="$WINEPREFIX-clean"
  if [ ! -f "$WINEPREFIX/.tovemo-stamp" ]; then
    new_wineprefix "$WINEPREFIX"
    if [ ! -f "$clean/.tovemo-stamp" ]; then
      rm -rf "$clean"
      cp -a "$WINEPREFIX" "$clean"
      touch "$clean/.tovemo-stamp"
    fi
    touch "$WINEPREFIX/.tovemo-stamp"
  fi
  if [ ! -f "$clean/.tovemo-stamp" ]; then
    rm -rf "$clean"
    new_wineprefix "$clean"
    touch "$clean/.tovemo-stamp"
  fi
  local dpi="$WINEPREFIX-dpi144"
  if [ ! -f "$dpi/.tovemo-stamp" ]; then
    log "making Wine prefix $dpi (144 DPI)"
    rm -rf "$dpi"
    cp -a "$clean" "$dpi"
    rm -f "$dpi/.tovemo-stamp"
    WINEPREFIX="$dpi" "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f \
      >/dev/null 2>&1 || die "could not set the DPI of $dpi"
    WINEPREFIX="$dpi" wineserver -w
    touch "$dpi/.tovemo-stamp"
  fi
}

# setup_target <target>: dependencies always, the prefix where it can run.
setup_target() {
  use_target "$1"
  mkdir -p "$TARGET_DEPS"
  build_nspr
  build_cryptopp
  build_httplib
  build_sqlite
  build_libjpeg_turbo
  if target_runs "$1"; then setup_wineprefix; fi
}

# Whether this machine runs a target's programs.
target_runs() {
  case "$1" in
    i686) can_run_32bit ;;
    *) return 0 ;;
  esac
}

setup_machine() {
  mkdir -p "$TOVEMO_CACHE" "$TOVEMO_DEPS"
  setup_packages
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  setup_machine
  for t in $(selected_targets); do setup_target "$t"; done
fi
