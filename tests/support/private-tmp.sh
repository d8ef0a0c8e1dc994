#!/bin/sh
# private-tmp.sh [--root] [FOLDER...] -- PROGRAM [ARGUMENT...]
# Runs a program with a /tmp of its own (a fresh tmpfs in a private mount
# namespace), so that the filter's fixed log folder "/tmp/vltk_log" and the
# folders of a private scheduler never meet those of the machine or of
# other tests. The folders named before "--" (the source and build trees,
# an output folder) stay visible even when they lie under /tmp. The program
# finds TARVO_PRIVATE_TMP=1 in its environment.
# Needs root, or else a user namespace in which this user may mount (the
# program then runs as root of that namespace); without either the program
# is skipped (exit 77). With --root only root will do (a private scheduler
# must change to the users it runs filters as).
set -eu
realRoot=""
if [ "${1:-}" = "--root" ]; then
    realRoot=1
    shift
fi
if ! command -v unshare >/dev/null 2>&1; then
    echo "private-tmp.sh: needs unshare; skipped" >&2
    exit 77
fi
if [ "$(id -u)" -eq 0 ]; then
    namespaces="--mount"
elif [ -n "$realRoot" ]; then
    echo "private-tmp.sh: needs root; skipped" >&2
    exit 77
elif unshare --user --map-root-user --mount --propagation private \
        sh -c 'mount -t tmpfs tarvo-probe /tmp' >/dev/null 2>&1; then
    namespaces="--user --map-root-user --mount"
else
    echo "private-tmp.sh: needs root or a user namespace that may mount; skipped" >&2
    exit 77
fi
# shellcheck disable=SC2086 # the options are words of their own
exec unshare $namespaces --propagation private sh -c '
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
    mount -t tmpfs -o mode=1777 tarvo-tmp /tmp
    n=3
    for dir in $keep; do
        mkdir -p "$dir"
        mount --no-canonicalize --bind "/proc/$$/fd/$n" "$dir"
        eval "exec $n<&-"
        n=$((n + 1))
    done
    TARVO_PRIVATE_TMP=1
    export TARVO_PRIVATE_TMP
    exec "$@"
' private-tmp "$@"
