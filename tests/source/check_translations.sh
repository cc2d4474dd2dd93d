#!/usr/bin/env bash
# Runs lupdate on a copy of each catalogue and fails when that changes it: the sources gained,
# changed or dropped a text that the catalogue does not follow yet. Fails too on a message that
# a catalogue leaves unfinished or empty, which the program would show in English.
# Usage: check_translations.sh LUPDATE SOURCE_DIR CATALOGUE... -- [LUPDATE_OPTION...] -- SOURCE...
set -euo pipefail

lupdate=$1
cd "$2"
shift 2
catalogues=()
while (($# > 0)) && [[ $1 != -- ]]; do
    catalogues+=("$1")
    shift
done
shift
options=()
while (($# > 0)) && [[ $1 != -- ]]; do
    options+=("$1")
    shift
done
shift

[[ -x $lupdate ]] || { echo "FAIL: lupdate is not installed at $lupdate (qt6-l10n-tools)" >&2; exit 1; }
((${#catalogues[@]} > 0)) || { echo "FAIL: no catalogue given" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
for catalogue in "${catalogues[@]}"; do
    if [[ ! -f $catalogue ]]; then
        echo "FAIL: $catalogue does not exist; build the update_translations target and translate it" >&2
        failures=$((failures + 1))
        continue
    fi
    copy=$scratch/$(basename "$catalogue")
    cp "$catalogue" "$copy"
    "$lupdate" -silent "${options[@]}" "$@" -ts "$copy"
    if ! diff -u "$catalogue" "$copy"; then
        echo "FAIL: $catalogue is behind the sources; build the update_translations target and translate what it adds" >&2
        failures=$((failures + 1))
        continue
    fi
    # lupdate marks a new or changed text unfinished; a translation may also be left empty.
    if unfinished=$(grep -n -E '<(translation|numerusform)( [^>]*)?/>|<(translation|numerusform)>\s*</(translation|numerusform)>|type="(unfinished|vanished|obsolete)"' "$catalogue"); then
        echo "FAIL: $catalogue has messages that are not translated yet:" >&2
        echo "$unfinished" >&2
        failures=$((failures + 1))
        continue
    fi
    echo "$catalogue follows the sources and translates every text"
done
((failures == 0))
