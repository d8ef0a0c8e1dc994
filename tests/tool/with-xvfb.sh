#!/bin/sh
# Runs a command under its own Xvfb server. Xvfb picks a free display number
# itself, so that tests running side by side do not race for one.
set -eu
dir=$(mktemp -d)
pid=
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    [ -z "$pid" ] || wait "$pid" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
pid=$!
tries=0
while [ ! -s "$dir/display" ]; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -ge 200 ]; then
        echo "with-xvfb.sh: Xvfb did not start" >&2
        cat "$dir/log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
done

status=0
DISPLAY=":$(cat "$dir/display")" "$@" || status=$?
exit "$status"
