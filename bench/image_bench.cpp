// Time per pixel of the image operations at the models' page sizes, each
// next to a plain memcpy of the same bytes measured in the same run.
//
//   build/bench/image_bench [--benchmark_filter=Resample]
//
// Counters: ns_per_px is the operation's time per pixel of the larger of its
// input and output; x_memcpy is its time over that of copying those bytes.
#include <benchmark/benchmark.h>

#include <lcms2.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Image/ximage.h"

namespace {

// A steady clock, so a reading never jumps when the system time is set.
typedef std::chrono::steady_clock Clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Median time of copying n bytes between two buffers already touched.
double CopySeconds(size_t n)
{
    std::vector<byte> src(n, 1);
    std::vector<byte> dst(n, 2);
    std::vector<double> times;
    // Fifteen rounds; after sorting, index 7 is the median, so a slow first touch or an interrupt
    // at either end does not count.
    for (int i = 0; i < 15; ++i) {
        // Writes one source byte between copies; i % n keeps the index inside the buffer for any n
        // of at least 1.
        src[i % n] = static_cast<byte>(i);
        auto t0 = Clock::now();
        memcpy(dst.data(), src.data(), n);
        auto t1 = Clock::now();
        // Keeps the compiler from dropping a memcpy whose result is never read.
        benchmark::DoNotOptimize(dst.data());
        times.push_back(Seconds(t0, t1));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A card-like page: colour gradients, and black text blocks.
xImage Page(uint w, uint h)
{
    xImage img;
    img.Create(w, h, 24);
    for (uint y = 0; y < h; ++y) {
        byte* row = img.GetScanLine(static_cast<int>(y));
        for (uint x = 0; x < w; ++x) {
            // One band of 24 rows in every five is text (rows 48–71, 168–191, …), and in it two of
            // every three 6-pixel column groups are black, only inside the middle 80% of the
            // width: for w = 656, x from 66 to 589.
            bool text = (y / 24) % 5 == 2 && (x / 6) % 3 != 0 && x > w / 10 && x < w * 9 / 10;
            // Off the text, x*255/w runs 0 to 254 across the row, the second channel ramps down
            // the page and the third along the diagonal.
            row[3 * x] = text ? 0 : static_cast<byte>(x * 255 / w);
            row[3 * x + 1] = text ? 0 : static_cast<byte>(y * 255 / h);
            row[3 * x + 2] = text ? 0 : static_cast<byte>((x + y) * 7);
        }
    }
    return img;
}

xImage Grey(uint w, uint h)
{
    xImage img = Page(w, h);
    // Same gradients and text as Page, so grey and colour inputs of a size differ only in depth.
    img.ToGray();
    return img;
}

// An 8-bit mask: black with a white card-shaped window and a few holes.
xImage Mask(uint w, uint h)
{
    xImage img;
    img.Create(w, h, 8);
    for (uint y = 0; y < h; ++y) {
        byte* row = img.GetScanLine(static_cast<int>(y));
        for (uint x = 0; x < w; ++x) {
            // The window spans the middle three quarters of the width and eight tenths of the
            // height.
            bool window = x > w / 8 && x < w * 7 / 8 && y > h / 10 && y < h * 9 / 10;
            // Holes are the 40-pixel tiles whose tile column plus tile row is a multiple of 7,
            // e.g. tiles (0,0) and (3,4).
            bool hole = ((x / 40) + (y / 40)) % 7 == 0;
            row[x] = (window && !hole) ? 255 : 0;
        }
    }
    return img;
}

void Run(benchmark::State& state, const xImage& input, const std::function<void(xImage&)>& op)
{
    // One untimed run on a spare image gives the output's size; pixels and bytes take the larger
    // side, so 656x1016 to 656x4064 counts 2,665,984 output pixels.
    xImage probe(input);
    op(probe);
    const double pixels = std::max<double>(double(input.GetWidth()) * input.GetHeight(),
                                           double(probe.GetWidth()) * probe.GetHeight());
    const size_t bytes = std::max(input.GetDataSize(), probe.GetDataSize());
    // The copy is timed in the same process just before the loop, so both figures meet the same
    // machine.
    const double copy = CopySeconds(bytes);
    double total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        // Built before t0, so making the image from input each round is not timed and every round
        // starts from the same input.
        xImage work(input);
        auto t0 = Clock::now();
        op(work);
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(work.GetBits());
        double s = Seconds(t0, t1);
        // With UseManualTime, the reported time is only op's span.
        state.SetIterationTime(s);
        total += s;
        ++runs;
    }
    // Mean seconds per round; e.g. 2 ms against a 0.5 ms copy gives x_memcpy 4.
    const double each = total / double(runs);
    state.counters["ns_per_px"] = each / pixels * 1e9;
    state.counters["x_memcpy"] = each / copy;
    state.SetBytesProcessed(runs * int64_t(bytes));
}

struct Size {
    uint w, h;
};
const Size kSmall = {656, 1016};
const Size kLarge = {1324, 2112};

std::string g_srgb;
std::string g_wide;

bool MakeProfiles()
{
    // mkdtemp rewrites the X's in place, so the name needs a writable array, not a literal.
    static char dir[] = "/tmp/tarvo-bench-XXXXXX";
    if (!mkdtemp(dir))
        return false;
    g_srgb = std::string(dir) + "/sRGB.icc";
    g_wide = std::string(dir) + "/cms.icc";
    // The sRGB source and a D65 wide-gamut gamma-2.2 target are the two profiles ColorTransform
    // reads by path.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE wide = cmsCreateRGBProfile(&white, &primaries, curves);
    bool ok = cmsSaveProfileToFile(srgb, g_srgb.c_str()) && cmsSaveProfileToFile(wide, g_wide.c_str());
    cmsFreeToneCurve(gamma);
    cmsCloseProfile(srgb);
    cmsCloseProfile(wide);
    return ok;
}

void RemoveProfiles()
{
    // Empty when MakeProfiles never filled the paths, leaving nothing to remove.
    if (g_srgb.empty())
        return;
    unlink(g_srgb.c_str());
    unlink(g_wide.c_str());
    // The folder is the path before the last '/'; rmdir succeeds only once both files are gone.
    rmdir(g_srgb.substr(0, g_srgb.rfind('/')).c_str());
}

void BM_Memcpy(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<byte> src(n, 1);
    std::vector<byte> dst(n, 2);
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), n);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    // Reports copy bandwidth as bytes per second.
    state.SetBytesProcessed(state.iterations() * int64_t(n));
}

void Register(const std::string& name, const std::function<xImage()>& input,
              const std::function<void(xImage&)>& op)
{
    // Inputs are made once, when the benchmark first runs.
    auto cache = std::make_shared<xImage>();
    // Shared pointers make every copy of the lambda see one cached input and one flag.
    auto made = std::make_shared<bool>(false);
    benchmark::RegisterBenchmark(name.c_str(),
                                 [=](benchmark::State& state) {
                                     // The input is made on the first run only, so benchmarks left
                                     // out by a filter make nothing.
                                     if (!*made) {
                                         *cache = input();
                                         *made = true;
                                     }
                                     Run(state, *cache, op);
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

std::string Dims(Size s)
{
    return std::to_string(s.w) + "x" + std::to_string(s.h);
}

void RegisterAll()
{
    // The byte sizes of 24-bit pages: 656*1016*3 = 1,999,488 and 1324*2112*3 = 8,388,864.
    BENCHMARK(BM_Memcpy)->Arg(656 * 1016 * 3)->Arg(1324 * 2112 * 3)->Unit(benchmark::kMicrosecond);

    struct ResampleCase {
        Size from, to;
        uint bpp;
    } resamples[] = {
        {kSmall, {656, 2032}, 24}, {kSmall, {656, 4064}, 24}, {kSmall, {656, 2032}, 8},
        {kLarge, kSmall, 24},      {kLarge, kSmall, 8},
    };
    for (const ResampleCase& c : resamples) {
        // Each case runs under both methods, named e.g.
        // "Resample/Lanczos/24bit/656x1016->656x2032".
        for (InterpolationMethod m : {IM_LANCZOS, IM_BOX}) {
            std::string name = std::string("Resample/") + (m == IM_LANCZOS ? "Lanczos/" : "Box/") +
                               std::to_string(c.bpp) + "bit/" + Dims(c.from) + "->" + Dims(c.to);
            // The lambdas keep their own values, since they run after RegisterAll returns.
            Size from = c.from, to = c.to;
            uint bpp = c.bpp;
            Register(
                name, [=] { return bpp == 24 ? Page(from.w, from.h) : Grey(from.w, from.h); },
                [=](xImage& img) { img.Resample(to.w, to.h, m); });
        }
    }

    for (Size s : {kSmall, kLarge}) {
        Register("ColorTransform/" + Dims(s), [=] { return Page(s.w, s.h); },
                 [](xImage& img) { img.ColorTransform(g_srgb.c_str(), g_wide.c_str()); });
        Register("Dither/ErrorDiffusion/" + Dims(s), [=] { return Page(s.w, s.h); },
                 [](xImage& img) { img.Dither(0); });
        Register("Dither/Ordered6x6/" + Dims(s), [=] { return Page(s.w, s.h); },
                 [](xImage& img) { img.Dither(1); });
        // Filled by the input lambda together with the page, so the mask too is made once, on
        // first run.
        auto kValid = std::make_shared<xImage>();
        Register("ExtractBlack/" + Dims(s),
                 [=] {
                     *kValid = Mask(s.w, s.h);
                     return Page(s.w, s.h);
                 },
                 [=](xImage& img) {
                     xImage plane;
                     img.ExtractBlack(kValid.get(), &plane);
                 });
        Register("ExtractYMC/" + Dims(s), [=] { return Page(s.w, s.h); },
                 [](xImage& img) {
                     xImage y, m, c;
                     img.ExtractYMC(&y, &m, &c);
                 });
        for (int neighbor : {0, 2, 30}) {
            // Each neighbour figure gets its own mask, filled on that benchmark's first run.
            auto mask = std::make_shared<xImage>();
            Register("CombiMask/neighbour " + std::to_string(neighbor) + "/" + Dims(s),
                     [=] {
                         *mask = Mask(s.w, s.h);
                         return Page(s.w, s.h);
                     },
                     [=](xImage& img) { img.CombiMask(mask.get(), MASK_VALID_WHITE, neighbor, 255); });
        }
        // EnlargeWhite works on the 8-bit mask itself rather than on a page.
        for (int margin : {2, 30})
            Register("EnlargeWhite/margin " + std::to_string(margin) + "/" + Dims(s),
                     [=] { return Mask(s.w, s.h); }, [=](xImage& img) { img.EnlargeWhite(margin, 255); });
    }

    struct OrderCase {
        int type;
        Size size;
    } orders[] = {{0, kSmall}, {1, {656, 2032}}, {2, {656, 4064}}, {3, kLarge}};
    for (const OrderCase& c : orders) {
        Size s = c.size;
        int type = c.type;
        Register("OrderDitherByte/matrix " + std::to_string(type) + "/" + Dims(s),
                 [=] { return Grey(s.w, s.h); }, [=](xImage& img) { img.OrderDitherByte(type); });
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Profiles come first: the ColorTransform benchmarks open them by path.
    if (!MakeProfiles())
        return 1;
    // Registration precedes Initialize, so --benchmark_filter can match these names.
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Deletes the temporary profiles and their folder once all benchmarks are done.
    RemoveProfiles();
    return 0;
}
