#!/usr/bin/env bash
# Installs the Debian packages that a purpose needs and that are not installed yet.
# Usage: install-deps.sh PURPOSE...   where PURPOSE is "build" (build and run) or "test".
set -euo pipefail

buildPackages=(
    build-essential cmake
    qt6-base-dev qt6-base-dev-tools libgl-dev
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n qt6-image-formats-plugins qt6-wayland
    libjpeg62-turbo-dev
    fonts-ipafont-gothic
)
testPackages=(
    xvfb xauth xdotool openbox wmctrl x11-utils x11-xserver-utils locales-all weston
    desktop-file-utils appstream
    imagemagick tesseract-ocr tesseract-ocr-eng fonts-dejavu-core
    clang libclang-rt-14-dev
    dbus dbus-bin at-spi2-core python3-pyatspi
)

wanted=()
for purpose in "$@"; do
    case $purpose in
        build) wanted+=("${buildPackages[@]}") ;;
        test) wanted+=("${testPackages[@]}") ;;
        *) echo "install-deps.sh: unknown purpose '$purpose' (use build or test)" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ $status == installed ]] || missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

echo "Installing: ${missing[*]}"
asRoot=()
if ((EUID != 0)); then
    command -v sudo >/dev/null || { echo "install-deps.sh: run as root to install ${missing[*]}" >&2; exit 1; }
    asRoot=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${asRoot[@]}" apt-get update
"${asRoot[@]}" apt-get install -y "${missing[@]}"
