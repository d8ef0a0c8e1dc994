#!/bin/sh
# private-tmp.sh [FOLDER...] -- PROGRAM [ARGUMENT...]
# Runs a test program with a /tmp of its own (a fresh tmpfs in a private
# mount namespace), so that the filter's fixed log folder and the folders of
# a private scheduler never meet those of other tests. The folders named
# before "--" (the source and build trees) stay visible even when they lie
# under /tmp. Needs root; without it the test is skipped (exit 77).
set -eu
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null 2>&1; then
    echo "private-tmp.sh: needs root and unshare; skipped" >&2
    exit 77
fi
exec unshare --mount --propagation private sh -c '
    set -eu
    keep=""
    while [ "$1" != "--" ]; do
        case "$1" in /tmp/*) keep="$keep $1" ;; esac
        shift
    done
    shift
    # Keep a handle on each folder that the tmpfs is about to hide (on
    # descriptors 3 to 9), and bind it back at the same path.
    n=3
    for dir in $keep; do
        eval "exec $n< \"\$dir\""
        n=$((n + 1))
    done
    mount -t tmpfs -o mode=1777 tarvo-e2e /tmp
    n=3
    for dir in $keep; do
        mkdir -p "$dir"
        mount --no-canonicalize --bind "/proc/$$/fd/$n" "$dir"
        eval "exec $n<&-"
        n=$((n + 1))
    done
    exec "$@"
' private-tmp "$@"
