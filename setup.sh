#!/usr/bin/env bash
# Installs what is missing, builds, and then either runs the server or runs every test.
#   bash setup.sh run    the server in demo mode in its own directory (build/run), in the foreground
#   bash setup.sh test   every test: sanitizer build with ctest, then the fuzz targets briefly
set -euo pipefail
cd "$(dirname "$0")"
MODE="${1:-run}"
JOBS="${JOBS:-$(nproc)}"

PACKAGES=(cmake ninja-build g++ pkg-config qtbase5-dev qtbase5-dev-tools qttranslations5-l10n libqt5serialport5-dev
          libjsoncpp-dev libjemalloc-dev libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
          curl mosquitto iputils-ping iproute2 nftables fonts-dejavu-core python3
          xvfb xauth xdotool imagemagick x11-utils openbox alsa-utils valgrind)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

build() {  # build directory, extra cmake arguments...
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$JOBS"
}

install_packages
case "$MODE" in
  run)
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DV46_TESTS=OFF -DV46_BENCH=OFF
    # The programs keep their files beside their executables: a directory of their own with
    # the server, its data files and the shipped demonstration site, and the workstation with
    # the demonstration installation drawn by the build.
    mkdir -p build/run
    cp build/V46Server/V46Server build/OpStation/OpStation build/run/
    for program in AdminDesk OpStationConfig; do  # the other client programs, once built
      if [ -x "build/$program/$program" ]; then cp "build/$program/$program" build/run/; fi
    done
    cp -r V46Server/data/. build/demostation/. build/run/
    # The server alone, or with a display the workstation on it; never on another server.
    exec bash tools/demosite/run_demo.sh build/run
    ;;
  test)
    build build-asan -DCMAKE_BUILD_TYPE=Debug -DV46_SANITIZE=address,undefined -DV46_BENCH=ON
    (cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$JOBS" --timeout 600)
    CC=clang CXX=clang++ build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DV46_FUZZ=ON \
      -DV46_SANITIZE=address,undefined -DV46_TESTS=OFF -DV46_BENCH=OFF -DV46_FUZZ_SECONDS=30
    (cd build-fuzz && ctest --output-on-failure -L fuzz -j "$JOBS")
    ;;
  *)
    echo "usage: bash setup.sh run|test" >&2
    exit 2
    ;;
esac
