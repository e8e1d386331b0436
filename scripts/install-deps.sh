#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; a warm machine pays
# one dpkg query and nothing else.
set -euo pipefail

PACKAGES=(
    # toolchain
    g++ cmake ninja-build pkg-config python3 clang-format
    # windows, GL, sound, images, archives
    libsdl2-dev libx11-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libopenal-dev libopenal1
    libvorbis-dev zlib1g-dev liblzo2-dev libjpeg-dev libpng-dev libgif-dev
    libsfml-dev libcurl4-openssl-dev libfreetype-dev libcairo2-dev libfontconfig-dev
    nlohmann-json3-dev rapidjson-dev fonts-dejavu-core fonts-dejavu-extra
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-apps x11-utils
    imagemagick tmux sox vorbis-tools curl locales
    # X core fonts for the test servers on which SDL's own message box shows
    xfonts-base
)
if [[ "${1:-}" == "--fuzz" ]]; then
    PACKAGES+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}" >&2
SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
