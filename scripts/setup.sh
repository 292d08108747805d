#!/usr/bin/env bash
# Installs every Debian package the build and the tests need (when missing), then
# configures and builds the project into build/. With --packages-only, installs those and
# the packages named after it (what the fuzzing and sanitizer builds add), and stops there.
set -euo pipefail

cd "$(dirname "$0")/.."

packages=(
    cmake g++ make pkg-config
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libcurl4-openssl-dev libgl-dev
    libflac-dev libvorbis-dev libogg-dev zlib1g-dev libpng-dev libjpeg-dev
    nlohmann-json3-dev libexpat1-dev
    libsndfile1-dev librubberband-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev ffmpeg
    fonts-league-spartan fonts-noto-cjk fontconfig
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils x11-xserver-utils jackd2
)

packages_only=false
if [ "${1:-}" = "--packages-only" ]; then
    packages_only=true
    shift
    packages+=("$@")
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

if $packages_only; then
    exit 0
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)"
