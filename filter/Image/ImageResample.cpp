// Scaling of an image to a new size.
//
// The arithmetic is pinned so that every build gives the same bytes: scale
// factors and sample positions in single precision, weights and sums in
// double, summed separably (along each source row first, then down the
// columns of those row sums), then truncated and clamped.
//
// Along each axis a destination coordinate is a list of pieces, each with a
// weight and a list of taps (source index, weight):
// - growing in both directions: one piece of weight 1 at the sample
//   position; box takes the nearest pixel, Lanczos the twelve taps around it;
//   no division;
// - otherwise: the span [pos - scale/2, pos + scale/2] cut at pixel
//   boundaries; each piece weighs its length and takes its own pixel, or,
//   with Lanczos when only one direction shrinks, the twelve taps around its
//   centre; the sum is divided by the span's length, so that an area of one
//   value keeps that value exactly.
// A value is then (sum over pieces of weight * (sum over taps of w * v)) / d,
// first along the row, then down the column.
#include "Image/ximage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace {

const double kPi = 3.14159265358979323846;

// Work beyond this many multiply-adds means a degenerate size (a picture
// thousands of times longer than wide); such an image is left as it is.
const uint64_t kMaxResampleWork = 1ull << 30;

// Lanczos window, a = 6: exactly 1 at 0, exactly 0 at the other integers
// and beyond 6.
double LanczosWeight(double t)
{
    if (t <= -6.0 || t >= 6.0)
        return 0.0;
    if (t == std::floor(t))
        return t == 0.0 ? 1.0 : 0.0;
    double a = kPi * t;
    double b = a / 6.0;
    return (std::sin(a) / a) * (std::sin(b) / b);
}

int ClampIndex(double k, uint size)
{
    if (k < 0)
        return 0;
    if (k > static_cast<double>(size) - 1)
        return static_cast<int>(size) - 1;
    return static_cast<int>(k);
}

struct Tap {
    int index;
    double weight;
};

struct Piece {
    double weight;
    uint firstTap;
    uint endTap;
};

struct AxisKernel {
    std::vector<Tap> taps;
    std::vector<Piece> pieces;
    std::vector<uint> firstPiece; // one more entry than destination coordinates
    std::vector<double> divisor;
    std::vector<int> lo;
    std::vector<int> hi;
};

void AddLanczosTaps(AxisKernel& k, double centre, uint size)
{
    double base = std::floor(centre);
    for (int i = -5; i <= 6; ++i) {
        double pos = base + i;
        double w = LanczosWeight(pos - centre);
        // A zero weight adds nothing to the sum, so it is left out.
        if (w != 0.0)
            k.taps.push_back(Tap{ClampIndex(pos, size), w});
    }
}

AxisKernel BuildAxis(uint srcSize, uint dstSize, float scale, bool area, bool lanczos)
{
    AxisKernel k;
    k.firstPiece.reserve(dstSize + 1);
    k.divisor.reserve(dstSize);
    for (uint d = 0; d < dstSize; ++d) {
        k.firstPiece.push_back(static_cast<uint>(k.pieces.size()));
        float pos = (static_cast<float>(d) + 0.5f) * scale - 0.5f;
        if (!area) {
            uint first = static_cast<uint>(k.taps.size());
            if (lanczos)
                AddLanczosTaps(k, pos, srcSize);
            else
                k.taps.push_back(Tap{ClampIndex(std::ceil(pos - 0.5f), srcSize), 1.0});
            k.pieces.push_back(Piece{1.0, first, static_cast<uint>(k.taps.size())});
            k.divisor.push_back(1.0);
        } else {
            float half = scale / 2.0f;
            double a = pos - half;
            double b = pos + half;
            double first = std::floor(a + 0.5);
            double last = std::floor(b + 0.5);
            for (double p = first; p <= last; p += 1.0) {
                double lo = std::max(a, p - 0.5);
                double hi = std::min(b, p + 0.5);
                double len = hi - lo;
                if (!(len > 0.0))
                    continue;
                uint t0 = static_cast<uint>(k.taps.size());
                if (lanczos)
                    AddLanczosTaps(k, (lo + hi) / 2.0, srcSize);
                else
                    k.taps.push_back(Tap{ClampIndex(p, srcSize), 1.0});
                k.pieces.push_back(Piece{len, t0, static_cast<uint>(k.taps.size())});
            }
            k.divisor.push_back(b - a);
        }
        int lo = static_cast<int>(srcSize) - 1;
        int hi = 0;
        for (uint p = k.firstPiece.back(); p < k.pieces.size(); ++p) {
            for (uint t = k.pieces[p].firstTap; t < k.pieces[p].endTap; ++t) {
                lo = std::min(lo, k.taps[t].index);
                hi = std::max(hi, k.taps[t].index);
            }
        }
        if (lo > hi)
            lo = hi;
        k.lo.push_back(lo);
        k.hi.push_back(hi);
    }
    k.firstPiece.push_back(static_cast<uint>(k.pieces.size()));
    return k;
}

// Nearest palette entry by the sum of squared differences; the lowest
// index among equals.
class PaletteMatcher {
public:
    explicit PaletteMatcher(const std::vector<RgbQuad>& palette) : m_palette(palette) {}

    byte Nearest(byte blue, byte green, byte red)
    {
        uint key = (static_cast<uint>(blue) << 16) | (static_cast<uint>(green) << 8) | red;
        auto it = m_cache.find(key);
        if (it != m_cache.end())
            return it->second;
        uint best = 0;
        long bestDist = -1;
        for (uint i = 0; i < m_palette.size(); ++i) {
            long db = static_cast<long>(blue) - m_palette[i].blue;
            long dg = static_cast<long>(green) - m_palette[i].green;
            long dr = static_cast<long>(red) - m_palette[i].red;
            long dist = db * db + dg * dg + dr * dr;
            if (bestDist < 0 || dist < bestDist) {
                bestDist = dist;
                best = i;
            }
        }
        m_cache.emplace(key, static_cast<byte>(best));
        return static_cast<byte>(best);
    }

private:
    const std::vector<RgbQuad>& m_palette;
    std::unordered_map<uint, byte> m_cache;
};

// Row sums of one source row of ch-byte pixels into dstWidth * ch values.
// A lone piece of weight 1 over a divisor of 1 adds and divides by nothing,
// so it takes the tap sum as it stands.
template <uint ch>
void RowSums(const AxisKernel& kx, const byte* px, uint dstWidth, double* __restrict dst)
{
    for (uint dx = 0; dx < dstWidth; ++dx, dst += ch) {
        const uint p0 = kx.firstPiece[dx];
        const uint p1 = kx.firstPiece[dx + 1];
        if (p1 == p0 + 1 && kx.pieces[p0].weight == 1.0 && kx.divisor[dx] == 1.0) {
            double sum[ch] = {};
            for (uint t = kx.pieces[p0].firstTap; t < kx.pieces[p0].endTap; ++t) {
                const byte* v = px + static_cast<size_t>(kx.taps[t].index) * ch;
                for (uint c = 0; c < ch; ++c)
                    sum[c] += kx.taps[t].weight * v[c];
            }
            for (uint c = 0; c < ch; ++c)
                dst[c] = sum[c];
            continue;
        }
        double acc[ch] = {};
        for (uint p = p0; p < p1; ++p) {
            const Piece& piece = kx.pieces[p];
            double sum[ch] = {};
            for (uint t = piece.firstTap; t < piece.endTap; ++t) {
                const byte* v = px + static_cast<size_t>(kx.taps[t].index) * ch;
                for (uint c = 0; c < ch; ++c)
                    sum[c] += kx.taps[t].weight * v[c];
            }
            for (uint c = 0; c < ch; ++c)
                acc[c] += piece.weight * sum[c];
        }
        for (uint c = 0; c < ch; ++c)
            dst[c] = acc[c] / kx.divisor[dx];
    }
}

// Adds w * h to sum, element by element.
void AddScaled(double* __restrict sum, const double* __restrict h, double w, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        sum[i] += w * h[i];
}

} // namespace

bool xImage::Resample(uint dstWidth, uint dstHeight, InterpolationMethod method)
{
    PixelBuffer& src = m_xImage;
    if (src.Empty() || dstWidth == 0 || dstHeight == 0)
        return true;
    if (src.width == dstWidth && src.height == dstHeight)
        return true;
    if (!PixelBuffer::SizeAllowed(dstWidth, dstHeight, src.bpp))
        return true;

    const uint sw = src.width;
    const uint sh = src.height;
    const float sx = static_cast<float>(sw) / static_cast<float>(dstWidth);
    const float sy = static_cast<float>(sh) / static_cast<float>(dstHeight);
    const bool area = !(sx <= 1.0f && sy <= 1.0f);
    const bool lanczos = method == IM_LANCZOS && !(sx > 1.0f && sy > 1.0f);

    // Colours come through the palette; a grey palette needs one channel,
    // and the grey ramp of an 8-bit image is read as it stands.
    const bool palette = src.bpp < 24;
    const bool grey = palette && src.IsGreyPalette();
    const bool direct = !palette || (src.bpp == 8 && src.IsRampPalette());
    const uint ch = (palette && grey) ? 1 : 3;

    // Bound the work (and with it the kernels) before building anything.
    const uint64_t perTap = lanczos ? 12 : 1;
    const uint64_t tapsX = area ? (static_cast<uint64_t>(std::ceil(sx)) + 2) * perTap : perTap;
    const uint64_t tapsY = area ? (static_cast<uint64_t>(std::ceil(sy)) + 2) * perTap : perTap;
    const uint64_t rowDoubles = static_cast<uint64_t>(dstWidth) * ch;
    const uint64_t work = static_cast<uint64_t>(sh) * rowDoubles * tapsX +
                          static_cast<uint64_t>(dstHeight) * rowDoubles * tapsY;
    if (work > kMaxResampleWork)
        return true;

    AxisKernel kx = BuildAxis(sw, dstWidth, sx, area, lanczos);
    AxisKernel ky = BuildAxis(sh, dstHeight, sy, area, lanczos);

    uint span = 1;
    for (uint d = 0; d < dstHeight; ++d)
        span = std::max<uint>(span, static_cast<uint>(ky.hi[d] - ky.lo[d] + 1));
    if (rowDoubles * span * sizeof(double) > PixelBuffer::kMaxDataSize)
        return true;

    PixelBuffer out;
    if (!out.CreateToFill(dstWidth, dstHeight, src.bpp))
        return true;
    out.palette = src.palette;

    // Row sums of source rows, kept in a ring that holds every row one
    // destination row needs.
    std::vector<double> ring(rowDoubles * span);
    std::vector<long long> ringRow(span, -1);
    std::vector<byte> line(static_cast<size_t>(sw) * ch);
    auto rowSums = [&](int r) -> const double* {
        uint slot = static_cast<uint>(r) % span;
        double* dst = ring.data() + rowDoubles * slot;
        if (ringRow[slot] == r)
            return dst;
        ringRow[slot] = r;
        const byte* row = src.Row(static_cast<uint>(r));
        const byte* px = row;
        if (!direct) {
            for (uint x = 0; x < sw; ++x) {
                const RgbQuad& e = src.palette[src.Index(x, static_cast<uint>(r))];
                if (ch == 1) {
                    line[x] = e.blue;
                } else {
                    line[3 * x] = e.blue;
                    line[3 * x + 1] = e.green;
                    line[3 * x + 2] = e.red;
                }
            }
            px = line.data();
        }
        if (ch == 1)
            RowSums<1>(kx, px, dstWidth, dst);
        else
            RowSums<3>(kx, px, dstWidth, dst);
        return dst;
    };

    std::vector<byte> lut(256);
    if (palette && grey) {
        for (uint v = 0; v < 256; ++v) {
            uint best = 0;
            uint bestDist = 0xFFFFFFFFu;
            for (uint i = 0; i < src.palette.size(); ++i) {
                uint d = static_cast<uint>(std::abs(static_cast<int>(v) - src.palette[i].blue));
                if (d < bestDist) {
                    bestDist = d;
                    best = i;
                }
            }
            lut[v] = static_cast<byte>(best);
        }
    }
    PaletteMatcher matcher(src.palette);

    std::vector<double> acc(rowDoubles);
    std::vector<double> sum(rowDoubles);
    for (uint dy = 0; dy < dstHeight; ++dy) {
        const uint p0 = ky.firstPiece[dy];
        const uint p1 = ky.firstPiece[dy + 1];
        std::fill(acc.begin(), acc.end(), 0.0);
        if (p1 == p0 + 1 && ky.pieces[p0].weight == 1.0) {
            // A lone piece of weight 1: its tap sum is the total.
            for (uint t = ky.pieces[p0].firstTap; t < ky.pieces[p0].endTap; ++t)
                AddScaled(acc.data(), rowSums(ky.taps[t].index), ky.taps[t].weight, rowDoubles);
        } else {
            for (uint p = p0; p < p1; ++p) {
                const Piece& piece = ky.pieces[p];
                std::fill(sum.begin(), sum.end(), 0.0);
                for (uint t = piece.firstTap; t < piece.endTap; ++t)
                    AddScaled(sum.data(), rowSums(ky.taps[t].index), ky.taps[t].weight, rowDoubles);
                AddScaled(acc.data(), sum.data(), piece.weight, rowDoubles);
            }
        }
        const double d = ky.divisor[dy];
        byte* dst = out.Row(dy);
        if (!palette) {
            for (size_t i = 0; i < rowDoubles; ++i)
                dst[i] = TruncByte(acc[i] / d);
        } else if (ch == 1) {
            for (uint x = 0; x < dstWidth; ++x)
                out.SetIndex(x, dy, lut[TruncByte(acc[x] / d)]);
        } else {
            for (uint x = 0; x < dstWidth; ++x) {
                const double* v = acc.data() + 3 * static_cast<size_t>(x);
                out.SetIndex(x, dy, matcher.Nearest(TruncByte(v[0] / d), TruncByte(v[1] / d),
                                                    TruncByte(v[2] / d)));
            }
        }
    }
    src = std::move(out);
    return true;
}
