#!/bin/sh
# Compares what the filter sends and logs with what another build of it
# sent and logged, job by job: every model x ribbon type x one or two
# sides, and the options that change a page's road (colour management,
# black only, split ribbon, halftone, turning, panel resolutions, two-way
# jobs, second transfer, erase patterns, layers), pages with padded rows
# and jobs whose pages differ in size, with and without the model folders'
# masks and profiles.
#
#     ./scripts/compare-streams.sh [REV | OLD-FILTER-PROGRAM]
#
# REV (default HEAD) is built in build/compare/; the new side is this
# tree's build/filter/rastertotarvo. A job differs when its command stream,
# its exit status or its log text (without time, thread, pointers and
# source position) differs. Needs root (each job gets its own log folder).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
old=${1:-HEAD}
work="$top/build/compare"
jobs=${COMPARE_JOBS:-32}

if [ -z "${TARVO_COMPARE_INNER:-}" ]; then
    ./scripts/install-deps.sh
    cmake -S "$top" -B "$top/build" >/dev/null
    cmake --build "$top/build" -j "$(nproc)" --target rastertotarvo tarvo-printer-sim tarvo-fixtures >/dev/null
    mkdir -p "$work"
    if [ -f "$old" ] && [ -x "$old" ]; then
        # A copy: the program may lie in the /tmp that the jobs do not see.
        oldfilter="$work/old-rastertotarvo"
        cp "$old" "$oldfilter"
    else
        sha=$(git rev-parse --verify "$old^{commit}")
        src="$work/src-$sha"
        if [ ! -f "$work/obj-$sha/filter/rastertotarvo" ]; then
            rm -rf "$src"
            mkdir -p "$src"
            git archive "$sha" | tar -x -C "$src"
            cmake -S "$src" -B "$work/obj-$sha" -DTARVO_BUILD_TOOL=OFF -DTARVO_BUILD_TESTS=OFF \
                -DTARVO_BUILD_BENCH=OFF >/dev/null
            cmake --build "$work/obj-$sha" -j "$(nproc)" --target rastertotarvo >/dev/null
        fi
        oldfilter="$work/obj-$sha/filter/rastertotarvo"
    fi
    # The jobs' log folders are made under a /tmp of our own, never the machine's.
    TARVO_COMPARE_INNER=1 exec sh "$top/tests/support/private-tmp.sh" "$top" "$work" -- \
        sh "$0" "$oldfilter"
fi

oldfilter=$1
newfilter="$top/build/filter/rastertotarvo"
sim="$top/build/tests/support/tarvo-printer-sim"
fixtures="$top/build/tests/support/tarvo-fixtures"
run="$work/run"
rm -rf "$run"
mkdir -p "$run/in" "$run/old" "$run/new" "$run/logs"

# Pages: 300 dpi for the direct-to-card, rewritable and combined models,
# 600 dpi for the retransfer models, and a 600-dpi page on a 300-dpi model.
"$fixtures" raster "$run/in/p300.ras" 656 1016 300 2 1
"$fixtures" raster "$run/in/p300x3.ras" 656 1016 300 3 6
"$fixtures" raster "$run/in/p300x1.ras" 656 1016 300 1 5
"$fixtures" raster "$run/in/m300.ras" 648 1016 300 3 2
"$fixtures" raster "$run/in/p600.ras" 1324 2112 600 2 3
"$fixtures" raster "$run/in/p600x1.ras" 1324 2112 600 1 7
"$fixtures" raster "$run/in/p300at600.ras" 1312 2032 600 2 4
# Pages whose rows carry padding, and jobs whose pages differ in size (a
# raster stream is its pages after one sync word).
"$fixtures" raster "$run/in/p655.ras" 655 1016 300 2 8
"$fixtures" raster "$run/in/p657.ras" 657 1016 300 2 9
"$fixtures" raster "$run/in/p1325.ras" 1325 2112 600 2 10
mixed() {
    out=$1
    shift
    : > "$out"
    n=0
    for size in "$@"; do
        n=$((n + 1))
        IFS=x read -r w h dpi <<SIZE
$size
SIZE
        "$fixtures" raster "$out.$n" "$w" "$h" "$dpi" 1 $((20 + n))
        if [ "$n" -eq 1 ]; then cat "$out.$n" >> "$out"; else tail -c +5 "$out.$n" >> "$out"; fi
        rm -f "$out.$n"
    done
}
mixed "$run/in/mixed300.ras" 656x1016x300 1312x2032x600 648x1016x300 700x1100x300
mixed "$run/in/mixed600.ras" 1324x2112x600 1312x2032x600 1325x2100x600 1400x2200x600

# Model folders with masks and profiles ("full") and without any ("bare").
icc=/usr/share/color/icc/ghostscript
for model in tavik zandor pelvar morlen brival ulvana quessa; do
    d="$run/full/${model}_driver/bin"
    mkdir -p "$d" "$run/bare/${model}_driver/bin"
    cp "$icc/srgb.icc" "$d/sRGB.icc"
    cp "$icc/a98.icc" "$d/cms.icc"
    case $model in
        brival | ulvana) w=1324 h=2112 ;;
        morlen) w=648 h=1016 ;;
        *) w=656 h=1016 ;;
    esac
    "$fixtures" mask "$d/kValid.bmp" 400 600 40 300 360 560
    "$fixtures" mask "$d/kValidR.bmp" 600 400 0 0 300 200
    for p in i s w h f o; do
        "$fixtures" mask "$d/${p}Valid.bmp" "$w" "$h" $((w / 5)) $((h / 6)) $((w * 3 / 5)) $((h / 2))
        "$fixtures" mask "$d/${p}ValidR.bmp" "$w" "$h" $((w / 3)) $((h / 3)) $((w - 10)) $((h - 10))
    done
    n=0
    for e in black white ISO AFNOR Magnetic custom custom_r; do
        n=$((n + 1))
        "$fixtures" mask "$d/erasing_$e.bmp" "$w" "$h" 0 $((h * n / 10)) "$w" $((h * n / 10 + h / 8))
    done
done
# A ribbon type that has no ribbon class.
for model in tavik brival; do
    sed -e 's|^\*Rbn YMCK/YMCK: "0"|&\n*Rbn Code3/Code 3: "3"|' "ppd/$model.ppd" > "$run/in/$model-code3.ppd"
done

cases="$run/cases"
: > "$cases"
# case NAME MODEL PPD RASTER ANSWERS CONFIG OPTIONS
case_line() {
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >> "$cases"
}
ribbons="YMCK YMCKK YMCKHalf YMCKO YMCKH YMCFK YMCKI K YMCKOHalf YMCS YMCSK YMCKS YMCKSI YMCWK K2Plastic K3Paper"
for model in Tavik Zandor Pelvar Brival Ulvana Quessa; do
    lower=$(echo "$model" | tr 'A-Z' 'a-z')
    case $model in
        Brival | Ulvana) raster=p600.ras ;;
        *) raster=p300.ras ;;
    esac
    ppd="$top/ppd/$lower.ppd"
    for rbn in $ribbons; do
        for sides in Simplex Duplex; do
            case_line "$model-$rbn-$sides" "$model" "$ppd" "$raster" 0 full "Rbn=$rbn DualSidePrinting=$sides"
        done
        case_line "$model-$rbn-cms" "$model" "$ppd" "$raster" 0 full "Rbn=$rbn DualSidePrinting=Duplex CMS=True"
        case_line "$model-$rbn-split" "$model" "$ppd" "$raster" 0 full "Rbn=$rbn DualSidePrinting=Duplex SplitRibbon=True"
        case_line "$model-$rbn-split-mono" "$model" "$ppd" "$raster" 0 full \
            "Rbn=$rbn DualSidePrinting=Duplex SplitRibbon=True MonoPrint=True"
        case_line "$model-$rbn-mono" "$model" "$ppd" "$raster" 0 full "Rbn=$rbn MonoPrint=True"
        case_line "$model-$rbn-bare" "$model" "$ppd" "$raster" 0 bare "Rbn=$rbn DualSidePrinting=Duplex CMS=True"
    done
    for opts in "Halftone=Dither" "Halftone=Threshold" "Rotation=Front" "Rotation=Back DualSidePrinting=Duplex" \
        "Rotation=Both DualSidePrinting=Duplex" "BrightnessF=30 ContrastF=-20 SaturateF=40" \
        "BrightnessB=-30 ContrastB=50 SaturateB=-40 DualSidePrinting=Duplex" \
        "ResolutionColor=300x600dpi" "ResolutionMono=300x600dpi Rbn=K" "ResolutionMono=300x1200dpi" \
        "ResolutionMono=300x1200dpi ResolutionColor=300x600dpi CMS=True DualSidePrinting=Duplex" \
        "TwiceTrans=BlankFirst DualSidePrinting=Duplex" "TwiceTrans=BlankLast" \
        "Halftone=Dither MonoPrint=True Rbn=K" "Halftone=Threshold Rbn=YMCKK DualSidePrinting=Duplex"; do
        tag=$(echo "$opts" | tr ' =' '_-')
        case_line "$model-opt-$tag" "$model" "$ppd" "$raster" 0 full "$opts"
    done
    answers=8
    [ "$model" = Ulvana ] && answers=22
    case_line "$model-bidi" "$model" "$ppd" "$raster" "$answers" full "Bidi=True DualSidePrinting=Duplex"
    case_line "$model-lone-front" "$model" "$ppd" "${raster%.ras}x1.ras" 0 full "DualSidePrinting=Duplex"
    if [ "$raster" = p300.ras ]; then
        case_line "$model-three-pages" "$model" "$ppd" p300x3.ras 0 full "DualSidePrinting=Duplex"
    fi
done
# Padded rows and pages of different sizes.
for model in Tavik Quessa Morlen Brival; do
    lower=$(echo "$model" | tr 'A-Z' 'a-z')
    case $model in
        Brival) padded=p1325.ras mixed=mixed600.ras ;;
        *) padded="p655.ras p657.ras" mixed=mixed300.ras ;;
    esac
    for raster in $padded; do
        case_line "$model-padded-${raster%.ras}" "$model" "$top/ppd/$lower.ppd" "$raster" 0 full \
            "DualSidePrinting=Duplex CMS=True"
    done
    case_line "$model-mixed" "$model" "$top/ppd/$lower.ppd" "$mixed" 0 full "DualSidePrinting=Duplex CMS=True"
    case_line "$model-mixed-simplex" "$model" "$top/ppd/$lower.ppd" "$mixed" 0 full "Rotation=Front"
done
# 600-dpi pages on the 300-dpi models, and ribbon types without a class.
for model in Tavik Quessa; do
    lower=$(echo "$model" | tr 'A-Z' 'a-z')
    for rbn in YMCKO YMCK K YMCSK; do
        case_line "$model-$rbn-at600" "$model" "$top/ppd/$lower.ppd" p300at600.ras 0 full \
            "Rbn=$rbn DualSidePrinting=Duplex CMS=True"
    done
done
case_line "Tavik-code3" Tavik "$run/in/tavik-code3.ppd" p300.ras 0 full "Rbn=Code3"
case_line "Brival-code3" Brival "$run/in/brival-code3.ppd" p600.ras 0 full "Rbn=Code3"
# The rewritable and combined models' own settings.
for erase in Full None ISO AFNOR Magnetic CustomMask; do
    case_line "Morlen-erase-$erase" Morlen "$top/ppd/morlen.ppd" m300.ras 0 full "Erase=$erase"
    case_line "Morlen-erase-$erase-bare" Morlen "$top/ppd/morlen.ppd" m300.ras 0 bare "Erase=$erase"
    case_line "Quessa-erase-$erase" Quessa "$top/ppd/quessa.ppd" p300.ras 0 full \
        "Erase=$erase EraseBack=$erase DualSidePrinting=Duplex"
    case_line "Quessa-erase-$erase-bare" Quessa "$top/ppd/quessa.ppd" p300.ras 0 bare "Erase=$erase"
done
for opts in "Halftone=Dither" "Halftone=Threshold" "Rotation=Front" "CardType=MitsubishiBlue CardInput=Manual" \
    "CardOutput=Manual PrintTemp=5 Speed=3 ErasingTemp=7" "BrightnessF=20 ContrastF=30" "Bidi=True" \
    "DualSidePrinting=Duplex"; do
    tag=$(echo "$opts" | tr ' =' '_-')
    case_line "Morlen-opt-$tag" Morlen "$top/ppd/morlen.ppd" m300.ras 0 full "$opts"
done
for front in All Colour Rewritable; do
    for back in All Colour Rewritable; do
        case_line "Quessa-area-$front-$back" Quessa "$top/ppd/quessa.ppd" p300.ras 0 full \
            "PrintArea=$front PrintAreaB=$back DualSidePrinting=Duplex"
    done
done
for opts in "MarginOfNonErasable=6 MarginOfErasable=4 HorOffsetOfErasable=3 VerOffsetOfErasable=-2" \
    "MarginOfNonErasableB=0 MarginOfErasableB=0 HorOffsetOfErasableB=-3 VerOffsetOfErasableB=2 DualSidePrinting=Duplex" \
    "CardType=MitsubishiBlue PrintTemp=5 Speed=3 ErasingTemp=7" "Erase=CustomMask SplitRibbon=True DualSidePrinting=Duplex"; do
    tag=$(echo "$opts" | tr ' =' '_-')
    case_line "Quessa-opt-$tag" Quessa "$top/ppd/quessa.ppd" p300.ras 0 full "$opts"
done

# One job of one filter: stream, listing with exit status, log text.
cat > "$run/job.sh" <<'EOF'
#!/bin/sh
set -u
side=$1 filter=$2 run=$3 sim=$4
IFS='	' read -r name model ppd raster answers config options
logs="$run/logs/$side-$name"
mkdir -p "$logs"
status=0
"$sim" -m "$model" -a "$answers" -t 120 -o "$run/$side/$name.bin" -l "$logs" \
    -e "PPD=$ppd" -e "RASTERTOTARVO_CONFIG_ROOT=$run/$config" -i "$run/in/$raster" -- \
    "$filter" 1 user title 1 "$options" > "$run/$side/$name.txt" 2>&1 || status=$?
sed -i -e '/^# [0-9]* commands,/s/, [0-9.]* s$//' "$run/$side/$name.txt"
echo "exit $status" >> "$run/$side/$name.txt"
# Time, thread, pointers and the source position change from build to build.
sed -E -e 's/\r$//' -e 's/^[0-9-]+ [0-9:.]+ \[[0-9]+\] //' -e 's/0x[0-9a-f]+/0x-/g' -e 's/ [A-Za-z0-9_]+\.(cpp|h):[0-9]+$//' \
    "$logs/cp.log" > "$run/$side/$name.log" 2>/dev/null || echo "no log" > "$run/$side/$name.log"
EOF

total=$(wc -l < "$cases")
echo "compare-streams: $total jobs, old $oldfilter"
for side in old new; do
    filter=$oldfilter
    [ "$side" = new ] && filter=$newfilter
    tr '\n' '\0' < "$cases" | xargs -0 -n 1 -P "$jobs" sh -c \
        'printf "%s\n" "$5" | sh "$1/job.sh" "$2" "$3" "$1" "$4"' job "$run" "$side" "$filter" "$sim"
done

differ=0
while IFS='	' read -r name rest; do
    for ext in bin txt log; do
        if ! cmp -s "$run/old/$name.$ext" "$run/new/$name.$ext"; then
            echo "DIFFERS: $name ($ext)"
            differ=$((differ + 1))
        fi
    done
done < "$cases"
if [ "$differ" -ne 0 ]; then
    echo "compare-streams: $differ differences; see $run/old and $run/new"
    exit 1
fi
echo "compare-streams: all $total jobs send and log the same"
