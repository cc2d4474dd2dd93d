#!/usr/bin/env bash
# Runs lupdate on a copy of a catalogue and fails when that changes it: the sources gained,
# changed or dropped a text that the catalogue does not follow yet.
# Usage: check_translations.sh LUPDATE SOURCE_DIR CATALOGUE [LUPDATE_OPTION...] -- SOURCE...
set -euo pipefail

lupdate=$1
cd "$2"
catalogue=$3
shift 3
options=()
while (($# > 0)) && [[ $1 != -- ]]; do
    options+=("$1")
    shift
done
shift

[[ -x $lupdate ]] || { echo "FAIL: lupdate is not installed at $lupdate (qt6-l10n-tools)" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
copy=$scratch/$(basename "$catalogue")
cp "$catalogue" "$copy"
"$lupdate" -silent "${options[@]}" "$@" -ts "$copy"
if ! diff -u "$catalogue" "$copy"; then
    echo "FAIL: $catalogue is behind the sources; build the update_translations target and translate what it adds" >&2
    exit 1
fi
echo "$catalogue follows the sources"
