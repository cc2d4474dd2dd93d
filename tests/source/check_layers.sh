#!/usr/bin/env bash
# Fails when a source includes a header of its own layer's superior or of a sibling: the folders'
# includes may only point down, core <- settings, screen <- commands <- dialogs, picture <- window <- main.
# Usage: check_layers.sh SOURCE_DIR
set -euo pipefail

cd "$1/src"
declare -A rank=([core]=0 [settings]=1 [screen]=1 [commands]=2 [dialogs]=3 [picture]=3 [window]=4 [main]=5)
failed=0
while IFS= read -r file; do
    folder=${file%%/*}
    [[ $folder == "$file" ]] && folder=main
    [[ -n ${rank[$folder]:-} ]] || { echo "FAIL: $file is in folder $folder, which has no layer here" >&2; failed=1; continue; }
    while IFS= read -r included; do
        target=${included%%/*}
        if [[ $target == "$included" || -z ${rank[$target]:-} ]]; then
            echo "FAIL: $file includes \"$included\", which names no layer's folder" >&2
            failed=1
        elif [[ $target != "$folder" && ${rank[$target]} -ge ${rank[$folder]} ]]; then
            echo "FAIL: $file ($folder) includes \"$included\" ($target), which is not below it" >&2
            failed=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort)
((failed == 0)) || exit 1
echo "every include points down: core <- settings, screen <- commands <- dialogs, picture <- window <- main"
