// Byte-order swap, saturation, centring, ICC conversion and the blur group.
#include "Image/ximage.h"

#include <fcntl.h>
#include <lcms2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Image/PixelRows.h"
#include "Log/log4z.h"

namespace {

// Messages of Little CMS since the process began.
unsigned long s_cmsMessages = 0;

// Little CMS reports its own errors through a process-wide handler; this
// sends them to the filter's log, never to standard error.
void LogCmsMessage(cmsContext, cmsUInt32Number, const char* text)
{
    ++s_cmsMessages;
    FILTER_LOG(LOG_LEVEL_DEBUG, "lcms: %s", text ? text : "");
}

void RouteCmsMessagesToLog()
{
    static const bool s_installed = [] {
        cmsSetLogErrorHandler(LogCmsMessage);
        return true;
    }();
    (void)s_installed;
}

// Profiles above this size are read by Little CMS alone and never kept.
constexpr size_t kMaxKeptProfile = 16u << 20;

// The bytes of a profile file, so that a file rewritten in place with its
// size and modification time put back is told from the one before. False
// for anything but a readable regular file of at most kMaxKeptProfile
// bytes: a pipe or a device is left to Little CMS alone.
bool ReadProfileBytes(const char* path, std::vector<byte>& bytes)
{
    bytes.clear();
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<unsigned long long>(st.st_size) <= kMaxKeptProfile;
    try {
        if (ok)
            bytes.reserve(static_cast<size_t>(st.st_size));
        byte chunk[16384];
        while (ok) {
            const ssize_t n = read(fd, chunk, sizeof(chunk));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            // A file that grew past the cap since fstat.
            ok = bytes.size() + static_cast<size_t>(n) <= kMaxKeptProfile;
            if (ok)
                bytes.insert(bytes.end(), chunk, chunk + n);
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    close(fd);
    if (!ok)
        std::vector<byte>().swap(bytes);
    return ok;
}

// The two profiles a transform is built from, as paths and bytes.
struct ProfilePair {
    std::string pathIn;
    std::string pathOut;
    std::vector<byte> in;
    std::vector<byte> out;

    bool Read(const char* fileIn, const char* fileOut)
    {
        pathIn = fileIn;
        pathOut = fileOut;
        return ReadProfileBytes(fileIn, in) && ReadProfileBytes(fileOut, out);
    }
    bool operator==(const ProfilePair& o) const
    {
        return pathIn == o.pathIn && pathOut == o.pathOut && in == o.in && out == o.out;
    }
};

// The profiles stay the same through a job, and building their transform
// costs more than converting a page: the last transform built is kept for
// the same two files with the same bytes. One that failed, or that Little
// CMS had something to say about, is built again each time, so that its
// log lines come again. Every handle shares the transform it is given, so
// keeping another one never takes it from a handle still converting.
class TransformCache {
public:
    std::shared_ptr<void> Find(const ProfilePair& files) const
    {
        if (m_transform && m_files == files)
            return m_transform;
        return nullptr;
    }
    void Keep(ProfilePair files, std::shared_ptr<void> transform)
    {
        m_files = std::move(files);
        m_transform = std::move(transform);
    }

private:
    ProfilePair m_files;
    std::shared_ptr<void> m_transform;
};

TransformCache s_transforms;

// A transform from the profile files, logging why there is none.
cmsHTRANSFORM BuildTransform(const char* pathIn, const char* pathOut)
{
    cmsHPROFILE in = cmsOpenProfileFromFile(pathIn, "r");
    if (!in) {
        FILTER_LOG(LOG_LEVEL_ERROR, "OpenProfileFromFile %s failed", pathIn);
        return nullptr;
    }
    cmsHPROFILE out = cmsOpenProfileFromFile(pathOut, "r");
    if (!out) {
        FILTER_LOG(LOG_LEVEL_ERROR, "OpenProfileFromFile %s failed", pathOut);
        cmsCloseProfile(in);
        return nullptr;
    }
    cmsHTRANSFORM transform = cmsCreateTransform(in, TYPE_BGR_8, out, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    if (!transform)
        FILTER_LOG(LOG_LEVEL_ERROR, "cmsCreateTransform failed");
    return transform;
}

// The kept transform when both files hold the bytes it was built from,
// else a new one, kept when the build was clean and the files did not
// change under it.
std::shared_ptr<void> OpenShared(const char* pathIn, const char* pathOut)
{
    ProfilePair files;
    const bool read = files.Read(pathIn, pathOut);
    if (read) {
        if (std::shared_ptr<void> kept = s_transforms.Find(files))
            return kept;
    }
    // Little CMS reads the files itself, so that every log line is its own.
    const unsigned long messages = s_cmsMessages;
    cmsHTRANSFORM built = BuildTransform(pathIn, pathOut);
    if (!built)
        return nullptr;
    std::shared_ptr<void> transform(built, [](void* t) { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(t)); });
    ProfilePair after;
    if (read && s_cmsMessages == messages && after.Read(pathIn, pathOut) && after == files)
        s_transforms.Keep(std::move(files), transform);
    return transform;
}

} // namespace

bool xImage::ConvertRgbAndBgr()
{
    PixelBuffer& img = m_xImage;
    if (img.bpp < 24)
        return false;
    FILTER_LOG(LOG_LEVEL_DEBUG, "ConvertRgbAndBgr height: %d, width: %d", img.height, img.width);
    for (uint y = 0; y < img.height; ++y)
        pixelrows::SwapRedBlue(img.Row(y), img.width);
    return true;
}

bool xImage::ConvertRgbAndBgrFlipped()
{
    PixelBuffer& img = m_xImage;
    if (img.bpp < 24)
        return false;
    FILTER_LOG(LOG_LEVEL_DEBUG, "ConvertRgbAndBgr height: %d, width: %d", img.height, img.width);
    SwapRows(true);
    return true;
}

void xImage::AdjustSaturate(int value)
{
    FreeImage_AdjustSaturate(value);
}

void xImage::FreeImage_AdjustSaturate(int nParameter)
{
    PixelBuffer& img = m_xImage;
    if (img.bpp != 24)
        return;
    PixelBuffer out;
    if (!out.CreateToFill(img.width, img.height, 24))
        return;
    const double p = nParameter / 100.0;
    for (uint y = 0; y < img.height; ++y) {
        const byte* src = img.Row(y);
        byte* dst = out.Row(y);
        for (uint x = 0; x < img.width; ++x, src += 3, dst += 3) {
            int mx = std::max(std::max(src[0], src[1]), src[2]);
            int mn = std::min(std::min(src[0], src[1]), src[2]);
            if (mx == mn) {
                memcpy(dst, src, 3);
                continue;
            }
            double delta = (mx - mn) / 255.0;
            double s = (mx + mn) / 255.0;
            double lightness = s / 2.0;
            double denominator = lightness < 0.5 ? s : 2.0 - s;
            double saturation = delta / denominator;
            double l255 = lightness * 255.0;
            for (int c = 0; c < 3; ++c) {
                double v = src[c];
                double nv;
                if (p >= 0) {
                    double a = 1.0 / (saturation + p >= 1.0 ? saturation : 1.0 - p) - 1.0;
                    nv = v + (v - l255) * a;
                } else {
                    nv = l255 + (v - l255) * (1.0 + p);
                }
                dst[c] = TruncByte(nv);
            }
        }
    }
    img = std::move(out);
}

bool xImage::CenFormat(int dstWidth, int dstHeight)
{
    PixelBuffer& img = m_xImage;
    if (img.bpp != 8 && img.bpp != 24)
        return false;
    PixelBuffer out;
    if (dstWidth > 0 && dstHeight > 0 &&
        out.CreateToFill(static_cast<uint>(dstWidth), static_cast<uint>(dstHeight), img.bpp)) {
        std::fill(out.data.begin(), out.data.end(), 255);
        const int64_t w = img.width;
        const int64_t h = img.height;
        const int64_t bytes = img.bpp / 8;
        const int64_t cw = std::min<int64_t>(w, dstWidth);
        const int64_t sx0 = std::max<int64_t>(0, w - dstWidth) / 2;
        const int64_t sy0 = std::max<int64_t>(0, h - dstHeight) / 2;
        const int64_t dx0 = std::max<int64_t>(0, dstWidth - w) / 2;
        const int64_t dy0 = std::max<int64_t>(0, dstHeight - h) / 2;
        for (int64_t k = 0; sy0 + k < h && dy0 + k < dstHeight; ++k)
            memcpy(out.Row(static_cast<uint>(dy0 + k)) + dx0 * bytes,
                   img.Row(static_cast<uint>(sy0 + k)) + sx0 * bytes, static_cast<size_t>(cw * bytes));
    }
    img = std::move(out);
    return true;
}

xColourTransform::~xColourTransform()
{
    Close();
}

void xColourTransform::Close()
{
    m_transform.reset();
}

bool xColourTransform::Open(const char* pathIn, const char* pathOut)
{
    RouteCmsMessagesToLog();
    Close();
    if (!pathIn || !pathOut)
        return false;
    // Without memory for the handle the page fails (std::bad_alloc); it is
    // not printed unconverted.
    m_transform = OpenShared(pathIn, pathOut);
    return m_transform != nullptr;
}

// The padding after the row's pixels comes out cleared.
void xColourTransform::ConvertRow(byte* row, uint width, uint pitch) const
{
    cmsDoTransform(static_cast<cmsHTRANSFORM>(m_transform.get()), row, row, width);
    const size_t used = static_cast<size_t>(width) * 3;
    memset(row + used, 0, pitch - used);
}

// Converts the pixels in place, row by row.
bool xImage::ColorTransform(const char* pathIn, const char* pathOut)
{
    PixelBuffer& img = m_xImage;
    if (!pathIn || !pathOut || img.bpp != 24) {
        RouteCmsMessagesToLog();
        return false;
    }
    xColourTransform transform;
    return transform.Open(pathIn, pathOut) && ColorTransform(transform);
}

bool xImage::ColorTransform(const xColourTransform& transform)
{
    PixelBuffer& img = m_xImage;
    if (!transform.IsOpen() || img.bpp != 24)
        return false;
    for (uint y = 0; y < img.height; ++y)
        transform.ConvertRow(img.Row(y), img.width, img.pitch);
    return true;
}

int xImage::gen_convolve_matrix(float radius, float** cmatrix_p)
{
    if (!cmatrix_p)
        return 0;
    const double sd = std::fabs(radius * 0.5) + 0.25;
    const double reach = 2.0 * sd;
    int n = 2 * static_cast<int>(std::ceil(reach - 0.5)) + 1;
    if (n < 1)
        n = 1;
    float* cmatrix = new float[n];
    const int half = n / 2;
    const double twoVar = 2.0 * sd * sd;
    for (int i = half + 1; i < n; ++i) {
        double base = i - std::floor(n / 2.0) - 0.5;
        double sum = 0.0;
        for (int j = 1; j <= 50; ++j) {
            double arg = base + 0.02 * j;
            if (arg <= reach)
                sum += std::exp(-(arg * arg) / twoVar);
        }
        cmatrix[i] = static_cast<float>(sum / 50.0);
        cmatrix[n - 1 - i] = cmatrix[i];
    }
    double centre = 0.0;
    for (int j = 0; j <= 50; ++j) {
        double arg = 0.5 + 0.02 * j;
        centre += std::exp(-(arg * arg) / twoVar);
    }
    cmatrix[half] = static_cast<float>(centre / 51.0);
    double total = 0.0;
    for (int i = 0; i < n; ++i)
        total += cmatrix[i];
    for (int i = 0; i < n; ++i)
        cmatrix[i] = static_cast<float>(cmatrix[i] / total);
    *cmatrix_p = cmatrix;
    return n;
}

float* xImage::gen_lookup_table(float* cmatrix, int cmatrix_length)
{
    if (!cmatrix || cmatrix_length < 1)
        return nullptr;
    float* table = new float[static_cast<size_t>(cmatrix_length) * 256];
    for (int i = 0; i < cmatrix_length; ++i) {
        for (int v = 0; v < 256; ++v)
            table[i * 256 + v] = static_cast<float>(v) * cmatrix[i];
    }
    return table;
}

void xImage::blur_line(float* ctable, float* cmatrix, int cmatrix_length, byte* cur_col,
                       byte* dest_col, int y, int bytes)
{
    if (!ctable || !cmatrix || !cur_col || !dest_col || cmatrix_length < 1 || y < 1 || bytes < 1)
        return;
    const int n = cmatrix_length;
    const int half = n / 2;
    auto store = [](double v) { return TruncByte(v + 0.5); };

    if (y < n) {
        // A line shorter than the kernel.
        for (int r = 0; r < y; ++r) {
            for (int b = 0; b < bytes; ++b) {
                double sum = 0.0;
                double scale = 0.0;
                for (int k = 0; k < y; ++k) {
                    if (std::abs(k - r) > half)
                        continue;
                    sum += cur_col[k * bytes + b] * static_cast<double>(cmatrix[k]);
                    scale += cmatrix[k + half - r];
                }
                dest_col[r * bytes + b] = store(sum / scale);
            }
        }
        return;
    }
    for (int r = 0; r < y; ++r) {
        const bool edge = r < half || r + half >= y;
        for (int b = 0; b < bytes; ++b) {
            double sum = 0.0;
            if (edge) {
                double scale = 0.0;
                for (int j = 0; j < n; ++j) {
                    int k = r - half + j;
                    if (k < 0 || k >= y)
                        continue;
                    sum += cmatrix[j] * static_cast<double>(cur_col[k * bytes + b]);
                    scale += cmatrix[j];
                }
                sum /= scale;
            } else {
                for (int j = 0; j < n; ++j)
                    sum += ctable[j * 256 + cur_col[(r - half + j) * bytes + b]];
            }
            dest_col[r * bytes + b] = store(sum);
        }
    }
}

bool xImage::GetCol(byte* pCol, uint x)
{
    const PixelBuffer& img = m_xImage;
    if (!pCol || img.Empty() || img.bpp < 8 || x >= img.width)
        return false;
    const uint bytes = img.bpp / 8;
    for (uint y = 0; y < img.height; ++y)
        memcpy(pCol + static_cast<size_t>(y) * bytes, img.Row(y) + static_cast<size_t>(x) * bytes, bytes);
    return true;
}

bool xImage::SetCol(byte* pCol, uint x)
{
    PixelBuffer& img = m_xImage;
    if (!pCol || img.Empty() || img.bpp < 8 || x >= img.width)
        return false;
    const uint bytes = img.bpp / 8;
    for (uint y = 0; y < img.height; ++y)
        memcpy(img.Row(y) + static_cast<size_t>(x) * bytes, pCol + static_cast<size_t>(y) * bytes, bytes);
    return true;
}

bool xImage::GaussianBlur(float radius)
{
    PixelBuffer& img = m_xImage;
    if (img.bpp != 8 && img.bpp != 24)
        return false;
    float* cmatrix = nullptr;
    int n = gen_convolve_matrix(radius, &cmatrix);
    FILTER_LOG(LOG_LEVEL_DEBUG, "After gen_convolve_matrix");
    float* ctable = gen_lookup_table(cmatrix, n);
    FILTER_LOG(LOG_LEVEL_DEBUG, "After gen_lookup_table");

    const int bytes = static_cast<int>(img.bpp / 8);
    xImage rowsBlurred(*this);
    for (uint y = 0; y < img.height; ++y)
        blur_line(ctable, cmatrix, n, img.Row(y), rowsBlurred.m_xImage.Row(y), static_cast<int>(img.width),
                  bytes);
    FILTER_LOG(LOG_LEVEL_DEBUG, "After height blur_line");

    std::vector<byte> column(static_cast<size_t>(img.height) * bytes);
    std::vector<byte> blurred(column.size());
    for (uint x = 0; x < img.width; ++x) {
        rowsBlurred.GetCol(column.data(), x);
        blur_line(ctable, cmatrix, n, column.data(), blurred.data(), static_cast<int>(img.height), bytes);
        SetCol(blurred.data(), x);
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "After GetWidth blur_line");
    delete[] cmatrix;
    delete[] ctable;
    FILTER_LOG(LOG_LEVEL_DEBUG, "After free");
    return true;
}

bool xImage::UnsharpMask(float radius, float amount, int threshold)
{
    PixelBuffer& img = m_xImage;
    if (img.bpp != 8 && img.bpp != 24)
        return false;
    xImage blurred(*this);
    FILTER_LOG(LOG_LEVEL_DEBUG, "Before GaussianBlur");
    bool ok = blurred.GaussianBlur(radius);
    FILTER_LOG(LOG_LEVEL_DEBUG, "After GaussianBlur");
    if (!ok || img.width == 0 || img.height == 0)
        return false;
    const std::vector<byte>& soft = blurred.m_xImage.data;
    for (size_t i = 0; i < img.data.size(); ++i) {
        int v = img.data[i];
        int d = v - soft[i];
        if (std::abs(d) >= threshold)
            img.data[i] = TruncByte(v + d * static_cast<double>(amount));
    }
    return true;
}
