// Reading a picture file: BMP with a reader of our own; PNG, JPEG and TIFF
// through their libraries, recognised by the file's first bytes. Every size
// in a file is outside input: it is checked in 64 bits against the image
// size limit before anything is allocated, and nothing is read past the
// file's end.
#include "Image/ximage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace {

// A BMP file larger than this cannot hold an image within the size limit.
const uint64_t kMaxBmpFile = 2 * PixelBuffer::kMaxDataSize;

// Keeps reading after short reads and retries on EINTR; an error, or an end of file before size
// bytes (a file that shrank), returns false.
bool ReadWholeFile(int fd, uint64_t size, std::vector<byte>& out)
{
    out.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// ---- BMP -------------------------------------------------------------

class ByteReader {
public:
    // Holds a reference: the vector must outlive the reader. No access is bounds-checked, so each
    // caller first checks that the bytes lie inside Size().
    explicit ByteReader(const std::vector<byte>& data) : m_data(data) {}
    uint64_t Size() const { return m_data.size(); }
    // Little-endian, as every BMP field is.
    uint U16(uint64_t at) const { return m_data[at] | (m_data[at + 1] << 8); }
    uint U32(uint64_t at) const
    {
        return static_cast<uint>(m_data[at]) | (static_cast<uint>(m_data[at + 1]) << 8) |
               (static_cast<uint>(m_data[at + 2]) << 16) | (static_cast<uint>(m_data[at + 3]) << 24);
    }
    const byte* At(uint64_t at) const { return m_data.data() + at; }

private:
    const std::vector<byte>& m_data;
};

// One colour channel of a 16- or 32-bit pixel, widened to 8 bits by
// repeating its bits (so that a full channel gives 255).
struct ChannelMask {
    // The mask as given, the position of its lowest set bit and the length of its run of set bits.
    uint mask = 0;
    uint shift = 0;
    uint bits = 0;

    // Returns false for a mask whose set bits are not one run: 0x07E0 gives shift 5 and bits 6 and
    // passes; 0x0505 stops after one bit with 0x282 left and fails. A zero mask passes with bits
    // 0.
    bool Set(uint m)
    {
        mask = m;
        shift = bits = 0;
        if (m == 0)
            return true;
        while (!((m >> shift) & 1))
            ++shift;
        uint v = m >> shift;
        while (v & 1) {
            ++bits;
            v >>= 1;
        }
        return v == 0; // contiguous
    }

    // A channel under 8 bits is repeated until it fills 8: a 5-bit 31 becomes 1023 over 10 bits,
    // shifted right by 2 to 255; a 5-bit 16 gives 528, then 132. Wider channels keep their top 8
    // bits.
    byte Get(uint pixel) const
    {
        if (bits == 0)
            return 0;
        uint v = (pixel & mask) >> shift;
        if (bits >= 8)
            return static_cast<byte>(v >> (bits - 8));
        uint out = 0;
        uint filled = 0;
        while (filled < 8) {
            out = (out << bits) | v;
            filled += bits;
        }
        return static_cast<byte>(out >> (filled - 8));
    }
};

// The values of the BMP compression field that this reader takes.
enum {
    BMP_RGB = 0,
    BMP_RLE8 = 1,
    BMP_RLE4 = 2,
    BMP_BITFIELDS = 3,
};

// Buffer rows run bottom-up, like a BMP's own, so y is mirrored only for a top-down file. Every
// write is bounds-checked first, since x and y come from the data.
bool DecodeRle(const ByteReader& f, uint64_t offBits, bool rle8, bool topDown, PixelBuffer& img)
{
    const uint64_t end = f.Size();
    const uint64_t width = img.width;
    const uint64_t height = img.height;
    uint64_t p = offBits;
    uint64_t x = 0;
    uint64_t y = 0;
    auto put = [&](uint64_t px, uint index) {
        uint row = static_cast<uint>(topDown ? height - 1 - y : y);
        img.SetIndex(static_cast<uint>(px), row, index);
    };
    for (;;) {
        // Running out of data counts as success only once every row has been ended.
        if (p + 2 > end)
            return y >= height; // data may end right after the last row
        uint count = *f.At(p);
        uint value = *f.At(p + 1);
        p += 2;
        // An encoded run repeats one value; in RLE4 it alternates the high and low nibble: count 5
        // and 0x12 give 1, 2, 1, 2, 1.
        if (count > 0) {
            if (y >= height || x + count > width)
                return false;
            for (uint i = 0; i < count; ++i)
                put(x + i, rle8 ? value : ((i & 1) ? (value & 0x0F) : (value >> 4)));
            x += count;
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            // y may reach height after the last row's end of line, but later pixels are then
            // refused because y >= height.
            if (++y > height)
                return false;
            break;
        case 1: // end of bitmap
            return true;
        // The move goes right and up by two unsigned bytes; x may land at width, which only an end
        // of line can follow.
        case 2: // move
            if (p + 2 > end)
                return false;
            x += *f.At(p);
            y += *f.At(p + 1);
            p += 2;
            if (x > width || y > height)
                return false;
            break;
        default: { // literal run
            // A literal run of value pixels, two to a byte in RLE4; p then skips to an even
            // offset: 3 data bytes advance it by 4.
            uint64_t bytes = rle8 ? value : (value + 1) / 2;
            if (y >= height || x + value > width || p + bytes > end)
                return false;
            for (uint i = 0; i < value; ++i) {
                uint b = *f.At(p + (rle8 ? i : i / 2));
                put(x + i, rle8 ? b : ((i & 1) ? (b & 0x0F) : (b >> 4)));
            }
            x += value;
            p += (bytes + 1) & ~1ull;
            break;
        }
        }
    }
}

// ---- PNG -------------------------------------------------------------

void PngError(png_structp png, png_const_charp)
{
    // Jumps back to the setjmp in ReadPng, so libpng never goes on after an error.
    longjmp(png_jmpbuf(png), 1);
}

// Warnings are dropped.
void PngWarning(png_structp, png_const_charp) {}

// Everything ReadPng fills is kept here, outside its frame, so that a longjmp out of libpng loses
// nothing; LoadPng frees the libpng structures and closes the file.
struct PngJob {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint width = 0;
    uint height = 0;
    int colorType = 0;
    int bitDepth = 0;
    uint bpp = 0; // depth of the image made from it
    std::vector<RgbQuad> palette;
    std::vector<byte> pixels;
    size_t rowBytes = 0;
    std::vector<png_bytep> rows;
};

// All libpng calls live here, so that its error jump skips no C++ frame
// and touches no local variable.
bool ReadPng(PngJob* job)
{
    // Every libpng error lands here and fails the read; nothing after it runs.
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    png_init_io(job->png, job->file);
    png_read_info(job->png, job->info);
    png_uint_32 w = 0;
    png_uint_32 h = 0;
    int interlace = 0;
    png_get_IHDR(job->png, job->info, &w, &h, &job->bitDepth, &job->colorType, &interlace,
                 nullptr, nullptr);
    job->width = w;
    job->height = h;

    if (job->colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = nullptr;
        int count = 0;
        // A paletted file without a palette is refused.
        if (!png_get_PLTE(job->png, job->info, &entries, &count) || count < 1)
            return false;
        // Two entries for a two-colour palette, else 256 with the unused ones black, so every
        // 8-bit index finds an entry.
        job->palette.assign(count == 2 ? 2 : 256, RgbQuad{0, 0, 0, 0});
        for (int i = 0; i < count && i < 256; ++i)
            job->palette[i] = RgbQuad{entries[i].blue, entries[i].green, entries[i].red, 0};
        // With packing each index comes out as a whole byte, even for 1 bpp; LoadPng packs the
        // two-colour case back into bits.
        job->bpp = count == 2 ? 1 : 8;
        if (job->bitDepth < 8)
            png_set_packing(job->png);
    } else if (job->colorType == PNG_COLOR_TYPE_GRAY && job->bitDepth == 1) {
        // Grey 1-bit rows come out packed and are copied as they are.
        job->bpp = 1; // bilevel: packed like our own 1-bit rows
    } else if (job->colorType == PNG_COLOR_TYPE_GRAY ||
               job->colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        job->bpp = 8;
        // Grey is widened to 8 bits, 16-bit samples cut to 8 and alpha dropped, so each row is one
        // byte per pixel.
        png_set_expand_gray_1_2_4_to_8(job->png);
        png_set_strip_16(job->png);
        png_set_strip_alpha(job->png);
    } else {
        job->bpp = 24;
        png_set_strip_16(job->png);
        png_set_strip_alpha(job->png);
        // Colour comes out as 8-bit BGR without alpha, the order of the 24-bit rows.
        png_set_bgr(job->png);
    }
    // Lets png_read_image merge all passes of an interlaced file.
    png_set_interlace_handling(job->png);
    // Applies the transforms set above, so png_get_rowbytes gives the size of the rows as they
    // come out.
    png_read_update_info(job->png, job->info);

    job->rowBytes = png_get_rowbytes(job->png, job->info);
    // Both the image and the row bytes times height, in 64 bits, are checked before anything is
    // allocated.
    if (!PixelBuffer::SizeAllowed(w, h, job->bpp) ||
        static_cast<uint64_t>(job->rowBytes) * h > PixelBuffer::kMaxDataSize)
        return false;
    // One block for all rows, with a pointer to each row inside it.
    job->pixels.resize(job->rowBytes * h);
    job->rows.resize(h);
    for (png_uint_32 r = 0; r < h; ++r)
        job->rows[r] = job->pixels.data() + job->rowBytes * r;
    png_read_image(job->png, job->rows.data());
    return true;
}

// ---- JPEG ------------------------------------------------------------

struct JpegErrors {
    // mgr comes first, so the cinfo->err pointer can be cast back to the whole struct in
    // JpegErrorExit.
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo)
{
    // Returns to the setjmp in ReadJpeg; libjpeg's default exit would end the process.
    longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// Messages are dropped.
void JpegMessage(j_common_ptr) {}

struct JpegJob {
    FILE* file = nullptr;
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    uint width = 0;
    uint height = 0;
    uint components = 0;
    bool cmyk = false;
    bool adobe = false;
    std::vector<byte> pixels;
};

bool ReadJpeg(JpegJob* job)
{
    // Every libjpeg error lands here and fails the read.
    if (setjmp(job->errors.jump))
        return false;
    jpeg_create_decompress(&job->cinfo);
    jpeg_stdio_src(&job->cinfo, job->file);
    jpeg_read_header(&job->cinfo, TRUE);
    // Grey comes out with one component, CMYK and YCCK as CMYK with four, anything else as BGR
    // with three.
    switch (job->cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        job->cinfo.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        job->cinfo.out_color_space = JCS_CMYK;
        job->cmyk = true;
        break;
    default:
        job->cinfo.out_color_space = JCS_EXT_BGR;
        break;
    }
    job->adobe = job->cinfo.saw_Adobe_marker;
    // Gives the output size before start_decompress, so the limit check comes before any pixel
    // buffer is made.
    jpeg_calc_output_dimensions(&job->cinfo);
    job->width = job->cinfo.output_width;
    job->height = job->cinfo.output_height;
    job->components = static_cast<uint>(job->cinfo.output_components);
    uint64_t rowBytes = static_cast<uint64_t>(job->width) * job->components;
    // The buffer size is worked out in 64 bits and checked against the limit before it is
    // allocated.
    if (!PixelBuffer::SizeAllowed(job->width, job->height, job->components == 1 ? 8 : 24) ||
        rowBytes * job->height > PixelBuffer::kMaxDataSize)
        return false;
    jpeg_start_decompress(&job->cinfo);
    job->pixels.resize(static_cast<size_t>(rowBytes * job->height));
    // One scanline per call, each written at its own offset in the buffer.
    while (job->cinfo.output_scanline < job->cinfo.output_height) {
        JSAMPROW row = job->pixels.data() + rowBytes * job->cinfo.output_scanline;
        jpeg_read_scanlines(&job->cinfo, &row, 1);
    }
    jpeg_finish_decompress(&job->cinfo);
    return true;
}

// ---- TIFF ------------------------------------------------------------

int TiffQuiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

} // namespace

// The image is cleared first, so a failure leaves it empty. The format is chosen by the first 8
// bytes; the format argument is not read.
bool xImage::Load(const char* filename, ENUM_CXIMAGE_FORMATS)
{
    m_xImage.Clear();
    if (!filename)
        return false;
    // Non-blocking, so that a FIFO in the mask's place does not wait for a
    // writer; it is refused below as not a regular file.
    int fd = open(filename, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    byte head[8] = {0};
    // pread leaves the file offset at 0, so a BMP is then read whole from its start; files under 8
    // bytes are refused.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 8 &&
              pread(fd, head, sizeof(head), 0) == static_cast<ssize_t>(sizeof(head));
    if (!ok) {
        close(fd);
        return false;
    }

    // The PNG file signature.
    static const byte kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bool result = false;
    // A BMP is read into memory through the open descriptor; the other formats close it and let
    // their library open the file by name.
    if (head[0] == 'B' && head[1] == 'M') {
        std::vector<byte> file;
        uint64_t size = static_cast<uint64_t>(st.st_size);
        // The size is capped before the file is read into memory.
        result = size <= kMaxBmpFile && ReadWholeFile(fd, size, file) && LoadBmp(file);
        close(fd);
    } else {
        close(fd);
        // JPEG starts FF D8 FF; TIFF starts II or MM with 42 (classic) or 43 (BigTIFF), in its own
        // byte order.
        if (memcmp(head, kPng, 8) == 0)
            result = LoadPng(filename);
        else if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
            result = LoadJpeg(filename);
        else if ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
                 (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43)))
            result = LoadTiff(filename);
    }
    // A loader that fails partway leaves nothing behind.
    if (!result)
        m_xImage.Clear();
    return result;
}

bool xImage::LoadBmp(const std::vector<byte>& data)
{
    ByteReader f(data);
    const uint64_t n = f.Size();
    // 26 bytes are the 14-byte file head and the 12-byte core header, the smallest layout read
    // below.
    if (n < 26)
        return false;
    // The offset of the pixel data is at 10 and the header size at 14; only the six header sizes
    // listed pass.
    const uint64_t offBits = f.U32(10);
    const uint64_t hdr = f.U32(14);
    if (hdr != 12 && hdr != 40 && hdr != 52 && hdr != 56 && hdr != 108 && hdr != 124)
        return false;
    if (14 + hdr > n)
        return false;

    int64_t width = 0;
    int64_t height = 0;
    uint planes = 0;
    uint bpp = 0;
    uint compression = BMP_RGB;
    uint64_t colours = 0;
    bool topDown = false;
    uint entrySize = 4;
    // The core header holds 16-bit sizes, has no compression field and 3-byte palette entries.
    if (hdr == 12) {
        width = f.U16(18);
        height = f.U16(20);
        planes = f.U16(22);
        bpp = f.U16(24);
        entrySize = 3;
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24)
            return false;
    } else {
        // The height is signed: negative means rows stored top down. It is negated in 64 bits, so
        // even the most negative 32-bit value cannot overflow.
        width = static_cast<int32_t>(f.U32(18));
        int32_t h = static_cast<int32_t>(f.U32(22));
        topDown = h < 0;
        height = topDown ? -static_cast<int64_t>(h) : h;
        planes = f.U16(26);
        bpp = f.U16(28);
        compression = f.U32(30);
        colours = f.U32(46);
    }
    if (planes != 1 || width <= 0 || height <= 0)
        return false;
    bool depthOk = false;
    // Each compression allows only the depths it is defined for; any other compression value
    // fails.
    switch (compression) {
    case BMP_RGB:
        depthOk = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
        break;
    case BMP_RLE8:
        depthOk = bpp == 8;
        break;
    case BMP_RLE4:
        depthOk = bpp == 4;
        break;
    case BMP_BITFIELDS:
        depthOk = bpp == 16 || bpp == 32;
        break;
    default:
        break;
    }
    if (!depthOk)
        return false;

    uint64_t pos = 14 + hdr;
    ChannelMask red;
    ChannelMask green;
    ChannelMask blue;
    if (compression == BMP_BITFIELDS) {
        // The three masks are always read from offset 54, just after a 40-byte header: for that
        // header they follow it and pos skips them; the larger headers hold them inside.
        uint64_t at = 14 + 40;
        if (hdr == 40) {
            if (pos + 12 > n)
                return false;
            pos += 12;
        }
        // A 16-bit pixel's masks must fit in 16 bits.
        uint limit = bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        uint r = f.U32(at);
        uint g = f.U32(at + 4);
        uint b = f.U32(at + 8);
        if ((r | g | b) & ~limit)
            return false;
        if (!red.Set(r) || !green.Set(g) || !blue.Set(b))
            return false;
    } else if (bpp == 16) {
        // Without masks, 16-bit pixels are 5-5-5 and 32-bit ones 8-8-8.
        red.Set(0x7C00);
        green.Set(0x03E0);
        blue.Set(0x001F);
    } else if (bpp == 32) {
        red.Set(0x00FF0000);
        green.Set(0x0000FF00);
        blue.Set(0x000000FF);
    }

    std::vector<RgbQuad> palette;
    if (bpp <= 8) {
        // A count of 0 means a full palette; more than 2^bpp entries are refused, and the palette
        // must end inside the file and before the pixel data. 4 bpp with count 0 gives 16 entries
        // of 4 bytes.
        uint64_t full = 1ull << bpp;
        if (colours == 0)
            colours = full;
        if (colours > full)
            return false;
        uint64_t palEnd = pos + colours * entrySize;
        if (palEnd > n || palEnd > offBits)
            return false;
        // Padded to 2^bpp with black, so every index the pixels can hold finds an entry.
        palette.assign(full, RgbQuad{0, 0, 0, 0});
        for (uint64_t i = 0; i < colours; ++i) {
            const byte* e = f.At(pos + i * entrySize);
            palette[i] = RgbQuad{e[0], e[1], e[2], 0};
        }
    }
    // The pixel data must start after the headers and palette and inside the file.
    if (offBits < pos || offBits >= n)
        return false;

    // 16- and 32-bit pixels are widened to 24-bit BGR; paletted depths are kept.
    const uint dstBpp = bpp <= 8 ? bpp : 24;
    if (!PixelBuffer::SizeAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height), dstBpp))
        return false;
    PixelBuffer img;
    if (!img.Create(static_cast<uint>(width), static_cast<uint>(height), dstBpp))
        return false;
    if (bpp <= 8)
        img.palette = palette;

    if (compression == BMP_RLE8 || compression == BMP_RLE4) {
        if (!DecodeRle(f, offBits, compression == BMP_RLE8, topDown, img))
            return false;
        m_xImage = std::move(img);
        return true;
    }

    // The file's row stride for its own depth; all rows must lie inside the file before any is
    // copied.
    const uint64_t stride = PixelBuffer::PitchFor(static_cast<uint64_t>(width), bpp);
    if (offBits + stride * static_cast<uint64_t>(height) > n)
        return false;
    for (uint64_t i = 0; i < static_cast<uint64_t>(height); ++i) {
        const byte* src = f.At(offBits + i * stride);
        byte* dst = img.Row(static_cast<uint>(topDown ? height - 1 - i : i));
        switch (bpp) {
        case 1:
        case 4:
        case 8:
            // Indexes are copied unchanged, so the palette keeps its file order.
            memcpy(dst, src, img.pitch);
            break;
        case 24:
            // A 24-bit file row is already BGR, the buffer's order.
            memcpy(dst, src, static_cast<size_t>(width) * 3);
            break;
        case 16:
            for (int64_t x = 0; x < width; ++x, dst += 3) {
                // A 16-bit pixel is little-endian; each channel comes through its mask.
                uint px = src[2 * x] | (src[2 * x + 1] << 8);
                dst[0] = blue.Get(px);
                dst[1] = green.Get(px);
                dst[2] = red.Get(px);
            }
            break;
        default: // 32
            for (int64_t x = 0; x < width; ++x, dst += 3) {
                const byte* s = src + 4 * x;
                uint px = static_cast<uint>(s[0]) | (static_cast<uint>(s[1]) << 8) |
                          (static_cast<uint>(s[2]) << 16) | (static_cast<uint>(s[3]) << 24);
                dst[0] = blue.Get(px);
                dst[1] = green.Get(px);
                dst[2] = red.Get(px);
            }
            break;
        }
    }
    m_xImage = std::move(img);
    return true;
}

bool xImage::LoadPng(const char* filename)
{
    PngJob job;
    job.file = fopen(filename, "rb");
    if (!job.file)
        return false;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (job.png)
        job.info = png_create_info_struct(job.png);
    bool ok = job.png && job.info && ReadPng(&job);
    // Only the structures that were made are passed to be freed.
    png_destroy_read_struct(job.png ? &job.png : nullptr, job.info ? &job.info : nullptr, nullptr);
    fclose(job.file);
    if (!ok)
        return false;

    PixelBuffer img;
    if (!img.Create(job.width, job.height, job.bpp))
        return false;
    if (!job.palette.empty())
        img.palette = job.palette;
    for (uint i = 0; i < job.height; ++i) {
        const byte* src = job.rows[i];
        // PNG rows run top down and the buffer bottom up, so the first file row goes to the last
        // buffer row.
        byte* dst = img.Row(job.height - 1 - i);
        // libpng gave one index byte per pixel; index 1 sets its bit and index 0 sets none.
        if (job.bpp == 1 && job.colorType == PNG_COLOR_TYPE_PALETTE) {
            for (uint x = 0; x < job.width; ++x) {
                if (src[x] == 1)
                    dst[x >> 3] |= static_cast<byte>(0x80 >> (x & 7));
            }
        } else if (job.bpp == 1) {
            memcpy(dst, src, (job.width + 7) / 8);
        } else {
            // Copies no more than the smaller of libpng's row and the buffer row.
            memcpy(dst, src, std::min<size_t>(job.rowBytes, img.pitch));
        }
    }
    m_xImage = std::move(img);
    return true;
}

bool xImage::LoadJpeg(const char* filename)
{
    JpegJob job;
    // The struct is zeroed and its error handlers set before the file is opened or libjpeg is
    // entered.
    memset(&job.cinfo, 0, sizeof(job.cinfo));
    job.cinfo.err = jpeg_std_error(&job.errors.mgr);
    job.errors.mgr.error_exit = JpegErrorExit;
    job.errors.mgr.output_message = JpegMessage;
    job.file = fopen(filename, "rb");
    if (!job.file)
        return false;
    bool ok = ReadJpeg(&job);
    jpeg_destroy_decompress(&job.cinfo);
    fclose(job.file);
    if (!ok)
        return false;

    PixelBuffer img;
    if (!img.Create(job.width, job.height, job.components == 1 ? 8 : 24))
        return false;
    const size_t rowBytes = static_cast<size_t>(job.width) * job.components;
    for (uint i = 0; i < job.height; ++i) {
        const byte* src = job.pixels.data() + rowBytes * i;
        byte* dst = img.Row(job.height - 1 - i);
        // One or three components are already grey or BGR.
        if (job.components == 1 || job.components == 3) {
            memcpy(dst, src, rowBytes);
        } else if (job.cmyk && job.components == 4) {
            // Adobe files store the inks inverted.
            for (uint x = 0; x < job.width; ++x, src += 4, dst += 3) {
                // Each ink is scaled by k: an Adobe file with c = 55 and m, y and k at 255 gives
                // blue 255, green 255 and red 55.
                uint c = job.adobe ? src[0] : 255u - src[0];
                uint m = job.adobe ? src[1] : 255u - src[1];
                uint y = job.adobe ? src[2] : 255u - src[2];
                uint k = job.adobe ? src[3] : 255u - src[3];
                dst[0] = static_cast<byte>(y * k / 255);
                dst[1] = static_cast<byte>(m * k / 255);
                dst[2] = static_cast<byte>(c * k / 255);
            }
        } else {
            // Any other component count fails the load and the partly filled buffer is dropped.
            return false;
        }
    }
    m_xImage = std::move(img);
    return true;
}

bool xImage::LoadTiff(const char* filename)
{
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts)
        return false;
    // Errors and warnings are silenced, and no single allocation by libtiff may pass the image
    // size limit.
    TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffQuiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(PixelBuffer::kMaxDataSize));
    TIFF* tif = TIFFOpenExt(filename, "r", opts);
    TIFFOpenOptionsFree(opts);
    if (!tif)
        return false;

    uint32_t w = 0;
    uint32_t h = 0;
    uint16_t photometric = 0;
    uint16_t bps = 1;
    uint16_t spp = 1;
    uint16_t extra = 0;
    uint16_t* extraTypes = nullptr;
    // Width, length and photometric must be present; depth, samples and extra samples fall back to
    // the TIFF defaults.
    bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) &&
              TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    // Extra samples such as alpha do not count as colour, so grey with alpha is still grey.
    const int colourSamples = static_cast<int>(spp) - static_cast<int>(extra);
    const bool greyKind = (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
                          colourSamples == 1;
    const bool bilevel = greyKind && bps == 1;
    const bool paletted = photometric == PHOTOMETRIC_PALETTE && bps >= 1 && bps <= 8;

    std::vector<RgbQuad> palette;
    uint bpp = 24;
    if (bilevel) {
        bpp = 1;
        // For min-is-white, entry 0 is white, so index 0 stays white.
        byte first = photometric == PHOTOMETRIC_MINISWHITE ? 255 : 0;
        palette = {RgbQuad{first, first, first, 0},
                   RgbQuad{static_cast<byte>(255 - first), static_cast<byte>(255 - first),
                           static_cast<byte>(255 - first), 0}};
    } else if (greyKind) {
        bpp = 8;
    } else if (paletted && ok) {
        uint16_t* r = nullptr;
        uint16_t* g = nullptr;
        uint16_t* b = nullptr;
        // The colour map has 2^bps entries per channel.
        uint count = 1u << bps;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) {
            ok = false;
        } else {
            // Colour maps with no value above 255 hold 8-bit values.
            bool eight = true;
            // If every value is under 256 they are used as they are; otherwise each takes its top
            // byte: 65535 becomes 255.
            for (uint i = 0; i < count; ++i)
                eight = eight && r[i] < 256 && g[i] < 256 && b[i] < 256;
            bpp = count == 2 ? 1 : 8;
            palette.assign(bpp == 1 ? 2 : 256, RgbQuad{0, 0, 0, 0});
            for (uint i = 0; i < count; ++i) {
                auto v = [eight](uint16_t c) { return static_cast<byte>(eight ? c : c >> 8); };
                palette[i] = RgbQuad{v(b[i]), v(g[i]), v(r[i]), 0};
            }
        }
    }

    // The RGBA raster needs 4 bytes per pixel, which is checked before it is allocated.
    ok = ok && PixelBuffer::SizeAllowed(w, h, bpp) &&
         static_cast<uint64_t>(w) * h * 4 <= PixelBuffer::kMaxDataSize;
    std::vector<uint32_t> raster;
    if (ok) {
        raster.resize(static_cast<size_t>(w) * h);
        // Bottom-left origin: raster row 0 is the picture's bottom row.
        ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_BOTLEFT, 1) != 0;
    }
    TIFFClose(tif);
    PixelBuffer img;
    // Create is not reached when the checks failed.
    if (!ok || !img.Create(w, h, bpp))
        return false;

    // Walking from the top index down lets the lowest index win for a colour listed twice. The key
    // packs red, green and blue the way the raster packs its pixels.
    std::map<uint32_t, uint> indexOf;
    if (paletted) {
        img.palette = palette;
        for (uint i = static_cast<uint>(palette.size()); i-- > 0;) {
            const RgbQuad& e = palette[i];
            indexOf[e.red | (e.green << 8) | (e.blue << 16)] = i;
        }
    } else if (bilevel) {
        img.palette = palette;
    }
    for (uint y = 0; y < h; ++y) {
        const uint32_t* src = raster.data() + static_cast<size_t>(y) * w;
        byte* dst = img.Row(y);
        for (uint x = 0; x < w; ++x) {
            uint32_t px = src[x];
            byte r = static_cast<byte>(TIFFGetR(px));
            if (bilevel) {
                // Entry 1 is the white one for min-is-black and entry 0 for min-is-white, so the
                // index flips with photometric.
                bool white = r >= 128;
                img.SetIndex(x, y, (photometric == PHOTOMETRIC_MINISWHITE) ? !white : white);
            } else if (greyKind) {
                // A grey pixel has equal channels in the raster, so red alone gives its value.
                dst[x] = r;
            } else if (paletted) {
                auto it = indexOf.find(px & 0x00FFFFFFu);
                // A colour found in no entry becomes index 0.
                img.SetIndex(x, y, it == indexOf.end() ? 0 : it->second);
            } else {
                dst[3 * x] = static_cast<byte>(TIFFGetB(px));
                dst[3 * x + 1] = static_cast<byte>(TIFFGetG(px));
                dst[3 * x + 2] = r;
            }
        }
    }
    m_xImage = std::move(img);
    return true;
}
