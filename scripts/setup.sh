# Shared set-up for scripts/test.sh and scripts/demo.sh: installs what is missing and builds.
# Sourced, not run.

KORVITAN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Every Debian package the build, the tests and the demo need.
KORVITAN_PACKAGES=(
  g++ cmake ninja-build pkg-config make
  libgtest-dev libgmock-dev
  qt6-base-dev libxss-dev
  qt6-charts-dev libqt6opengl6-dev
  unixodbc unixodbc-dev tdsodbc freetds-bin
  libsqlite3-dev libicu-dev
  clang libclang-rt-14-dev
  python3
  xvfb xauth trayer xdotool x11-utils imagemagick fonts-dejavu-core dbus-daemon python3-gi
  locales
  lintian desktop-file-utils appstream
)

# Commands the tests need and the Debian packages that bring them. A machine may have them from
# elsewhere (Node.js from its own repository brings npm and conflicts with Debian's npm package):
# a command already on the PATH is left alone.
KORVITAN_COMMANDS=(
  node:nodejs
  npm:npm
)

korvitan_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

korvitan_install_packages() {
  local missing=()
  for p in "${KORVITAN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
  done
  for c in "${KORVITAN_COMMANDS[@]}"; do
    command -v "${c%%:*}" >/dev/null || missing+=("${c#*:}")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    korvitan_as_root apt-get update -qq
    korvitan_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      -o DPkg::Lock::Timeout=600 "${missing[@]}"
  fi
  # Tests compare texts the Czech way; the locale must exist.
  if ! locale -a 2>/dev/null | grep -qi '^cs_CZ\.utf-\?8$'; then
    korvitan_as_root sed -i 's/^# *\(cs_CZ.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    korvitan_as_root locale-gen >/dev/null
  fi
}

# korvitan_build <build dir> [extra cmake args...] [-- targets...]
korvitan_build() {
  local dir=$1; shift
  local args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift && targets=("$@")
  cmake -S "$KORVITAN_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${args[@]}"
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"
  else
    cmake --build "$dir" -j "$(nproc)"
  fi
}

# korvitan_build_asan <build dir> [extra cmake args...] [-- targets...]: the AddressSanitizer +
# UndefinedBehaviorSanitizer build of scripts/test.sh and bench/leak_check.sh. clang builds it in
# about half of GCC's time, and at -O0 in about two thirds of -O1's, while the tests, which mostly
# wait on sockets, hardly slow down; -g1 keeps file and line in the reports. Warnings are the
# normal build's business.
korvitan_build_asan() {
  local dir=$1; shift
  # A cache made with another compiler (an older build-asan/) would be reset by CMake without our
  # options: start it afresh instead.
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++$' "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  korvitan_build "$dir" -DKORVITAN_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1" -DKORVITAN_WERROR=OFF -DKORVITAN_BENCH=OFF -DBUILD_TESTING=ON "$@"
}

# The test binaries that carry the label "tsan".
korvitan_tsan_targets() {
  echo db_pool_tests sim_engine_tests sim_server_tests
}

# korvitan_write_demo_ini <file> <port>: the INI of the demo database on the simulator at <port>,
# in the ANSI code page of a Czech workstation.
korvitan_write_demo_ini() {
  iconv -f UTF-8 -t CP1250 >"$1" <<INI
[Pripojeni]
Server=127.0.0.1,$2
DBName=KorvitanDemo

[TypyCinnosti_0]
1=Montáž
2=Oprava
3=Analýza
4=Vývoj
5=Porada
INI
}
