#!/bin/bash
# Runs a test program as a user meets the system, unable to write where the system keeps its
# programs: as nobody when the tests run as root, who may write any folder; as the user who runs
# the tests otherwise. The program is copied into a folder of its own first, so that nobody can
# reach it wherever the build is, and gets a temporary folder it may write.
# Usage: run_unprivileged.sh PROGRAM [ARGUMENT...]
set -euo pipefail

program=$1
shift
if [ "$(id -u)" -ne 0 ]; then
    exec "$program" "$@"
fi

command -v setpriv >/dev/null || { echo "setpriv is missing (util-linux)" >&2; exit 1; }
userId=$(id -u nobody) || { echo "there is no user nobody to run $program as" >&2; exit 1; }
groupId=$(id -g nobody)
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
chmod 755 "$folder"
cp "$program" "$folder/"
mkdir "$folder/tmp"
chown "$userId:$groupId" "$folder/tmp"
# A sanitizer build names a suppressions file, which may lie where nobody cannot read it.
if [[ ${LSAN_OPTIONS:-} =~ suppressions=([^:]*) ]]; then
    cp "${BASH_REMATCH[1]}" "$folder/lsan.supp"
    LSAN_OPTIONS=${LSAN_OPTIONS/${BASH_REMATCH[1]}/$folder/lsan.supp}
fi
TMPDIR=$folder/tmp setpriv --reuid="$userId" --regid="$groupId" --clear-groups \
    "$folder/$(basename "$program")" "$@"
