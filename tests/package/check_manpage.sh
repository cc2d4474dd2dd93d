#!/usr/bin/env bash
# Checks the program's --help and --version on a machine without a display, and the manual page
# against them: rendered without warnings, with the sections a user looks for, every option the
# help lists and no other of the program's own.
# Usage: check_manpage.sh SORVANE_BINARY MANUAL_PAGE
set -uo pipefail

binary=$1
manPage=$2
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# No display, no compositor, and the X11 platform asked for: Qt would abort had the program
# opened its platform before answering.
noDisplay=(env -i PATH=/usr/bin:/bin HOME="$work" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb)
for option in --help -h --version -v; do
    "${noDisplay[@]}" "$binary" "$option" >"$work/out" 2>"$work/err"
    status=$?
    [[ $status -eq 0 ]] || fail "sorvane $option without a display ended with status $status: $(cat "$work/err")"
    [[ -s $work/out ]] || fail "sorvane $option printed nothing"
    [[ ! -s $work/err ]] || fail "sorvane $option wrote to standard error: $(cat "$work/err")"
done
"${noDisplay[@]}" "$binary" --help >"$work/help" 2>/dev/null
echo "sorvane --help:"
cat "$work/help"

LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$manPage" >"$work/man.utf8" 2>"$work/warnings" \
    || fail "man could not render $manPage"
[[ ! -s $work/warnings ]] || fail "the manual page renders with warnings: $(cat "$work/warnings")"
# groff may draw a hyphen or a minus for a dash; the help has the plain one.
sed 's/\xe2\x80\x90/-/g; s/\xe2\x88\x92/-/g' "$work/man.utf8" >"$work/man"

# The text of a section: the lines after its heading up to the next heading.
section() { awk -v name="$1" '/^[A-Z]/ { inside = ($0 == name); next } inside' "$work/man"; }
for name in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" "SEE ALSO"; do
    [[ -n $(section "$name" | tr -d '[:space:]') ]] || fail "the manual page has no section $name"
done

# The program's own options: "  -h, --help  Shows ..." in the help, "  -h, --help" on a line of
# its own in the manual page, above the paragraph on Qt's options.
helpOptions=$(sed -n '/^Options:$/,/^$/p' "$work/help" | sed -n 's/^  \(-[^ ].*[^ ]\)  .*/\1/p' | sed 's/  *$//')
manOptions=$(section OPTIONS | sed '/Qt.s standard options/q' | sed -n 's/^ \{7\}\(-[^ ]*\(, -[^ ]*\)*\)$/\1/p')
[[ -n $helpOptions ]] || fail "the help lists no options"
if [[ $helpOptions != "$manOptions" ]]; then
    fail "the manual page's options differ from the help's (< help, > manual page): $(diff <(echo "$helpOptions") <(echo "$manOptions") | tr '\n' ' ')"
fi
# Qt's options that the help names, such as "-platform NAME".
qtOptions=$(sed -n '/Qt.s standard options/,$p' "$work/help" | grep -o -- '-[a-z]\+ [A-Z]\+' | cut -d ' ' -f 1)
[[ -n $qtOptions ]] || fail "the help names none of Qt's standard options"
for option in $qtOptions; do
    section OPTIONS | grep -q -- "^ \{7\}$option " || fail "the help names Qt's $option; the manual page's OPTIONS do not"
done

for phrase in "~/.config/sorvane/sorvane.dat" "~/.local/bin/sorvane.dat" "eight lines" "decimal separator" "14,25"; do
    section FILES | grep -qF -- "$phrase" || fail "the manual page's FILES do not say \"$phrase\""
done
for variable in LANG LANGUAGE LC_ALL LC_MESSAGES LC_TIME LC_NUMERIC TZ QT_QPA_PLATFORM XDG_CONFIG_HOME; do
    section ENVIRONMENT | grep -qw -- "$variable" || fail "the manual page's ENVIRONMENT does not name $variable"
done
for status in 0 1; do
    section "EXIT STATUS" | grep -q "^ \{7\}$status  " || fail "the manual page's EXIT STATUS does not give status $status"
done
section OPTIONS | grep -qi "no options" && fail "the manual page still says the program takes no options"

if ((failures > 0)); then
    cp "$work/man" "${TMPDIR:-/tmp}/sorvane-man.txt"
    echo "$failures problem(s); the rendered page is in ${TMPDIR:-/tmp}/sorvane-man.txt" >&2
    exit 1
fi
echo "--help and --version answer without a display; the manual page agrees with the help"
