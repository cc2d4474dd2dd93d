#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks that what a desktop needs landed, agrees
# with itself and passes the desktop's own validators.
# Usage: check_install.sh BUILD_DIR APP_ID BINDIR DATADIR MANDIR
set -euo pipefail

buildDir=$1
appId=$2
bindir=$3
datadir=$4
mandir=$5
sourceDir=$(realpath "$(dirname "$0")/../..")
# The languages of the program's catalogues, as the desktop names them: de, pt_BR, zh_TW. The
# American catalogue only respells the program's English, which the entries' own words are.
languages=()
for catalogue in "$sourceDir"/translations/sorvane_*.ts; do
    name=${catalogue##*/sorvane_}
    [[ $name == en_* ]] || languages+=("${name%.ts}")
done

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The value of KEY in the desktop file's main group.
desktopValue() {
    sed -n "s/^$2=//p" "$1" | head -n 1
}

# The width and height a PNG file declares in its header.
pngSize() {
    local width height
    width=$(od -An -tu1 -j16 -N4 "$1" | awk '{ print ($1 * 16777216) + ($2 * 65536) + ($3 * 256) + $4 }')
    height=$(od -An -tu1 -j20 -N4 "$1" | awk '{ print ($1 * 16777216) + ($2 * 65536) + ($3 * 256) + $4 }')
    echo "${width}x${height}"
}

for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done

if ! installLog=$(cmake --install "$buildDir" --prefix "$prefix" 2>&1); then
    echo "$installLog" >&2
    echo "FAIL: cmake --install $buildDir did not succeed" >&2
    exit 1
fi

binary=$prefix/$bindir/sorvane
desktopFile=$prefix/$datadir/applications/$appId.desktop
metainfoFile=$prefix/$datadir/metainfo/$appId.metainfo.xml

[[ -x $binary ]] || fail "the program is not installed as an executable at $bindir/sorvane"

if [[ -f $desktopFile ]]; then
    if ! output=$(desktop-file-validate "$desktopFile" 2>&1) || [[ -n $output ]]; then
        fail "desktop-file-validate rejects $appId.desktop: $output"
    fi
    exec=$(desktopValue "$desktopFile" Exec)
    [[ ${exec%% *} == "$(basename "$binary")" ]] || fail "$appId.desktop runs '$exec', not the installed sorvane"
    # Without TryExec an autostart copy of the entry outlives the program.
    [[ $(desktopValue "$desktopFile" TryExec) == "$(basename "$binary")" ]] \
        || fail "$appId.desktop does not try for the program first: TryExec='$(desktopValue "$desktopFile" TryExec)'"
    icon=$(desktopValue "$desktopFile" Icon)
    [[ $icon == "$appId" ]] || fail "$appId.desktop names the icon '$icon', but the icons are installed as $appId"
    [[ -n $(desktopValue "$desktopFile" StartupWMClass) ]] || fail "$appId.desktop has no StartupWMClass"
    # The program's name is its name in every language; what it is and does is said in each
    # language the program speaks.
    ! grep -q '^Name\[' "$desktopFile" || fail "$appId.desktop translates the program's name: $(grep '^Name\[' "$desktopFile")"
    for language in "${languages[@]}"; do
        for key in GenericName Comment Keywords; do
            [[ -n $(desktopValue "$desktopFile" "$key\[$language\]") ]] \
                || fail "$appId.desktop has no ${key}[$language], though the program speaks $language"
        done
    done
else
    fail "the desktop file is missing: $datadir/applications/$appId.desktop"
fi

if [[ -f $metainfoFile ]]; then
    # Two notes are known and kept: the id's capital letters are the desktop file's name, and
    # Debian 12's validator does not know <developer> yet (<developer_name> stands beside it).
    if ! output=$(appstreamcli validate --pedantic --no-net "$metainfoFile" 2>&1); then
        fail "appstreamcli rejects $appId.metainfo.xml: $output"
    elif notes=$(grep -E '^[EWIP]: ' <<<"$output" \
        | grep -v -F -e ": cid-contains-uppercase-letter $appId" -e ': unknown-tag developer'); then
        fail "appstreamcli has new remarks on $appId.metainfo.xml: $notes"
    fi
    for language in "${languages[@]}"; do
        for element in summary p caption; do
            grep -q "<$element xml:lang=\"$language\">" "$metainfoFile" \
                || fail "$appId.metainfo.xml has no $element in $language, though the program speaks it"
        done
    done
    grep -q "<launchable type=\"desktop-id\">$appId.desktop</launchable>" "$metainfoFile" \
        || fail "$appId.metainfo.xml does not launch $appId.desktop"
    # Software centres fetch the screenshot from the repository; it must be there, at the size declared.
    image=$(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">\(.*\)</image>.*|\1x\2 \3|p' "$metainfoFile")
    shotFile=$sourceDir/${image#* https://github.com/sorvane/sorvane/raw/main/}
    if [[ $image != *" https://github.com/sorvane/sorvane/raw/main/"* ]]; then
        fail "$appId.metainfo.xml has no screenshot from the repository: '$image'"
    elif [[ ! -f $shotFile ]]; then
        fail "$appId.metainfo.xml shows a screenshot that is not in the repository: ${image#* }"
    elif [[ $(pngSize "$shotFile") != "${image%% *}" ]]; then
        fail "$appId.metainfo.xml gives the screenshot as ${image%% *}, the file is $(pngSize "$shotFile")"
    fi
else
    fail "the metainfo file is missing: $datadir/metainfo/$appId.metainfo.xml"
fi

for size in 16 32 48 64 128 256; do
    iconFile=$prefix/$datadir/icons/hicolor/${size}x${size}/apps/$appId.png
    if [[ ! -f $iconFile ]]; then
        fail "the ${size} px icon is missing: $datadir/icons/hicolor/${size}x${size}/apps/$appId.png"
    elif [[ $(pngSize "$iconFile") != "${size}x${size}" ]]; then
        fail "the ${size} px icon is $(pngSize "$iconFile") pixels"
    fi
done

svgIcon=$prefix/$datadir/icons/hicolor/scalable/apps/$appId.svg
if [[ ! -f $svgIcon ]]; then
    fail "the scalable icon is missing: $datadir/icons/hicolor/scalable/apps/$appId.svg"
elif ! grep -q '<svg' "$svgIcon"; then
    fail "the scalable icon $appId.svg is no SVG drawing"
fi

[[ -f $prefix/$mandir/man1/sorvane.1 ]] || fail "the manual page is missing: $mandir/man1/sorvane.1"

if ((failures > 0)); then
    echo "$failures problem(s) with the installed files" >&2
    exit 1
fi
echo "installed files are complete and valid"
