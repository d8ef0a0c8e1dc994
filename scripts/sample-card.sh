#!/bin/sh
# Prints the sample card on the simulated Tavik printer: installs what is
# missing, builds the filter and the simulated printer, turns
# data/sample-card.png into CUPS raster with CUPS's own filters, runs
# rastertotarvo with ppd/tavik.ppd against the simulated printer, and shows
# what the printer received: the command listing and each panel as a PNG
# picture. The job runs with a /tmp of its own, so that the machine's log
# folder "/tmp/vltk_log" stays as it is; its log is copied to
# OUTPUT-FOLDER/cp.log.
#
#     ./scripts/sample-card.sh [OUTPUT-FOLDER [JOB-OPTIONS]]
#
# OUTPUT-FOLDER defaults to build/sample-card; JOB-OPTIONS are the filter's
# options argument (default none: the PPD's defaults, a YMCKO ribbon; e.g.
# "Rbn=K" or "Bidi=True").
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
out=${1:-build/sample-card}
options=${2:-}

./scripts/install-deps.sh
cmake -S "$top" -B "$top/build" >/dev/null
cmake --build "$top/build" -j "$(nproc)" --target rastertotarvo tarvo-printer-sim

mkdir -p "$out"
outdir=$(cd "$out" && pwd)
# Only what an earlier run wrote: the folder may hold pictures of its own.
if [ -f "$out/commands.txt" ]; then
    sed -n -e 's/^# panel picture //p' "$out/commands.txt" | while IFS= read -r picture; do
        rm -f "$picture"
    done
fi
rm -f "$out/sample-card.ras" "$out/sample-card.bin" "$out/commands.txt" "$out/cp.log"

# CUPS raster as the scheduler would hand it to the filter: the PPD's card
# page size, 300 dpi, 24-bit RGB.
cupsfilter -p ppd/tavik.ppd -m application/vnd.cups-raster data/sample-card.png \
    > "$out/sample-card.ras" 2> "$out/cupsfilter.log"

# A bidirectional job gets an answer to every command.
answers=0
case " $options " in *" Bidi=True "*) answers=8 ;; esac
status=0
# shellcheck disable=SC2016 # the inner shell expands its own arguments
sh tests/support/private-tmp.sh "$top" "$outdir" -- sh -c '
    log=$1
    shift
    status=0
    "$@" || status=$?
    if [ -f /tmp/vltk_log/cp.log ]; then
        cp /tmp/vltk_log/cp.log "$log"
    fi
    exit $status
' sample-card "$outdir/cp.log" \
    ./build/tests/support/tarvo-printer-sim -m Tavik -a "$answers" -o "$out/sample-card.bin" -p "$out" \
    -e PPD="$top/ppd/tavik.ppd" -i "$out/sample-card.ras" -- \
    ./build/filter/rastertotarvo 1 "$(id -un)" "Sample card" 1 "$options" \
    > "$out/commands.txt" || status=$?
if [ "$status" -eq 77 ]; then
    echo "sample-card.sh: the job needs a /tmp of its own: run it as root" >&2
    exit 1
fi

echo "Commands the printer received ($out/sample-card.bin):"
sed -e '/^# panel picture /d' "$out/commands.txt"
echo
echo "Panels as pictures:"
sed -n -e 's/^# panel picture /  /p' "$out/commands.txt"
if [ "$status" -ne 0 ]; then
    echo "rastertotarvo ended with status $status; its log is $out/cp.log" >&2
    exit 1
fi
