#!/usr/bin/env bash
# Checks that the version has one source: project() in CMakeLists.txt, with its day beside it.
# The newest entry of debian/changelog must agree with both; given a build, so must the manual
# page and the metainfo made from them, and the program's --version.
# Usage: check_version.sh SOURCE_DIR [BUILD_DIR SORVANE_BINARY]
set -euo pipefail

sourceDir=$1
buildDir=${2:-}
binary=${3:-}
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

version=$(sed -n 's/^project(sorvane VERSION \([0-9.]*\) .*/\1/p' "$sourceDir/CMakeLists.txt")
day=$(sed -n 's/^set(SORVANE_RELEASE_DATE \([0-9-]*\))$/\1/p' "$sourceDir/CMakeLists.txt")
[[ -n $version && -n $day ]] \
    || { echo "FAIL: CMakeLists.txt gives no project(sorvane VERSION ...) and set(SORVANE_RELEASE_DATE ...)" >&2; exit 1; }

# "sorvane (1.0.0) unstable; urgency=medium" and " -- Name <address>  Sun, 13 Dec 2026 12:00:00 +0000"
changelog=$sourceDir/debian/changelog
changelogVersion=$(sed -n '1s/^sorvane (\([^)]*\)) .*/\1/p' "$changelog")
changelogDate=$(sed -n '/^ -- .*>  /{s/^ -- .*>  //p;q}' "$changelog")
changelogDay=$(date -d "$(awk '{ print $2, $3, $4 }' <<<"$changelogDate")" +%F 2>/dev/null || true)
[[ $changelogVersion == "$version" ]] \
    || fail "debian/changelog's newest entry is '$changelogVersion', project() says $version; the two must name the same version"
[[ $changelogDay == "$day" ]] \
    || fail "debian/changelog's newest entry is dated '$changelogDate', CMakeLists.txt's SORVANE_RELEASE_DATE is $day"

if [[ -n $buildDir ]]; then
    manPage=$buildDir/data/sorvane.1
    title=$(sed -n '1p' "$manPage")
    [[ $title == ".TH SORVANE 1 $day \"sorvane $version\" \"User Commands\"" ]] \
        || fail "the manual page's title line is '$title', not of sorvane $version of $day"
    metainfo=$buildDir/data/io.github.sorvane.Sorvane.metainfo.xml
    release=$(grep -m 1 -o '<release [^>]*>' "$metainfo")
    [[ $release == "<release version=\"$version\" date=\"$day\">" ]] \
        || fail "the metainfo's newest release is '$release', not $version of $day"
    said=$(env -i PATH=/usr/bin:/bin "$binary" --version) || fail "sorvane --version ended with status $?"
    [[ $said == "sorvane $version" ]] || fail "sorvane --version says '$said', not 'sorvane $version'"
fi

((failures == 0)) || exit 1
echo "version $version of $day throughout"
