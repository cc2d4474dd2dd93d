#!/bin/bash
# Builds the Debian package with tools/package.sh and checks it as a user meets it: one version
# throughout, the licence quoted word for word, Debian's build flags with the symbols in the
# dbgsym package, its control fields and files, lintian, the manual page against --help, and an
# install, upgrade and removal by an unprivileged user with dpkg, in a throw-away root with a
# database of its own. In between that user copies the desktop entry to autostart and starts the
# installed clock, whose settings land in ~/.config/sorvane/ and come back after the upgrade.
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
arch=$(dpkg --print-architecture)
deb=$packageDir/sorvane_${version}_$arch.deb
dbgsym=$packageDir/sorvane-dbgsym_${version}_$arch.deb

# ---- What the sources say, before the long build.
# The checks below say FAIL themselves.
output=$(bash "$sourceDir/tests/package/check_version.sh" "$sourceDir" 2>&1) || fail "${output#FAIL: }"
output=$(bash "$sourceDir/tests/package/check_copyright.sh" "$sourceDir/debian/copyright" "$sourceDir/LICENSE" 2>&1) \
    || fail "${output#FAIL: }"

# ---- The one command that builds the package.
# Without its unit tests: the suite that runs this test runs them itself, so the package is built
# once in all.
log "building the package into $packageDir"
DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" bash "$sourceDir/tools/package.sh" "$packageDir" \
    >"$ARTIFACTS/package.log" 2>&1 \
    || fail "tools/package.sh failed; the end of its log: $(tail -n 30 "$ARTIFACTS/package.log")"
[ -f "$deb" ] || fail "expected $(basename "$deb") (the version of CMakeLists.txt), found: $(ls "$packageDir")"
[ -f "$dbgsym" ] || fail "expected the debug symbols in $(basename "$dbgsym"), found: $(ls "$packageDir")"

# ---- Control fields.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = sorvane ] || fail "the package is called '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "the package's version is '$(field Version)', CMakeLists.txt says $version"
case $(field Section) in x11 | utils) ;; *) fail "the package's section is '$(field Section)', not x11 or utils" ;; esac
[[ "$(field Maintainer)" == *"<"*"@"*">" ]] || fail "the package has no maintainer with an address: '$(field Maintainer)'"
# The names alone, without versions or alternatives.
names() { field "$1" | tr ',|' '\n\n' | sed 's/(.*//; s/[[:space:]]//g' | grep -v '^$'; }
for wanted in Depends:libqt6core6 Depends:libqt6gui6 Depends:libqt6widgets6 Recommends:qt6-wayland \
    Recommends:fonts-ipafont-gothic Recommends:qt6-translations-l10n Recommends:qt6-image-formats-plugins; do
    names "${wanted%%:*}" | grep -qx "${wanted#*:}" \
        || fail "expected ${wanted#*:} in ${wanted%%:*}, which reads: $(field "${wanted%%:*}")"
done
# A misspelt name would only show when a user installs the package.
for name in $(names Depends) $(names Recommends); do
    apt-cache show --no-all-versions "$name" >/dev/null 2>&1 || fail "the package relation $name names no Debian package"
done

# ---- lintian: errors and warnings fail; an accepted one needs an override with its reason.
lintian --fail-on error,warning --info "$deb" "$dbgsym" >"$ARTIFACTS/lintian.log" 2>&1 \
    || fail "lintian finds faults in the packages: $(grep -E '^[EW]: ' "$ARTIFACTS/lintian.log")"

# ---- The user: root runs the clock and dpkg as nobody, anyone else as themselves; either way
# with a home of its own.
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
mkdir -p "$userHome" "$userRuntime" "$root"
chmod 700 "$userRuntime"
chown "$userId:$groupId" "$userHome" "$userRuntime" "$root"

# dpkg as the user, on the throw-away root and its own database. The machine's list of installed
# packages, less any sorvane, stands in for the root's, so that dependencies are checked as a
# real install checks them.
admin=$root/var/lib/dpkg
"${asUser[@]}" mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
awk -v RS= -v ORS='\n\n' '!/^Package: sorvane\n/' /var/lib/dpkg/status | "${asUser[@]}" tee "$admin/status" >/dev/null
"${asUser[@]}" touch "$admin/available"
# Their file lists too, so that a file another package owns is a conflict, as it is on the machine.
"${asUser[@]}" cp /var/lib/dpkg/info/*.list "$admin/info/"
userDpkg() {
    (cd / && "${asUser[@]}" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin dpkg --root="$root" --admindir="$admin" \
        --force-not-root --force-script-chrootless --log=/dev/null "$@") >>"$ARTIFACTS/dpkg.log" 2>&1
}
installed() { dpkg-query --admindir="$admin" -W -f='${db:Status-Status} ${Version}' sorvane 2>/dev/null; }
# The clock must not write beside the installed program, as in /usr/bin; dpkg must.
programFolder() { chmod "$1" "$root/usr/bin"; }

# The user may not read the build folder.
cp "$deb" "$WORK/"
chmod 644 "$WORK/$(basename "$deb")"
log "installing $(basename "$deb") as uid $userId"
userDpkg --install "$WORK/$(basename "$deb")" || fail "dpkg could not install $(basename "$deb"): $(tail -n 20 "$ARTIFACTS/dpkg.log")"
[ "$(installed)" = "installed $version" ] || fail "after the install dpkg reports sorvane as '$(installed)'"
programFolder 555
trap 'status=$?; chmod u+w "$root/usr/bin" 2>/dev/null; (exit $status); cleanup' EXIT

# ---- Files, as installed.
for path in usr/bin/sorvane usr/share/applications/$appId.desktop usr/share/metainfo/$appId.metainfo.xml \
    usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/$appId.png \
    usr/share/icons/hicolor/scalable/apps/$appId.svg usr/share/man/man1/sorvane.1.gz \
    usr/share/doc/sorvane/copyright usr/share/doc/sorvane/changelog.gz; do
    [ -f "$root/$path" ] || fail "the package does not install /$path"
done
compgen -G "$root/usr/share/doc/sorvane/README*" >/dev/null \
    || fail "the package has no README in /usr/share/doc/sorvane/: $(ls "$root/usr/share/doc/sorvane")"
# The users' README: what the clock is, how to use it and where its settings live, not how to
# build and test it.
readme=$(cat "$root"/usr/share/doc/sorvane/README*)
for phrase in "Double-click the time" ".config/sorvane/sorvane.dat"; do
    grep -qF -- "$phrase" <<<"$readme" || fail "the installed README does not say \"$phrase\""
done
grep -qF "tools/" <<<"$readme" && fail "the installed README is the developers' one: it names tools/"
output=$(bash "$sourceDir/tests/package/check_copyright.sh" "$root/usr/share/doc/sorvane/copyright" "$sourceDir/LICENSE" 2>&1) \
    || fail "the installed copyright file: ${output#FAIL: }"
file "$SORVANE_BINARY" | grep -q ', stripped' || fail "the installed binary is not stripped: $(file "$SORVANE_BINARY")"
if readelf -S "$SORVANE_BINARY" | grep -q '\.debug_info'; then
    fail "the installed binary carries a .debug_info section"
fi

# ---- The symbols of this very binary are in the dbgsym package, compiled as Debian compiles:
# -O2 -g, which each compilation unit records.
buildId=$(readelf -n "$SORVANE_BINARY" | sed -n 's/^ *Build ID: //p')
[ -n "$buildId" ] || fail "the installed binary has no build id"
dpkg -x "$dbgsym" "$WORK/dbgsym" || fail "dpkg -x could not unpack $dbgsym"
debugFile=$WORK/dbgsym/usr/lib/debug/.build-id/${buildId:0:2}/${buildId:2}.debug
[ -f "$debugFile" ] || fail "$(basename "$dbgsym") has no symbols for build id $buildId: $(cd "$WORK/dbgsym" && find . -type f)"
readelf --debug-dump=info "$debugFile" 2>/dev/null | sed -n 's/.*DW_AT_producer *: *\(([^)]*): \)\{0,1\}//p' \
    | sort -u >"$ARTIFACTS/producers.txt"
[ -s "$ARTIFACTS/producers.txt" ] || fail "the symbols name no compiler flags"
grep -v -e ' -O2\b' "$ARTIFACTS/producers.txt" | grep -q . \
    && fail "code compiled without -O2: $(grep -v -e ' -O2\b' "$ARTIFACTS/producers.txt" | head -n 3)"
grep -q -e ' -O3\b' -e ' -Os\b' "$ARTIFACTS/producers.txt" \
    && fail "code compiled with other than Debian's -O2: $(grep -e ' -O3\b' -e ' -Os\b' "$ARTIFACTS/producers.txt" | head -n 3)"
grep -v -e ' -g\b' "$ARTIFACTS/producers.txt" | grep -q . && fail "code compiled without -g"

# ---- One version throughout: the program, its manual page and its metainfo.
[ "$(env -i "$SORVANE_BINARY" --version)" = "sorvane $version" ] \
    || fail "the installed sorvane --version says '$(env -i "$SORVANE_BINARY" --version)', not sorvane $version"
zcat "$root/usr/share/man/man1/sorvane.1.gz" | head -n 1 | grep -qF "\"sorvane $version\"" \
    || fail "the manual page's title is not of sorvane $version: $(zcat "$root/usr/share/man/man1/sorvane.1.gz" | head -n 1)"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$appId.metainfo.xml" \
    || fail "the metainfo's release is not $version: $(grep -m 1 '<release ' "$root/usr/share/metainfo/$appId.metainfo.xml")"

# ---- The manual page renders without warnings and is found by name.
manPage=$root/usr/share/man/man1/sorvane.1.gz
LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$manPage" \
    >"$ARTIFACTS/man.txt" 2>"$ARTIFACTS/man-warnings.txt" || fail "man could not render $manPage"
[ ! -s "$ARTIFACTS/man-warnings.txt" ] || fail "the manual page renders with warnings: $(cat "$ARTIFACTS/man-warnings.txt")"
for phrase in "sorvane - desktop clock" "Double-click the time" "Double-click the date" \
    "Double-click the photograph"; do
    grep -qF -- "$phrase" "$ARTIFACTS/man.txt" || fail "the manual page does not say \"$phrase\""
done
output=$(bash "$sourceDir/tests/package/check_manpage.sh" "$SORVANE_BINARY" "$manPage" 2>&1) \
    || fail "the installed manual page and --help: ${output#FAIL: }"
[ "$(MANPATH=$root/usr/share/man man -w sorvane 2>&1)" = "$manPage" ] \
    || fail "man does not find the installed page by name: $(MANPATH=$root/usr/share/man man -w sorvane 2>&1)"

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

# ---- An upgrade, as the user, to the same package under a later version.
next=$version+upgrade
dpkg-deb -R "$deb" "$WORK/next" || fail "dpkg-deb could not take $(basename "$deb") apart"
sed -i "s/^Version: .*/Version: $next/" "$WORK/next/DEBIAN/control"
dpkg-deb --root-owner-group -b "$WORK/next" "$WORK/sorvane_next.deb" >/dev/null || fail "dpkg-deb could not build the upgrade"
chmod 644 "$WORK/sorvane_next.deb"
log "upgrading to $next"
programFolder 755
userDpkg --install "$WORK/sorvane_next.deb" || fail "dpkg could not upgrade to $next: $(tail -n 20 "$ARTIFACTS/dpkg.log")"
programFolder 555
[ "$(installed)" = "installed $next" ] || fail "after the upgrade dpkg reports sorvane as '$(installed)'"
[ -x "$SORVANE_BINARY" ] || fail "the upgrade left no /usr/bin/sorvane"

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

# ---- Removal, as the user: nothing of the package stays, the user's settings do, and the
# autostart copy finds no program to try, so a session skips it.
autostart=$userHome/.config/autostart/$appId.desktop
grep -qx 'TryExec=sorvane' "$autostart" || fail "the autostart copy has no TryExec=sorvane"
PATH=$root/usr/bin command -v sorvane >/dev/null || fail "TryExec=sorvane finds no program while it is installed"
log "removing the package"
programFolder 755
userDpkg --purge sorvane || fail "dpkg could not remove sorvane: $(tail -n 20 "$ARTIFACTS/dpkg.log")"
case $(installed) in "" | not-installed*) ;; *) fail "after the removal dpkg reports sorvane as '$(installed)'" ;; esac
left=$(find "$root" -path "$admin" -prune -o ! -type d -print)
[ -z "$left" ] || fail "the removal left files behind: $left"
[ "$(hex_of "$settings")" = "$saved" ] || fail "the removal changed the user's settings"
PATH=$root/usr/bin command -v sorvane >/dev/null && fail "TryExec=sorvane still finds a program after the removal"
# ---- The package's own test (debian/tests) of the clock installed on this machine, through
# autopkgtest's null runner. That installs the package system-wide, so it runs as root only, and
# only where no sorvane is installed otherwise; the package is removed again after.
if [ "$(id -u)" -ne 0 ]; then
    log "autopkgtest not run: its null runner installs the package on this machine, which only root may"
elif [ "$(dpkg-query -W -f='${db:Status-Status}' sorvane 2>/dev/null)" = installed ]; then
    log "autopkgtest not run: sorvane is installed on this machine, and its runner would replace it"
else
    command -v autopkgtest >/dev/null || fail "autopkgtest is missing (tools/install-deps.sh test installs it)"
    log "autopkgtest of $(basename "$deb") on this machine"
    testStatus=0
    autopkgtest --output-dir "$WORK/autopkgtest" "$deb" "$sourceDir/" -- null >"$ARTIFACTS/autopkgtest.log" 2>&1 \
        || testStatus=$?
    dpkg --purge sorvane >>"$ARTIFACTS/autopkgtest.log" 2>&1 || fail "dpkg could not remove the package autopkgtest installed"
    [ "$testStatus" -eq 0 ] || fail "autopkgtest ended with status $testStatus: $(tail -n 30 "$ARTIFACTS/autopkgtest.log")"
fi
log "passed"
