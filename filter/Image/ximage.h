// The filter's image object: pages, ink planes, panels and masks are all
// xImage objects. Pixel rows are padded to 4 bytes; 24-bit pixels hold blue,
// green, red; images below 24 bits carry a palette.
#ifndef TARVO_IMAGE_XIMAGE_H
#define TARVO_IMAGE_XIMAGE_H

#include <memory>
#include <vector>

#include "Image/PixelBuffer.h"

// Inclusive bounds from GetValidRect; the ribbons also use it as x, y,
// width and height of a panel band.
typedef struct tagXRECT {
    int left;
    int top;
    int right;
    int bottom;
} XRECT;

// Which mask value marks the area to keep in CombiMask.
typedef enum mask_valid_e {
    MASK_VALID_BLACK = 0,
    MASK_VALID_WHITE = 255,
} mask_valid_t;

// Colour type of an image, as GetColorType reports it.
typedef enum FREE_IMAGE_COLOR_TYPE {
    FIC_MINISWHITE = 0,
    FIC_MINISBLACK = 1,
    FIC_RGB = 2,
    FIC_PALETTE = 3,
    FIC_RGBALPHA = 4,
    FIC_CMYK = 5,
} FREE_IMAGE_COLOR_TYPE;

// File format of Load and Save. Load reads a BMP, and a PNG, JPEG or TIFF
// file recognised by its first bytes, whatever the format asked for.
enum ENUM_CXIMAGE_FORMATS {
    CXIMAGE_FORMAT_UNKNOWN = 0,
    CXIMAGE_FORMAT_BMP = 1,
};

// Interpolation of Resample. Any other value interpolates like IM_BOX.
enum InterpolationMethod {
    IM_LANCZOS = 6,
    IM_BOX = 7,
};

// Edge rule of Resample: pixels outside the image repeat the nearest edge
// pixel. Resample always applies it.
enum EdgeMethod {
    OM_REPEAT = 5,
};

// A colour transform from one ICC profile file to another, 8-bit blue,
// green, red in and out, perceptual: the transform of the last pair of
// files is kept and handed out again while both files hold the same bytes.
// Open logs why there is none, Little CMS's own messages included.
class xColourTransform {
public:
    xColourTransform() = default;
    ~xColourTransform();
    xColourTransform(const xColourTransform&) = delete;
    xColourTransform& operator=(const xColourTransform&) = delete;

    bool Open(const char* pathIn, const char* pathOut);
    bool IsOpen() const { return m_transform != nullptr; }
    // Converts a row of width 24-bit pixels in place.
    void ConvertRow(byte* row, uint width, uint pitch) const;

private:
    void Close();

    // The Little CMS transform, shared with the kept one and every other
    // handle of the same files: it is deleted when the last one lets go.
    std::shared_ptr<void> m_transform;
};

class xImage {
public:
    // Lifetime and copying.
    xImage();
    xImage(byte* img, uint pitch, uint width, uint height, uint bpp);
    ~xImage();

    bool Create(uint width, uint height, uint bpp);
    // Create for a caller that then writes every pixel byte of every row of
    // an 8 or 24-bit image: the rows are not cleared first, only their
    // padding is.
    bool CreateToFill(uint width, uint height, uint bpp);
    void Destory();
    bool CopyTo(xImage* pDstImg, bool copyData = true);
    bool IsEmpty() const;

    // Access.
    byte* GetBits();
    const byte* GetBits() const;
    byte* GetScanLine(int scanLine);
    const byte* GetScanLine(int scanLine) const;
    uint GetWidth() const;
    uint GetHeight() const;
    uint GetPitch() const;
    uint GetBpp() const;
    uint GetDataSize() const;
    static uint BytePerLine(uint width, uint bpp);
    FREE_IMAGE_COLOR_TYPE GetColorType() const;

    // Palette of an image below 24 bits (null on a 24-bit or empty image).
    const RgbQuad* GetPalette() const;
    uint GetPaletteSize() const;
    bool SetPaletteColor(uint index, byte blue, byte green, byte red);

    // Files.
    bool Load(const char* filename, ENUM_CXIMAGE_FORMATS fif = CXIMAGE_FORMAT_BMP);
    bool Save(const char* name, ENUM_CXIMAGE_FORMATS fif = CXIMAGE_FORMAT_BMP, int mask = -1);

    // Operations on the pixel container.
    bool AdjustBrightness(int value);
    bool AdjustContrast(int value);
    bool ToGray();
    bool Invert();
    bool FlipVertical();
    bool Rotate(double angle);
    bool Thresdhold(byte value);
    bool Resample(uint dstWidth, uint dstHeight, InterpolationMethod method);
    bool To24Bits();

    // Colour, geometry and halftone.
    bool ConvertRgbAndBgr();
    // ConvertRgbAndBgr and then FlipVertical, in one pass over the rows.
    bool ConvertRgbAndBgrFlipped();
    void AdjustSaturate(int value);
    void FreeImage_AdjustSaturate(int nParameter);
    bool CenFormat(int dstWidth, int dstHeight);
    bool ColorTransform(const char* pathIn, const char* pathOut);
    bool ColorTransform(const xColourTransform& transform);
    bool Dither(int type);
    bool OrderDitherByte(int maskType);
    bool Thresdhold8Bits(byte value);
    bool GaussianBlur(float radius);
    bool UnsharpMask(float radius, float amount, int threshold);
    bool GetCol(byte* pCol, uint x);
    bool SetCol(byte* pCol, uint x);
    static int gen_convolve_matrix(float radius, float** cmatrix_p);
    static float* gen_lookup_table(float* cmatrix, int cmatrix_length);
    static void blur_line(float* ctable, float* cmatrix, int cmatrix_length, byte* cur_col,
                          byte* dest_col, int y, int bytes);

    // Planes and masks.
    bool ExtractBlack(xImage* pkMask, xImage* pkImg);
    bool ExtractYMC(xImage* pxImgY, xImage* pxImgM, xImage* pxImgC);
    // In one pass over the rows of a 24-bit page, the same bytes as
    // ExtractBlack(pkMask, pkImg) when pkImg is given, then ColorTransform
    // with the open transform when one is given, then ExtractYMC.
    bool ExtractPlanes(xImage* pkMask, xImage* pkImg, const xColourTransform* pTransform, xImage* pxImgY,
                       xImage* pxImgM, xImage* pxImgC);
    XRECT GetValidRect(bool invert = false);
    bool CombiMask(xImage* pMask, mask_valid_t maskValid, int neighbor, byte value);
    bool EnlargeWhite(int enlarge, byte pix);
    bool Offset(int horOffset, int verOffset);
    bool ExtractValidBytes(std::vector<byte>& validData, bool flip = false,
                           uint validBytesPerLine = 0, uint validHeight = 0);

    // Raw-buffer helpers: pixel (x, y) lies at byte y * pitch + x * bytesPerPix;
    // a pitch of 0 means rows without padding (width * bytesPerPix).
    static bool SetNeighborEmpty(byte* pData, int x, int y, int width, int height, int neighbor,
                                 int bytesPerPix, byte value, int pitch = 0);
    static bool SetHDirectEmpty(byte* pData, int x, int y, int width, int height, int neighbor,
                                int bytesPerPix, byte value, int pitch = 0);
    static bool NearPixel(const byte* pData, int x, int y, int width, int height, byte pix,
                          int pitch = 0);

private:
    bool ApplyToneTable(int brightness, int contrast);
    bool LoadBmp(const std::vector<byte>& file);
    bool LoadPng(const char* filename);
    bool LoadJpeg(const char* filename);
    bool LoadTiff(const char* filename);
    void GrowArea(const std::vector<byte>& seeds, int reach, byte value);
    void SwapRows(bool swapColours);

    PixelBuffer m_xImage;
};

#endif
