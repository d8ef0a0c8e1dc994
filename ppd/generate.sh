#!/bin/sh
# Writes the seven PPD files (tavik.ppd ... pelvar.ppd) from the model table
# below, into the folder given as $1 or else beside this script. The files in
# this folder are its output: change the table or the options here and run it
# again rather than editing a PPD by hand.
#
# Every option that the filter reads carries its value as the number that
# starts each choice's code; options whose value can be negative carry the
# value plus a shift (brightness, contrast and saturation: +100; the offsets
# of the erasable area: +30).
set -eu

out=${1:-$(cd "$(dirname "$0")" && pwd)}

# name, file, model number, dpi, page width and height in points, features.
# The page is dots x 72 / dpi plus 0.01, so that every raster filter rounds
# to the full card: 656 x 1016 dots at 300 dpi, 648 x 1016 on the Morlen,
# 1324 x 2112 at 600 dpi.
# Features: colour (colour ribbons and picture settings of both sides),
# res (colour and black panel resolutions), twice (second transfer),
# rw (rewritable card settings), rwio (card input and output),
# quessa (layers, margins and offsets of the combined card).
MODELS='
Tavik  tavik  1 300 157.45 243.85 colour,res
Morlen morlen 2 300 155.53 243.85 rw,rwio
Brival brival 3 600 158.89 253.45 colour,twice
Quessa quessa 4 300 157.45 243.85 colour,res,rw,quessa
Zandor zandor 5 300 157.45 243.85 colour,res
Ulvana ulvana 6 600 158.89 253.45 colour,twice
Pelvar pelvar 7 300 157.45 243.85 colour,res
'

has() {
    case ",$features," in *",$1,"*) return 0 ;; esac
    return 1
}

# ui_open KEYWORD "Text" DEFAULT [Boolean]
ui_open() {
    printf '*OpenUI *%s/%s: %s\n' "$1" "$2" "${4:-PickOne}"
    printf '*OrderDependency: %s AnySetup *%s\n' "$order" "$1"
    printf '*Default%s: %s\n' "$1" "$3"
    order=$((order + 1))
}

ui_close() {
    printf '*CloseUI: *%s\n' "$1"
}

# choices KEYWORD NAME/Text=code ...
choices() {
    key=$1
    shift
    for c in "$@"; do
        printf '*%s %s: "%s"\n' "$key" "${c%=*}" "${c##*=}"
    done
}

# switch KEYWORD "Text": a boolean option whose default is off.
switch() {
    ui_open "$1" "$2" False Boolean
    choices "$1" "False/Off=0" "True/On=1"
    ui_close "$1"
}

# levels KEYWORD "Text" FROM TO STEP SHIFT DEFAULT: one choice per value,
# named by the value, whose code is the value plus the shift.
levels() {
    key=$1 text=$2 from=$3 to=$4 step=$5 shift=$6 default=$7
    ui_open "$key" "$text" "$default"
    v=$from
    while [ "$v" -le "$to" ]; do
        label=$v
        if [ "$shift" -ne 0 ] && [ "$v" -gt 0 ]; then
            label=+$v
        fi
        printf '*%s %s/%s: "%s"\n' "$key" "$v" "$label" "$((v + shift))"
        v=$((v + step))
    done
    ui_close "$key"
}

# picture F|B: brightness, contrast and saturation of the front or the back.
picture() {
    for setting in Brightness/Brightness Contrast/Contrast Saturate/Saturation; do
        levels "${setting%/*}$1" "${setting#*/}" -100 100 10 100 0
    done
}

# erase_choices KEYWORD [more choices]: the erase patterns of a side.
erase_choices() {
    ekey=$1
    shift
    choices "$ekey" "Full/Whole card=0" "None/Nothing=1" "ISO/ISO area=2" "AFNOR/AFNOR area=3" \
        "Magnetic/Magnetic stripe area=4" "CustomMask/Custom mask=5" "$@"
}

group() {
    printf '\n*OpenGroup: %s\n' "$1"
}

endgroup() {
    printf '*CloseGroup: %s\n' "${1%%/*}"
}

ppd() {
    name=$1 file=$2 number=$3 dpi=$4 width=$5 height=$6 features=$7
    order=10
    colordevice=True
    has colour || colordevice=False
    size="<</PageSize[$width $height]/ImagingBBox null>>setpagedevice"

    cat <<EOF
*PPD-Adobe: "4.3"
*% Velmar $name card printer, for the CUPS raster filter rastertotarvo.
*% Written by generate.sh; edit that script, not this file.
*FormatVersion: "4.3"
*FileVersion: "1.0.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "$file.ppd"
*Manufacturer: "Velmar"
*Product: "($name)"
*ModelName: "Velmar $name"
*ShortNickName: "Velmar $name"
*NickName: "Velmar $name, rastertotarvo"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: $colordevice
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsModelNumber: $number
*cupsManualCopies: True
*cupsFilter: "application/vnd.cups-raster 0 rastertotarvo"
*cupsFilter2: "application/vnd.cups-raster application/vnd.tarvo-card 0 rastertotarvo"
EOF

    group "General/General"
    ui_open PageSize "Media Size" Card
    printf '*PageSize Card/Card: "%s"\n' "$size"
    ui_close PageSize
    ui_open PageRegion "Media Size" Card
    printf '*PageRegion Card/Card: "%s"\n' "$size"
    ui_close PageRegion
    printf '*DefaultImageableArea: Card\n'
    printf '*ImageableArea Card/Card: "0 0 %s %s"\n' "$width" "$height"
    printf '*DefaultPaperDimension: Card\n'
    printf '*PaperDimension Card/Card: "%s %s"\n' "$width" "$height"

    ui_open Resolution "Resolution" "${dpi}dpi"
    printf '*Resolution %sdpi/%s dpi: "<</HWResolution[%s %s]>>setpagedevice"\n' "$dpi" "$dpi" "$dpi" "$dpi"
    ui_close Resolution
    ui_open ColorModel "Color Mode" RGB
    printf '*ColorModel RGB/Color: "<</cupsColorSpace 1/cupsColorOrder 0/cupsBitsPerColor 8/cupsCompression 0>>setpagedevice"\n'
    ui_close ColorModel

    if has colour; then
        ui_open DualSidePrinting "Sides" Simplex
        choices DualSidePrinting "Simplex/One side=0" "Duplex/Both sides=1"
        ui_close DualSidePrinting
        ui_open Rbn "Ribbon" YMCKO
        choices Rbn "YMCK/YMCK=0" "YMCKK/YMCKK=1" "YMCKHalf/YMCK half panel=2" "YMCKO/YMCKO=4" \
            "YMCKH/YMCKH=5" "YMCFK/YMCFK=6" "YMCKI/YMCKI=7" "K/Black=10" \
            "YMCKOHalf/YMCKO half panel=13" "YMCS/YMCS=24" "YMCSK/YMCSK=25" "YMCKS/YMCKS=26" \
            "YMCKSI/YMCKSI=28" "YMCWK/YMCWK=32" "K2Plastic/Black for plastic=35" \
            "K3Paper/Black for paper=36"
        ui_close Rbn
        switch SplitRibbon "Split ribbon"
        if has twice; then
            ui_open TwiceTrans "Second transfer" Off
            choices TwiceTrans "Off/Off=0" "BlankFirst/Blank, then content=1" "BlankLast/Content, then blank=2"
            ui_close TwiceTrans
        fi
        switch MonoPrint "Black only"
    fi
    ui_open Halftone "Halftone" ErrorDiffusion
    choices Halftone "ErrorDiffusion/Error diffusion=0" "Dither/Ordered dither=1" "Threshold/Black and white=2"
    ui_close Halftone
    ui_open Rotation "Turn by 180 degrees" None
    if has colour; then
        choices Rotation "None/None=0" "Front/Front side=1" "Back/Back side=2" "Both/Both sides=3"
    else
        choices Rotation "None/None=0" "Front/Card=1"
    fi
    ui_close Rotation
    if has colour; then
        switch CMS "Colour management"
    fi
    switch Bidi "Two-way communication"
    endgroup General

    if has res; then
        group "Resolution/Panel Resolution"
        ui_open ResolutionColor "Colour panels" 300x300dpi
        choices ResolutionColor "300x300dpi/300 x 300 dpi=1" "300x600dpi/300 x 600 dpi=2"
        ui_close ResolutionColor
        ui_open ResolutionMono "Black panel" 300x300dpi
        choices ResolutionMono "300x300dpi/300 x 300 dpi=1" "300x600dpi/300 x 600 dpi=2" \
            "300x1200dpi/300 x 1200 dpi=4"
        ui_close ResolutionMono
        endgroup Resolution
    fi

    if has colour; then
        group "Front/Front Side Picture"
    else
        group "Front/Picture"
    fi
    picture F
    endgroup Front
    if has colour; then
        group "Back/Back Side Picture"
        picture B
        endgroup Back
    fi

    if has rw; then
        group "Rewritable/Rewritable Card"
        ui_open CardType "Card stock" MitsubishiBlack
        choices CardType "MitsubishiBlack/Mitsubishi black=0" "MitsubishiBlue/Mitsubishi blue=1" \
            "Thin/Thin card=2" "Custom1/Custom 1=3" "Custom2/Custom 2=4" "Custom3/Custom 3=5"
        ui_close CardType
        if has rwio; then
            ui_open CardInput "Card input" Feeder
            choices CardInput "Feeder/Feeder=0" "Manual/Manual=1" "Auto/Automatic=2"
            ui_close CardInput
            ui_open CardOutput "Card output" Hopper
            choices CardOutput "Hopper/Hopper=0" "Manual/Manual=1"
            ui_close CardOutput
        fi
        levels PrintTemp "Printing temperature" 0 20 1 0 10
        levels Speed "Printing speed" 0 20 1 0 10
        levels ErasingTemp "Erasing temperature" 0 20 1 0 10
        ui_open Erase "Erase, front side" Full
        erase_choices Erase
        ui_close Erase
        if has quessa; then
            ui_open EraseBack "Erase, back side" Full
            erase_choices EraseBack "CustomBack/Custom back mask=6"
            ui_close EraseBack
        fi
        endgroup Rewritable
    fi

    if has quessa; then
        group "Layers/Card Layers"
        ui_open PrintArea "Front side layers" All
        choices PrintArea "All/Colour and rewritable=0" "Colour/Colour only=1" "Rewritable/Rewritable only=2"
        ui_close PrintArea
        ui_open PrintAreaB "Back side layers" All
        choices PrintAreaB "All/Colour and rewritable=0" "Colour/Colour only=1" "Rewritable/Rewritable only=2"
        ui_close PrintAreaB
        levels MarginOfNonErasable "Front colour margin (dots)" 0 30 1 0 2
        levels MarginOfNonErasableB "Back colour margin (dots)" 0 30 1 0 2
        levels MarginOfErasable "Front erase margin (dots)" 0 30 1 0 2
        levels MarginOfErasableB "Back erase margin (dots)" 0 30 1 0 2
        levels HorOffsetOfErasable "Front erase shift across (dots)" -30 30 1 30 0
        levels HorOffsetOfErasableB "Back erase shift across (dots)" -30 30 1 30 0
        levels VerOffsetOfErasable "Front erase shift along (dots)" -30 30 1 30 0
        levels VerOffsetOfErasableB "Back erase shift along (dots)" -30 30 1 30 0
        endgroup Layers
    fi

    cat <<EOF

*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
*% End of $file.ppd
EOF
}

printf '%s\n' "$MODELS" | while read -r name file number dpi width height features; do
    [ -n "$name" ] || continue
    ppd "$name" "$file" "$number" "$dpi" "$width" "$height" "$features" > "$out/$file.ppd"
done
