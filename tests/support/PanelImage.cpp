/*
 * Turns decoded panel commands into RGB PNG files through libpng. WritePanelPngs picks out each
 * Panel or PanelFrame command, names its file from the command's index and colour code, and hands
 * it to WritePanelPng. WritePanelPng maps each 8-bit ink amount onto a blend from white paper to
 * the ink colour that the code selects. The model table's retransfer flag sets the row order.
 */
#include "PanelImage.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "Job/ModelTable.h"

namespace sim {

namespace {

struct Ink {
    const char* code;
    uint8_t rgb[3];
};

// Colour of full ink per panel code; anything else prints grey.
const Ink INKS[] = {
    {"Yellow", {0xFF, 0xE0, 0x00}},
    {"Magenta", {0xE0, 0x00, 0x90}},
    {"Cyan", {0x00, 0xA0, 0xE0}},
    {"Black", {0x00, 0x00, 0x00}},
};
const uint8_t SPECIAL_INK[3] = {0x80, 0x80, 0x80};

const uint8_t* InkOf(const std::string& code)
{
    for (const Ink& ink : INKS) {
        if (code == ink.code) {
            return ink.rgb;
        }
    }
    return SPECIAL_INK;
}

bool IsPanel(const Command& cmd)
{
    return cmd.kind == Kind::Panel || cmd.kind == Kind::PanelFrame;
}

} // namespace

bool WritePanelPng(const Command& panel, const std::string& path, bool bottomUp)
{
    // A non-panel command, zero size or no data gives no file, and false tells WritePanelPngs to
    // leave the name out.
    if (!IsPanel(panel) || panel.width == 0 || panel.height == 0 || panel.data.empty()) {
        return false;
    }
    const size_t width = panel.width;
    const size_t height = panel.height;
    // Rows may be padded, so the bytes per row come from the data size: 10 rows in 1200 bytes give
    // a pitch of 120 even for a width of 100. A pitch below the width means the data is too short.
    const size_t pitch = panel.data.size() / height;
    if (pitch < width) {
        return false;
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports later errors by longjmp back to this point, so the write struct and the file
    // are released on that path as well as after a failed create.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const uint8_t* ink = InkOf(panel.colorCode);
    std::vector<png_byte> row(width * 3);
    for (size_t y = 0; y < height; ++y) {
        // With bottomUp, image row 0 comes from the last data row.
        const size_t from = bottomUp ? height - 1 - y : y;
        const uint8_t* src = panel.data.data() + from * pitch;
        // As an example, cyan's red channel is 0x00, so an amount of 128 gives 255 - 255*128/255 =
        // 127, while an amount of 0 leaves the paper at 255.
        for (size_t x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // White paper darkened towards the ink by the amount laid down.
                row[x * 3 + c] = static_cast<png_byte>(255 - (255 - ink[c]) * src[x] / 255);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}

std::vector<std::string> WritePanelPngs(const std::vector<Command>& commands, printer_t model,
                                        const std::string& folder)
{
    // The retransfer models send their rows in page order; the others the
    // last page row first.
    const bool bottomUp = !ModelOf(model).retransfer;
    std::vector<std::string> names;
    for (const Command& cmd : commands) {
        if (!IsPanel(cmd)) {
            continue;
        }
        char name[64];
        // %02zu pads the index to two digits, so index 3 with code Cyan gives "03-Cyan.png".
        // snprintf cuts any name longer than 63 characters.
        snprintf(name, sizeof(name), "%02zu-%s.png", cmd.index, cmd.colorCode.empty() ? "panel" : cmd.colorCode.c_str());
        // Slashes and spaces in a code would make a subfolder path or an awkward file name, so
        // they become underscores.
        for (char* p = name; *p; ++p) {
            if (*p == '/' || *p == ' ') {
                *p = '_';
            }
        }
        // Panels that fail to write are left out of the list, so the list can hold fewer names
        // than there are panels.
        if (WritePanelPng(cmd, folder + "/" + name, bottomUp)) {
            names.emplace_back(name);
        }
    }
    return names;
}

} // namespace sim
