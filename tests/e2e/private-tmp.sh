#!/bin/sh
# Runs a test program with a /tmp of its own (a fresh tmpfs in a private
# mount namespace), so that the filter's fixed log file and the folders of
# a private scheduler never meet those of other tests. Needs root; without
# it the test is skipped (exit 77).
set -eu
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null 2>&1; then
    echo "private-tmp.sh: needs root and unshare; skipped" >&2
    exit 77
fi
exec unshare --mount --propagation private \
    sh -c 'mount -t tmpfs -o mode=1777 tarvo-e2e /tmp && exec "$@"' private-tmp "$@"
