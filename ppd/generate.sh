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
#
# The texts after the "/" are what a print dialog shows: they may hold no
# colon (it ends the text) and stay within libcups' 80 characters. Front and
# back settings are named apart, ribbons by their panels in print order.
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
# named by the value, whose code is the value plus the shift. On a scale
# around 0, the 0 says that it changes nothing.
levels() {
    key=$1 text=$2 from=$3 to=$4 step=$5 shift=$6 default=$7
    ui_open "$key" "$text" "$default"
    v=$from
    while [ "$v" -le "$to" ]; do
        label=$v
        if [ "$shift" -ne 0 ] && [ "$v" -gt 0 ]; then
            label=+$v
        elif [ "$shift" -ne 0 ] && [ "$v" -eq 0 ]; then
            label="0 (unchanged)"
        fi
        printf '*%s %s/%s: "%s"\n' "$key" "$v" "$label" "$((v + shift))"
        v=$((v + step))
    done
    ui_close "$key"
}

# picture F|B [SIDE]: brightness, contrast and saturation of the front or
# the back, their texts led by the side's name where the card has two.
picture() {
    for setting in Brightness/Brightness Contrast/Contrast Saturate/Saturation; do
        text=${setting#*/}
        if [ -n "${2-}" ]; then
            text="$2 $(printf '%s' "$text" | tr A-Z a-z)"
        fi
        levels "${setting%/*}$1" "$text" -100 100 10 100 0
    done
}

# erase_choices KEYWORD [more choices]: the erase patterns of a side. The
# custom areas are the masks drawn with the tool cardsetup.
erase_choices() {
    ekey=$1
    shift
    choices "$ekey" "Full/Whole card=0" "None/No erasing=1" "ISO/ISO area=2" "AFNOR/AFNOR area=3" \
        "Magnetic/Magnetic stripe area=4" "CustomMask/Custom area (front mask of cardsetup)=5" "$@"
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
        ui_open DualSidePrinting "Card sides" Simplex
        choices DualSidePrinting "Simplex/Front only=0" "Duplex/Front and back=1"
        ui_close DualSidePrinting
        # Y, M, C: colour panels; K: black; O: overlay; H: heat seal;
        # F: fluorescent; I: interval; S: silver; W: white.
        ui_open Rbn "Ribbon type" YMCKO
        choices Rbn "YMCK/YMCK (colour, black)=0" "YMCKK/YMCKK (colour, black, black for the back)=1" \
            "YMCKHalf/YMCK half (half-card colour, black)=2" "YMCKO/YMCKO (colour, black, overlay)=4" \
            "YMCKH/YMCKH (colour, black, heat seal)=5" "YMCFK/YMCFK (colour, fluorescent, black)=6" \
            "YMCKI/YMCKI (colour, black, interval panel)=7" "K/K (black only)=10" \
            "YMCKOHalf/YMCKO half (half-card colour, black, overlay)=13" \
            "YMCS/YMCS (colour, silver, no black)=24" "YMCSK/YMCSK (colour, silver, black)=25" \
            "YMCKS/YMCKS (colour, black, silver)=26" "YMCKSI/YMCKSI (colour, black, silver, interval panel)=28" \
            "YMCWK/YMCWK (colour, white, black)=32" "K2Plastic/K plastic (black for plastic cards)=35" \
            "K3Paper/K paper (black for paper cards)=36"
        ui_close Rbn
        switch SplitRibbon "Split ribbon (colour front, black back)"
        if has twice; then
            ui_open TwiceTrans "Extra blank transfer" Off
            choices TwiceTrans "Off/None=0" "BlankFirst/Before the picture=1" "BlankLast/After the picture=2"
            ui_close TwiceTrans
        fi
        switch MonoPrint "Print in black only"
    fi
    ui_open Halftone "Halftone of black printing" ErrorDiffusion
    choices Halftone "ErrorDiffusion/Error diffusion=0" "Dither/Ordered dither=1" \
        "Threshold/Black and white, no grey=2"
    ui_close Halftone
    ui_open Rotation "Turn the picture by 180 degrees" None
    if has colour; then
        choices Rotation "None/Neither side=0" "Front/Front side=1" "Back/Back side=2" "Both/Both sides=3"
    else
        choices Rotation "None/No=0" "Front/Yes=1"
    fi
    ui_close Rotation
    if has colour; then
        switch CMS "Colour management (printer's ICC profile)"
    fi
    switch Bidi "Wait for the printer's status (two-way)"
    endgroup General

    if has res; then
        group "Resolution/Panel Resolution"
        ui_open ResolutionColor "Colour panel resolution" 300x300dpi
        choices ResolutionColor "300x300dpi/300 x 300 dpi=1" "300x600dpi/300 x 600 dpi=2"
        ui_close ResolutionColor
        ui_open ResolutionMono "Black panel resolution" 300x300dpi
        choices ResolutionMono "300x300dpi/300 x 300 dpi=1" "300x600dpi/300 x 600 dpi=2" \
            "300x1200dpi/300 x 1200 dpi=4"
        ui_close ResolutionMono
        endgroup Resolution
    fi

    if has colour; then
        group "Front/Front Side Picture"
        picture F Front
    else
        group "Front/Picture"
        picture F
    fi
    endgroup Front
    if has colour; then
        group "Back/Back Side Picture"
        picture B Back
        endgroup Back
    fi

    if has rw; then
        group "Rewritable/Rewritable Card"
        ui_open CardType "Rewritable card stock" MitsubishiBlack
        choices CardType "MitsubishiBlack/Mitsubishi black=0" "MitsubishiBlue/Mitsubishi blue=1" \
            "Thin/Thin card=2" "Custom1/Custom stock 1=3" "Custom2/Custom stock 2=4" "Custom3/Custom stock 3=5"
        ui_close CardType
        if has rwio; then
            ui_open CardInput "Card input" Feeder
            choices CardInput "Feeder/Card feeder=0" "Manual/Manual feed=1" "Auto/Automatic=2"
            ui_close CardInput
            ui_open CardOutput "Card output" Hopper
            choices CardOutput "Hopper/Output hopper=0" "Manual/Taken by hand=1"
            ui_close CardOutput
        fi
        levels PrintTemp "Printing temperature" 0 20 1 0 10
        levels Speed "Printing speed" 0 20 1 0 10
        levels ErasingTemp "Erasing temperature" 0 20 1 0 10
        if has quessa; then
            ui_open Erase "Front area to erase" Full
        else
            ui_open Erase "Area to erase" Full
        fi
        erase_choices Erase
        ui_close Erase
        if has quessa; then
            ui_open EraseBack "Back area to erase" Full
            erase_choices EraseBack "CustomBack/Custom area (back mask of cardsetup)=6"
            ui_close EraseBack
        fi
        endgroup Rewritable
    fi

    if has quessa; then
        group "Layers/Card Layers"
        ui_open PrintArea "Front layers" All
        choices PrintArea "All/Colour and rewritable=0" "Colour/Colour only=1" "Rewritable/Rewritable only=2"
        ui_close PrintArea
        ui_open PrintAreaB "Back layers" All
        choices PrintAreaB "All/Colour and rewritable=0" "Colour/Colour only=1" "Rewritable/Rewritable only=2"
        ui_close PrintAreaB
        levels MarginOfNonErasable "Front gap between colour and erase area (dots)" 0 30 1 0 2
        levels MarginOfNonErasableB "Back gap between colour and erase area (dots)" 0 30 1 0 2
        levels MarginOfErasable "Front erase area shrunk at its edges (dots)" 0 30 1 0 2
        levels MarginOfErasableB "Back erase area shrunk at its edges (dots)" 0 30 1 0 2
        levels HorOffsetOfErasable "Front erase area moved sideways (dots)" -30 30 1 30 0
        levels HorOffsetOfErasableB "Back erase area moved sideways (dots)" -30 30 1 30 0
        levels VerOffsetOfErasable "Front erase area moved lengthwise (dots)" -30 30 1 30 0
        levels VerOffsetOfErasableB "Back erase area moved lengthwise (dots)" -30 30 1 30 0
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
