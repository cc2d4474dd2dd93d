#!/usr/bin/env bash
# Checks that a Debian copyright file quotes the licence word for word: the text of its Expat
# paragraph against LICENSE from "Permission" on, and its holder against LICENSE's.
# Usage: check_copyright.sh COPYRIGHT_FILE LICENSE_FILE
set -euo pipefail

copyright=$1
license=$2

# The body of the stand-alone "License: Expat" paragraph, unfolded: the leading space goes and
# a lone "." stands for an empty line.
# A "License: Expat" line without a body, in a Files paragraph, only names the licence.
quoted=$(awk '/^License: Expat$/ { inside = 1; next }
    inside && /^ / { line = substr($0, 2); print (line == "." ? "" : line); found = 1; next }
    found { exit }
    { inside = 0 }' "$copyright")
[[ -n $quoted ]] || { echo "FAIL: $copyright has no stand-alone License: Expat paragraph with its text" >&2; exit 1; }
original=$(sed -n '/^Permission is hereby granted/,$p' "$license")
[[ -n $original ]] || { echo "FAIL: $license has no Expat text" >&2; exit 1; }

# Word for word, one word a line, so that a difference names the words around it.
words() { tr -s '[:space:]' '\n' <<<"$1" | sed '/^$/d'; }
if ! difference=$(diff <(words "$original") <(words "$quoted")); then
    echo "FAIL: the Expat text in $copyright differs from $license (< LICENSE, > copyright):" >&2
    echo "$difference" | head -n 20 >&2
    exit 1
fi
# The paragraphs fall where the licence's do.
if [[ $(grep -c '^$' <<<"$original") != $(grep -c '^$' <<<"$quoted") ]]; then
    echo "FAIL: the Expat text in $copyright is not in the paragraphs of $license" >&2
    exit 1
fi

holder=$(sed -n 's/^Copyright (c) //p' "$license" | head -n 1)
grep -qxF "Copyright: $holder" "$copyright" \
    || { echo "FAIL: $copyright does not give the holder of $license, \"$holder\"" >&2; exit 1; }
echo "the copyright file quotes $license word for word"
