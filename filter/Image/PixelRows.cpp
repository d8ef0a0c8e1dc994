/*
 * Per-row passes over 3-byte pixels: swap the first and third byte of each pixel, turn pure-black
 * pixels white while marking them 255 in a separate plane, and split a row into three inverted
 * single-byte planes. Each public pass runs an SSSE3 version over whole blocks of 16 pixels when
 * the build targets x86 with a GCC-style compiler and UseSsse3() is true. A plain loop then
 * finishes the remaining pixels. Both versions write the same bytes, so the switch between them
 * changes only speed.
 */
#include "Image/PixelRows.h"
#include "Image/PixelRowsTesting.h"

#include <cstddef>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Only these builds see the SSSE3 code, UseSsse3() or the mask table; elsewhere every pass is the
// plain loop alone.
#define TARVO_ROWS_SSSE3 1
#include <immintrin.h>
#endif

namespace pixelrows {

namespace {

void SwapRedBluePlain(byte* row, size_t width)
{
    for (size_t x = 0; x < width; ++x, row += 3) {
        const byte first = row[0];
        row[0] = row[2];
        row[2] = first;
    }
}

// A pixel is taken only when all three bytes are 0 and, with a mask, its mask byte equals
// maskBlack. black[x] is written for every pixel, as 255 or 0, so the caller need not clear it.
void TakeBlackPlain(byte* row, size_t width, const byte* mask, byte maskBlack, byte* black)
{
    for (size_t x = 0; x < width; ++x, row += 3) {
        const bool take = (row[0] | row[1] | row[2]) == 0 && (!mask || mask[x] == maskBlack);
        black[x] = take ? 255 : 0;
        if (take)
            row[0] = row[1] = row[2] = 255;
    }
}

// Each plane byte is 255 minus the source byte: byte 0 goes to yellow, byte 1 to magenta and byte
// 2 to cyan.
void SplitYmcPlain(const byte* row, size_t width, byte* yellow, byte* magenta, byte* cyan)
{
    for (size_t x = 0; x < width; ++x, row += 3) {
        yellow[x] = static_cast<byte>(255 - row[0]);
        magenta[x] = static_cast<byte>(255 - row[1]);
        cyan[x] = static_cast<byte>(255 - row[2]);
    }
}

#ifdef TARVO_ROWS_SSSE3

// Sixteen pixels are 48 bytes, three vectors. Byte shuffles move each byte
// to its place; a lane of -128 gives 0, so a result vector is the OR of the
// shuffles of the vectors its bytes come from.
struct ShuffleMasks {
    // Swap: result vector o from source vector v.
    alignas(16) signed char swap[3][3][16];
    // Channel c of the sixteen pixels from source vector v.
    alignas(16) signed char channel[3][3][16];
    // A byte per pixel spread over the pixel's three bytes, result vector o.
    alignas(16) signed char spread[3][16];

    // The masks are built at compile time, so the shuffles need no setup at run time. j is the
    // byte's place among the 48, and from is the source byte it takes.
    constexpr ShuffleMasks() : swap(), channel(), spread()
    {
        for (int o = 0; o < 3; ++o) {
            for (int lane = 0; lane < 16; ++lane) {
                const int j = 16 * o + lane;
                // This swaps the first and third byte within each pixel. For example, j = 15
                // (pixel 5, byte 0) gives from = 17, lane 1 of the second vector, and j = 17 gives
                // from = 15, lane 15 of the first.
                const int from = 3 * (j / 3) + 2 - j % 3;
                for (int v = 0; v < 3; ++v)
                    swap[o][v][lane] = static_cast<signed char>(from / 16 == v ? from % 16 : -128);
                // Lane j of the 48 bytes belongs to pixel j / 3, so that pixel's flag byte fills
                // all three of its bytes.
                spread[o][lane] = static_cast<signed char>(j / 3);
            }
        }
        for (int c = 0; c < 3; ++c) {
            for (int lane = 0; lane < 16; ++lane) {
                // Channel c of pixel lane sits at byte 3 * lane + c. For example, lane 10 of
                // channel 2 is byte 32, lane 0 of the third vector.
                const int from = 3 * lane + c;
                for (int v = 0; v < 3; ++v)
                    channel[c][v][lane] = static_cast<signed char>(from / 16 == v ? from % 16 : -128);
            }
        }
    }
};

constexpr ShuffleMasks kMasks;

// Whether the passes take the SSSE3 blocks: asked of the processor once;
// only the tests change it (PixelRowsTesting.h).
bool& UseSsse3()
{
    // The processor is asked only on the first call; later calls return the same flag, which
    // ForcePlain may overwrite.
    static bool s_use = __builtin_cpu_supports("ssse3");
    return s_use;
}

// The aligned load relies on the alignas(16) of every mask row in ShuffleMasks.
__attribute__((target("ssse3"))) inline __m128i Mask(const signed char (&m)[16])
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}

__attribute__((target("ssse3"))) inline __m128i Channel(int c, __m128i a, __m128i b, __m128i d)
{
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, Mask(kMasks.channel[c][0])),
                                     _mm_shuffle_epi8(b, Mask(kMasks.channel[c][1]))),
                        _mm_shuffle_epi8(d, Mask(kMasks.channel[c][2])));
}

__attribute__((target("ssse3"))) size_t SwapRedBlueSsse3(byte* row, size_t width)
{
    size_t x = 0;
    // A block is taken only while 16 whole pixels remain, so the three 16-byte loads and stores
    // stay within the row's 3 * width bytes. The count returned tells the caller where the plain
    // loop starts.
    for (; x + 16 <= width; x += 16) {
        __m128i* p = reinterpret_cast<__m128i*>(row + 3 * x);
        const __m128i a = _mm_loadu_si128(p);
        const __m128i b = _mm_loadu_si128(p + 1);
        const __m128i d = _mm_loadu_si128(p + 2);
        // The first 16 output bytes draw only on source bytes 0 to 17, so the third vector adds
        // nothing here; likewise the last vector needs only the second and third.
        const __m128i o0 = _mm_or_si128(_mm_shuffle_epi8(a, Mask(kMasks.swap[0][0])),
                                        _mm_shuffle_epi8(b, Mask(kMasks.swap[0][1])));
        const __m128i o1 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, Mask(kMasks.swap[1][0])),
                                                     _mm_shuffle_epi8(b, Mask(kMasks.swap[1][1]))),
                                        _mm_shuffle_epi8(d, Mask(kMasks.swap[1][2])));
        const __m128i o2 = _mm_or_si128(_mm_shuffle_epi8(b, Mask(kMasks.swap[2][1])),
                                        _mm_shuffle_epi8(d, Mask(kMasks.swap[2][2])));
        _mm_storeu_si128(p, o0);
        _mm_storeu_si128(p + 1, o1);
        _mm_storeu_si128(p + 2, o2);
    }
    return x;
}

__attribute__((target("ssse3"))) size_t TakeBlackSsse3(byte* row, size_t width, const byte* mask, byte maskBlack,
                                                       byte* black)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i maskValue = _mm_set1_epi8(static_cast<char>(maskBlack));
    size_t x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i* p = reinterpret_cast<__m128i*>(row + 3 * x);
        __m128i a = _mm_loadu_si128(p);
        __m128i b = _mm_loadu_si128(p + 1);
        __m128i d = _mm_loadu_si128(p + 2);
        const __m128i any = _mm_or_si128(_mm_or_si128(Channel(0, a, b, d), Channel(1, a, b, d)), Channel(2, a, b, d));
        // A byte comparison gives 0xFF for each pixel whose three bytes ORed together are 0, and
        // 0x00 otherwise.
        __m128i take = _mm_cmpeq_epi8(any, zero);
        if (mask)
            take = _mm_and_si128(take, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + x)),
                                                      maskValue));
        // 0xFF and 0x00 are exactly the 255 and 0 that the plain loop writes to black.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(black + x), take);
        // The row is rewritten only when at least one of the 16 pixels was taken.
        if (_mm_movemask_epi8(take) != 0) {
            // ORing a taken pixel's bytes with 0xFF makes them 255. An untaken pixel's bytes are
            // ORed with 0, so they keep their values.
            a = _mm_or_si128(a, _mm_shuffle_epi8(take, Mask(kMasks.spread[0])));
            b = _mm_or_si128(b, _mm_shuffle_epi8(take, Mask(kMasks.spread[1])));
            d = _mm_or_si128(d, _mm_shuffle_epi8(take, Mask(kMasks.spread[2])));
            _mm_storeu_si128(p, a);
            _mm_storeu_si128(p + 1, b);
            _mm_storeu_si128(p + 2, d);
        }
    }
    return x;
}

__attribute__((target("ssse3"))) size_t SplitYmcSsse3(const byte* row, size_t width, byte* yellow, byte* magenta,
                                                      byte* cyan)
{
    // XOR with 0xFF equals 255 minus the byte, the plain loop's result.
    const __m128i ones = _mm_set1_epi8(-1);
    size_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i* p = reinterpret_cast<const __m128i*>(row + 3 * x);
        const __m128i a = _mm_loadu_si128(p);
        const __m128i b = _mm_loadu_si128(p + 1);
        const __m128i d = _mm_loadu_si128(p + 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(yellow + x), _mm_xor_si128(Channel(0, a, b, d), ones));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(magenta + x), _mm_xor_si128(Channel(1, a, b, d), ones));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cyan + x), _mm_xor_si128(Channel(2, a, b, d), ones));
    }
    return x;
}

#endif

} // namespace

namespace testonly {

bool Ssse3Available()
{
#ifdef TARVO_ROWS_SSSE3
    return __builtin_cpu_supports("ssse3");
#else
    return false;
#endif
}

void ForcePlain(bool plain)
{
#ifdef TARVO_ROWS_SSSE3
    // Plain is forced when asked for, and SSSE3 is turned on only when the processor has it.
    UseSsse3() = !plain && Ssse3Available();
#else
    (void)plain;
#endif
}

} // namespace testonly

void SwapRedBlue(byte* row, uint width)
{
    size_t x = 0;
#ifdef TARVO_ROWS_SSSE3
    if (UseSsse3())
        x = SwapRedBlueSsse3(row, width);
#endif
    // For example, with width 37 the block pass does pixels 0 to 31 and returns 32, and the plain
    // loop does the last 5.
    SwapRedBluePlain(row + 3 * x, width - x);
}

void TakeBlack(byte* row, uint width, const byte* mask, byte maskBlack, byte* black)
{
    size_t x = 0;
#ifdef TARVO_ROWS_SSSE3
    if (UseSsse3())
        x = TakeBlackSsse3(row, width, mask, maskBlack, black);
#endif
    // Every pointer, and the mask when given, is moved on by the same x pixels so the plain loop
    // continues where the blocks stopped.
    TakeBlackPlain(row + 3 * x, width - x, mask ? mask + x : nullptr, maskBlack, black + x);
}

void SplitYmc(const byte* row, uint width, byte* yellow, byte* magenta, byte* cyan)
{
    size_t x = 0;
#ifdef TARVO_ROWS_SSSE3
    if (UseSsse3())
        x = SplitYmcSsse3(row, width, yellow, magenta, cyan);
#endif
    SplitYmcPlain(row + 3 * x, width - x, yellow + x, magenta + x, cyan + x);
}

} // namespace pixelrows
