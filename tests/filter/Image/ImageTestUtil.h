// Small helpers shared by the image tests.
#ifndef TARVO_TESTS_IMAGE_TESTUTIL_H
#define TARVO_TESTS_IMAGE_TESTUTIL_H

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Image/ximage.h"
#include "Log/log4z.h"

namespace imgtest {

// An 8-bit grey image from rows of values.
inline xImage Grey(const std::vector<std::vector<int>>& rows)
{
    // Width comes from the first row and height from the number of rows, so every row is expected
    // to be as long as the first; each value is cast to byte, so 256 would store 0.
    xImage img;
    img.Create(static_cast<uint>(rows[0].size()), static_cast<uint>(rows.size()), 8);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            img.GetScanLine(static_cast<int>(y))[x] = static_cast<byte>(rows[y][x]);
    return img;
}

// Reads only the first GetWidth bytes of each row, so row padding is left out; for an 8-bit image
// this undoes Grey.
inline std::vector<std::vector<int>> GreyRows(xImage& img)
{
    std::vector<std::vector<int>> rows(img.GetHeight(), std::vector<int>(img.GetWidth()));
    for (uint y = 0; y < img.GetHeight(); ++y)
        for (uint x = 0; x < img.GetWidth(); ++x)
            rows[y][x] = img.GetScanLine(static_cast<int>(y))[x];
    return rows;
}

// Channels in the byte order of a 24-bit pixel, blue first. They are held as int so that test
// tables can list them and compare them with ==.
struct Bgr {
    int b, g, r;
    bool operator==(const Bgr& o) const { return b == o.b && g == o.g && r == o.r; }
};

inline std::ostream& operator<<(std::ostream& os, const Bgr& c)
{
    return os << "(" << c.b << "," << c.g << "," << c.r << ")";
}

// Pixel x starts at byte 3 * x of row y. Nothing checks x or y against the image size, and values
// above 255 wrap when cast.
inline void SetBgr(xImage& img, uint x, uint y, Bgr c)
{
    byte* p = img.GetScanLine(static_cast<int>(y)) + 3 * x;
    p[0] = static_cast<byte>(c.b);
    p[1] = static_cast<byte>(c.g);
    p[2] = static_cast<byte>(c.r);
}

inline Bgr GetBgr(xImage& img, uint x, uint y)
{
    const byte* p = img.GetScanLine(static_cast<int>(y)) + 3 * x;
    return Bgr{p[0], p[1], p[2]};
}

// Palette index of a pixel of a 1, 4 or 8-bit image.
inline uint IndexAt(xImage& img, uint x, uint y)
{
    const byte* row = img.GetScanLine(static_cast<int>(y));
    // 1-bit rows keep the leftmost pixel in the top bit: x = 10 reads byte 1, shifted right by 7 -
    // 2 = 5. At 4 bits an even x is the high nibble and an odd x the low one, so x = 3 reads
    // row[1] & 15. Any other depth reads one byte per pixel.
    switch (img.GetBpp()) {
    case 1:
        return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
        return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
    default:
        return row[x];
    }
}

// Palette index of a pixel of a 1-bit image.
inline int Bit(xImage& img, uint x, uint y)
{
    return static_cast<int>(IndexAt(img, x, y));
}

inline void SetBit(xImage& img, uint x, uint y, int v)
{
    byte& b = img.GetScanLine(static_cast<int>(y))[x / 8];
    // The same top-bit-first order as IndexAt: x = 10 gives byte 1 with mask 0x20. Only that bit
    // changes, and any nonzero v sets it.
    byte m = static_cast<byte>(0x80 >> (x % 8));
    b = v ? (b | m) : (b & ~m);
}

// Random pixels; the row padding, bits included, stays 0 as in every image
// the filter makes.
inline void FillRandom(xImage& img, std::mt19937& rng)
{
    std::uniform_int_distribution<int> d(0, 255);
    // Byte i of a row holds bits 8i to 8i+7. A byte wholly past usedBits is zeroed. A byte that
    // straddles it keeps only its top usedBits - bit bits. Example at 1 bpp and width 5: usedBits
    // is 5, and byte 0 is masked with 0xFF00 >> 5, whose low byte 0xF8 keeps five bits. At 24 bpp
    // and width 5, usedBits is 120, so any byte from 15 on is zeroed.
    const uint usedBits = img.GetWidth() * img.GetBpp();
    for (uint y = 0; y < img.GetHeight(); ++y) {
        byte* row = img.GetScanLine(static_cast<int>(y));
        for (uint i = 0; i < img.GetPitch(); ++i) {
            uint bit = i * 8;
            byte v = static_cast<byte>(d(rng));
            if (bit >= usedBits)
                v = 0;
            else if (bit + 8 > usedBits)
                v = static_cast<byte>(v & (0xFF00 >> (usedBits - bit)));
            row[i] = v;
        }
    }
}

inline std::vector<byte> Bytes(xImage& img)
{
    // The copy runs over GetDataSize bytes, padding included, so the comparisons in the tests also
    // catch stray padding bytes. An empty image gives an empty vector without reading GetBits.
    if (img.IsEmpty())
        return {};
    return std::vector<byte>(img.GetBits(), img.GetBits() + img.GetDataSize());
}

// A private folder for fixtures, removed with its files at the end.
class TempDir {
public:
    TempDir()
    {
        // TMPDIR is used only when set and non-empty. mkdtemp rewrites the XXXXXX in place, hence
        // the writable, NUL-ended copy of the template. On failure m_path stays empty and the
        // destructor does nothing.
        const char* base = getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/tarvo-image-XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()))
            m_path = buf.data();
    }
    ~TempDir()
    {
        if (m_path.empty())
            return;
        // Every entry but . and .. is unlinked before rmdir. rmdir can only succeed once the
        // folder is empty.
        if (DIR* d = opendir(m_path.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string name = e->d_name;
                if (name != "." && name != "..")
                    unlink((m_path + "/" + name).c_str());
            }
            closedir(d);
        }
        rmdir(m_path.c_str());
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

inline bool WriteFile(const std::string& path, const std::vector<byte>& data)
{
    // "wb" creates or truncates the file, so empty data still leaves an empty file. fclose always
    // runs, and the result is true only when every byte was written and the close succeeded.
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = data.empty() || fwrite(data.data(), 1, data.size(), f) == data.size();
    return fclose(f) == 0 && ok;
}

// Points the filter's logger at a private folder, so these tests never
// touch the log file that every job shares.
class PrivateLog : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The path is given a trailing slash. With the name "image", the log goes to a file in
        // m_dir, which lives as long as this environment object.
        log4z::ILog4zManager::getInstance()->setLoggerPath(log4z::LOG4Z_MAIN_LOGGER_ID,
                                                           (m_dir.Path() + "/").c_str());
        log4z::ILog4zManager::getInstance()->setLoggerName(log4z::LOG4Z_MAIN_LOGGER_ID, "image");
    }

private:
    TempDir m_dir;
};

} // namespace imgtest

#endif
