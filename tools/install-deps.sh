#!/usr/bin/env bash
# Installs the Debian packages that a purpose needs and that are not installed yet.
# Usage: install-deps.sh PURPOSE...   where PURPOSE is "build" (build and run), "test" or
# "package" (build the Debian package).
# Installing needs root or sudo. Without them it names the packages for root to install, and
# when only packages the clock needs at run time are missing it lets the build go on.
set -euo pipefail

buildPackages=(
    build-essential cmake ninja-build
    qt6-base-dev qt6-base-dev-tools libgl-dev
    qt6-tools-dev qt6-l10n-tools
    pkg-config libpng-dev libwebp-dev libheif-dev libxcb1-dev
)
# Not needed to compile: the Japanese font, Qt's translations, more picture formats and the
# Wayland platform.
runPackages=(
    qt6-translations-l10n qt6-image-formats-plugins
    fonts-ipafont-gothic qt6-wayland
)
# The package's build runs the unit tests unless DEB_BUILD_OPTIONS has nocheck, so it needs
# their packages too; autopkgtest runs the package's own test of the installed clock.
packagingPackages=(
    dpkg-dev debhelper lintian man-db file autopkgtest
    libjpeg-dev locales-all fonts-dejavu-core fonts-ipafont-gothic qt6-translations-l10n qt6-image-formats-plugins
)
testPackages=(
    xvfb xauth xdotool openbox icewm wmctrl x11-utils x11-xserver-utils locales-all weston sway grim
    desktop-file-utils appstream
    imagemagick tesseract-ocr tesseract-ocr-eng fonts-dejavu-core
    clang libclang-rt-14-dev clang-format-14 ccache lld
    dbus dbus-bin at-spi2-core python3-pyatspi
    libjpeg62-turbo-dev colord-data icc-profiles-free libheif-examples
    faketime stress-ng
    "${packagingPackages[@]}"
)

wanted=()
for purpose in "$@"; do
    case $purpose in
        build) wanted+=("${buildPackages[@]}" "${runPackages[@]}") ;;
        test) wanted+=("${testPackages[@]}") ;;
        package) wanted+=("${buildPackages[@]}" "${packagingPackages[@]}") ;;
        *) echo "install-deps.sh: unknown purpose '$purpose' (use build, test or package)" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ $status == installed ]] || missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

echo "Missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ((EUID == 0)); then
    apt-get update
    apt-get install -y "${missing[@]}"
    exit 0
fi
if command -v sudo >/dev/null && sudo apt-get update && sudo apt-get install -y "${missing[@]}"; then
    exit 0
fi

echo "install-deps.sh: cannot install them as $(id -un). As root (or with sudo), run:" >&2
echo "    apt-get install ${missing[*]}" >&2
needed=()
for package in "${missing[@]}"; do
    [[ " ${runPackages[*]} " == *" $package "* ]] || needed+=("$package")
done
if ((${#needed[@]} > 0)); then
    echo "install-deps.sh: cannot go on without ${needed[*]}." >&2
    exit 1
fi
echo "install-deps.sh: the missing packages are needed only when the clock runs; going on without them." >&2
