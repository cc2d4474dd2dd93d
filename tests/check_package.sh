#!/bin/bash
# Builds the Debian package with tools/package.sh and checks it as a user meets it: its control
# fields and files, lintian, the manual page, the autostart copy of the desktop entry, and the
# installed clock started by an unprivileged user, whose settings land in ~/.config/sorvane/
# and come back after a restart.
# Usage: check_package.sh SOURCE_DIR PACKAGE_FOLDER ARTIFACT_FOLDER

sourceDir=$(realpath "$1")
packageDir=$(realpath -m "$2")
# The clock under test is the one the package installs into a throw-away root in lib.sh's
# work folder, so its path is set once that folder exists.
. "$sourceDir/tests/e2e/lib.sh" "installed from the package" "$3"

appId=io.github.sorvane.Sorvane
root=$WORK/root
SORVANE_BINARY=$root/usr/bin/sorvane

for tool in dpkg-buildpackage lintian man desktop-file-validate readelf file setpriv; do
    command -v "$tool" >/dev/null || fail "$tool is missing (tools/install-deps.sh test installs it)"
done

version=$(sed -n 's/^project(sorvane VERSION \([0-9.]*\).*/\1/p' "$sourceDir/CMakeLists.txt")
[ -n "$version" ] || fail "found no project VERSION in CMakeLists.txt"
deb=$packageDir/sorvane_${version}_$(dpkg --print-architecture).deb

# ---- The one command that builds the package.
log "building the package into $packageDir"
bash "$sourceDir/tools/package.sh" "$packageDir" >"$ARTIFACTS/package.log" 2>&1 \
    || fail "tools/package.sh failed; the end of its log: $(tail -n 30 "$ARTIFACTS/package.log")"
[ -f "$deb" ] || fail "expected $(basename "$deb") (the version of CMakeLists.txt), found: $(ls "$packageDir")"
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$packageDir"/sorvane/obj-*/CMakeCache.txt \
    || fail "the package's build is not a Release build: $(grep '^CMAKE_BUILD_TYPE' "$packageDir"/sorvane/obj-*/CMakeCache.txt)"

# ---- Control fields.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = sorvane ] || fail "the package is called '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "the package's version is '$(field Version)', CMakeLists.txt says $version"
case $(field Section) in x11 | utils) ;; *) fail "the package's section is '$(field Section)', not x11 or utils" ;; esac
[[ "$(field Maintainer)" == *"<"*"@"*">" ]] || fail "the package has no maintainer with an address: '$(field Maintainer)'"
# The names alone, without versions or alternatives.
names() { field "$1" | tr ',|' '\n\n' | sed 's/(.*//; s/[[:space:]]//g' | grep -v '^$'; }
for wanted in Depends:libqt6core6 Depends:libqt6gui6 Depends:libqt6widgets6 Depends:qt6-wayland \
    Recommends:fonts-ipafont-gothic Recommends:qt6-translations-l10n Recommends:qt6-image-formats-plugins; do
    names "${wanted%%:*}" | grep -qx "${wanted#*:}" \
        || fail "expected ${wanted#*:} in ${wanted%%:*}, which reads: $(field "${wanted%%:*}")"
done
# A misspelt name would only show when a user installs the package.
for name in $(names Depends) $(names Recommends); do
    apt-cache show --no-all-versions "$name" >/dev/null 2>&1 || fail "the package relation $name names no Debian package"
done

# ---- Files, in a throw-away root.
mkdir -p "$root"
dpkg -x "$deb" "$root" || fail "dpkg -x could not unpack $deb"
for path in usr/bin/sorvane usr/share/applications/$appId.desktop usr/share/metainfo/$appId.metainfo.xml \
    usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/$appId.png \
    usr/share/icons/hicolor/scalable/apps/$appId.svg usr/share/man/man1/sorvane.1.gz \
    usr/share/doc/sorvane/copyright usr/share/doc/sorvane/changelog.gz; do
    [ -f "$root/$path" ] || fail "the package does not install /$path"
done
grep -q '^License: Expat$' "$root/usr/share/doc/sorvane/copyright" || fail "the copyright file names no Expat licence"
file "$SORVANE_BINARY" | grep -q ', stripped' || fail "the installed binary is not stripped: $(file "$SORVANE_BINARY")"
if readelf -S "$SORVANE_BINARY" | grep -q '\.debug_info'; then
    fail "the installed binary carries a .debug_info section"
fi

# ---- lintian: errors and warnings fail; an accepted one needs an override with its reason.
lintian --fail-on error,warning --info "$deb" >"$ARTIFACTS/lintian.log" 2>&1 \
    || fail "lintian finds faults in the package: $(grep -E '^[EW]: ' "$ARTIFACTS/lintian.log")"

# ---- The manual page renders without warnings and is found by name.
manPage=$root/usr/share/man/man1/sorvane.1.gz
LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$manPage" \
    >"$ARTIFACTS/man.txt" 2>"$ARTIFACTS/man-warnings.txt" || fail "man could not render $manPage"
[ ! -s "$ARTIFACTS/man-warnings.txt" ] || fail "the manual page renders with warnings: $(cat "$ARTIFACTS/man-warnings.txt")"
for phrase in "sorvane - desktop clock" "takes no options" "Double-click the time" "Double-click the date" \
    "Double-click the photograph" "~/.config/sorvane/sorvane.dat" "eight lines"; do
    grep -qF -- "$phrase" "$ARTIFACTS/man.txt" || fail "the manual page does not say \"$phrase\""
done
[ "$(MANPATH=$root/usr/share/man man -w sorvane 2>&1)" = "$manPage" ] \
    || fail "man does not find the installed page by name: $(MANPATH=$root/usr/share/man man -w sorvane 2>&1)"

# ---- The user: root runs the clock as nobody, anyone else as themselves; either way with a
# home of its own, and the program's folder unwritable as it is when installed.
if [ "$(id -u)" -eq 0 ]; then
    userId=$(id -u nobody) || fail "there is no user nobody to run the clock as"
    groupId=$(id -g nobody)
    asUser=(setpriv --reuid="$userId" --regid="$groupId" --clear-groups)
else
    userId=$(id -u)
    groupId=$(id -g)
    asUser=()
fi
userHome=$WORK/user-home
userRuntime=$WORK/user-runtime
chmod 711 "$WORK"
chmod 755 "$root"
chmod 555 "$root/usr/bin"
trap 'status=$?; chmod u+w "$root/usr/bin"; (exit $status); cleanup' EXIT
mkdir -p "$userHome" "$userRuntime"
chmod 700 "$userRuntime"
chown "$userId:$groupId" "$userHome" "$userRuntime"

# The one step the README gives for starting at login.
"${asUser[@]}" mkdir -p "$userHome/.config/autostart"
"${asUser[@]}" cp "$root/usr/share/applications/$appId.desktop" "$userHome/.config/autostart/" \
    || fail "the user cannot copy the desktop entry into ~/.config/autostart/"
output=$(desktop-file-validate "$userHome/.config/autostart/$appId.desktop" 2>&1)
[ $? -eq 0 ] && [ -z "$output" ] || fail "desktop-file-validate rejects the autostart copy: $output"

start_display
settings=$userHome/.config/sorvane/sorvane.dat

# Starts the installed clock as the user, in a clean environment with the given locale settings.
start_installed_clock() {
    CLOCK_WINDOW=
    (cd / && exec "${asUser[@]}" env -i PATH=/usr/bin:/bin HOME="$userHome" \
        XDG_RUNTIME_DIR="$userRuntime" DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb "$@" "$SORVANE_BINARY") \
        >>"$ARTIFACTS/sorvane.log" 2>&1 &
    CLOCK_PID=$!
    wait_until "$WAIT_SECONDS" clock_window_shown \
        || fail "expected the installed clock's window within ${WAIT_SECONDS}s (see $ARTIFACTS/sorvane.log)"
}

log "first start as uid $userId, in Japanese, Tokyo time"
start_installed_clock LANG=ja_JP.UTF-8 TZ=Asia/Tokyo
kill -s TERM "$CLOCK_PID"
expect_exit 0 "SIGTERM"
expect_first_close_file "$settings" "the first close"
[ "$(stat -c %u "$settings")" = "$userId" ] || fail "the settings file belongs to uid $(stat -c %u "$settings"), not the user"
[ ! -e "$root/usr/bin/sorvane.dat" ] || fail "the clock wrote sorvane.dat beside the installed program"

# An orange that no default gives: 0x003399FF is red 255, green 153, blue 51. The size is
# written with the decimal comma of the German locale the clock runs in this time.
log "restart with orange captions, in German, Newfoundland time"
write_settings "$settings" 14,25 True False False False 3381759 ""
chown "$userId:$groupId" "$settings"
saved=$(hex_of "$settings")
start_installed_clock LANG=C.UTF-8 LC_ALL=de_DE.UTF-8 TZ=America/St_Johns
orange_time() {
    shot=$(screenshot orange) || return 1
    orange=$(count_near "$shot" 184 8 137 33 "255 153 51" 40)
    [ "$orange" -ge 30 ]
}
wait_until "$WAIT_SECONDS" orange_time \
    || fail "expected the saved orange in the time caption; orange pixels: $orange (in $shot)"
kill -s TERM "$CLOCK_PID"
expect_exit 0 "SIGTERM"
[ "$(hex_of "$settings")" = "$saved" ] \
    || fail "the settings changed over a restart; written $saved, now $(hex_of "$settings")"
log "passed"
