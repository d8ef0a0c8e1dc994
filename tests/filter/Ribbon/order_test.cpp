// Panel orders of the special-panel and overlay ribbons on the simulated
// printer: every send operation (one side, mono print, split-ribbon front
// and back) of every class, with the print type each panel carries, and the
// overlay's own print area and its absence on the retransfer models.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "SpecialFixture.h"

using namespace specialtest;

namespace {

// Five front masks and their R-suffixed counterparts; the letter before "Valid" matches one of the
// special panel codes I, S, W, H and F used in the cases below.
const char* const kMaskFiles[] = {"iValid.bmp", "sValid.bmp", "wValid.bmp", "hValid.bmp", "fValid.bmp",
                                  "iValidR.bmp", "sValidR.bmp", "wValidR.bmp", "hValidR.bmp", "fValidR.bmp"};

// Each case gives a name, a job spec, the send operation, a number and the panel codes expected in
// order. Going by the header, the number is the print type each panel carries: 1 on each half of a
// split card and on the Split simplex case, 0 on whole sides.
std::vector<OrderCase> SpecialCases()
{
    // Only the last case runs on another model.
    const printer_t T = Tavik;
    // In each split pair, the front keeps YMC plus any panel the class puts before K, and the back
    // gets K and what follows it; e.g. YMCWK gives {YMC, W} then {K}, and YMCKSI gives {YMC} then
    // {K, S, I}. Mono drops YMC but keeps the special panels, except on YMCKS and YMCSK, where K
    // goes alone.
    return {
        {"IntervalSide", Job(T, RBN_YMCKI), Send::One, 0, {"YMC", "K", "I"}},
        {"IntervalMono", Mono(Job(T, RBN_YMCKI)), Send::One, 0, {"K", "I"}},
        {"IntervalSplitFront", SplitDuplex(Job(T, RBN_YMCKI), 1), Send::First, 1, {"YMC"}},
        {"IntervalSplitBack", SplitDuplex(Job(T, RBN_YMCKI), 2), Send::Second, 1, {"K", "I"}},
        {"SilverIntervalSide", Job(T, RBN_YMCKSI), Send::One, 0, {"YMC", "K", "S", "I"}},
        {"SilverIntervalMono", Mono(Job(T, RBN_YMCKSI)), Send::One, 0, {"K", "S", "I"}},
        {"SilverIntervalSplitFront", SplitDuplex(Job(T, RBN_YMCKSI), 1), Send::First, 1, {"YMC"}},
        {"SilverIntervalSplitBack", SplitDuplex(Job(T, RBN_YMCKSI), 2), Send::Second, 1, {"K", "S", "I"}},
        {"WhiteSide", Job(T, RBN_YMCWK), Send::One, 0, {"YMC", "W", "K"}},
        {"WhiteMonoHasNoColourArea", Mono(Job(T, RBN_YMCWK)), Send::One, 0, {"W", "K"}},
        {"WhiteSplitFront", SplitDuplex(Job(T, RBN_YMCWK), 1), Send::First, 1, {"YMC", "W"}},
        {"WhiteSplitBack", SplitDuplex(Job(T, RBN_YMCWK), 2), Send::Second, 1, {"K"}},
        // The mono front has no colour planes; its white still goes out.
        {"WhiteMonoSplitFront", Mono(SplitDuplex(Job(T, RBN_YMCWK), 1)), Send::First, 1, {"W"}},
        {"HeatSealSide", Job(T, RBN_YMCKH), Send::One, 0, {"YMC", "K", "H"}},
        {"HeatSealMono", Mono(Job(T, RBN_YMCKH)), Send::One, 0, {"K", "H"}},
        {"HeatSealSplitFront", SplitDuplex(Job(T, RBN_YMCKH), 1), Send::First, 1, {"YMC"}},
        {"HeatSealSplitBack", SplitDuplex(Job(T, RBN_YMCKH), 2), Send::Second, 1, {"K", "H"}},
        {"FluorSide", Job(T, RBN_YMCFK), Send::One, 0, {"YMC", "F", "K"}},
        {"FluorMono", Mono(Job(T, RBN_YMCFK)), Send::One, 0, {"F", "K"}},
        {"FluorSplitFront", SplitDuplex(Job(T, RBN_YMCFK), 1), Send::First, 1, {"YMC", "F"}},
        {"FluorSplitBack", SplitDuplex(Job(T, RBN_YMCFK), 2), Send::Second, 1, {"K"}},
        // No black panel: the black marks go out in the colour panels.
        {"YmcsSide", Job(T, RBN_YMCS), Send::One, 0, {"YMC", "S"}},
        {"YmcsMonoPrintsColourAnyway", Mono(Job(T, RBN_YMCS)), Send::One, 0, {"YMC", "S"}},
        {"YmcsSplitFrontIsAWholeUnsplitSide", SplitDuplex(Job(T, RBN_YMCS), 1), Send::First, 0, {"YMC", "S"}},
        {"YmcsSplitBackIsAWholeUnsplitSide", SplitDuplex(Job(T, RBN_YMCS), 2), Send::Second, 0, {"YMC", "S"}},
        {"YmcksSide", Job(T, RBN_YMCKS), Send::One, 0, {"YMC", "K", "S"}},
        {"YmcksSplitOptionInSimplexMarksEveryPanel", Split(Job(T, RBN_YMCKS)), Send::One, 1, {"YMC", "K", "S"}},
        {"YmcksMonoSendsBlackAlone", Mono(Job(T, RBN_YMCKS)), Send::One, 0, {"K"}},
        {"YmcksSplitFront", SplitDuplex(Job(T, RBN_YMCKS), 1), Send::First, 1, {"YMC"}},
        {"YmcksSplitBack", SplitDuplex(Job(T, RBN_YMCKS), 2), Send::Second, 1, {"K", "S"}},
        {"YmcskSide", Job(T, RBN_YMCSK), Send::One, 0, {"YMC", "S", "K"}},
        {"YmcskMonoSendsBlackAlone", Mono(Job(T, RBN_YMCSK)), Send::One, 0, {"K"}},
        {"YmcskSplitFront", SplitDuplex(Job(T, RBN_YMCSK), 1), Send::First, 1, {"YMC", "S"}},
        {"YmcskSplitBack", SplitDuplex(Job(T, RBN_YMCSK), 2), Send::Second, 1, {"K"}},
        {"WhiteOnUlvanaFrames", Job(Ulvana, RBN_YMCWK), Send::One, 0, {"YMC", "W", "K"}},
    };
}

// The fixture adds nothing to TestWithParam; each instance runs one row of SpecialCases.
class SpecialOrder : public ::testing::TestWithParam<OrderCase> {};

// Every mask file is there, so that every special panel is made.
TEST_P(SpecialOrder, SendsThePanelsInTheClassOrder)
{
    // Passes all ten names, from the first element up to one past the last.
    ExpectOrder(GetParam(), {std::begin(kMaskFiles), std::end(kMaskFiles)});
}

// The case name becomes the test's suffix, so names must be unique and made only of letters,
// digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Ribbons, SpecialOrder, ::testing::ValuesIn(SpecialCases()),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

// Same row layout as SpecialCases, for the YMCKO and YMCKO-half ribbons. Brival and Ulvana expect
// no O at all, while Pelvar and Tavik do.
std::vector<OrderCase> OverlayCases()
{
    const printer_t T = Tavik;
    return {
        {"Side", Job(T, RBN_YMCKO), Send::One, 0, {"YMC", "K", "O"}},
        {"Mono", Mono(Job(T, RBN_YMCKO)), Send::One, 0, {"K", "O"}},
        {"SplitFrontCarriesTheOverlay", SplitDuplex(Job(T, RBN_YMCKO), 1), Send::First, 1, {"YMC", "O"}},
        {"SplitBackIsBlackAlone", SplitDuplex(Job(T, RBN_YMCKO), 2), Send::Second, 1, {"K"}},
        {"MonoSplitFrontStillGetsTheOverlay", Mono(SplitDuplex(Job(T, RBN_YMCKO), 1)), Send::First, 1, {"O"}},
        {"Pelvar", Job(Pelvar, RBN_YMCKO), Send::One, 0, {"YMC", "K", "O"}},
        {"NoOverlayOnBrival", Job(Brival, RBN_YMCKO), Send::One, 0, {"YMC", "K"}},
        {"NoOverlayOnUlvana", Job(Ulvana, RBN_YMCKO), Send::One, 0, {"YMC", "K"}},
        {"HalfMono", Mono(Job(T, RBN_YMCKO_HALF)), Send::One, 0, {"K", "O"}},
        {"HalfSplitBack", SplitDuplex(Job(T, RBN_YMCKO_HALF), 2), Send::Second, 1, {"K"}},
    };
}

// Kept apart from SpecialOrder so the two suites get their own names and their own call of
// ExpectOrder.
class OverlayOrder : public ::testing::TestWithParam<OrderCase> {};

// "O" stands for nothing on Brival and Ulvana.
TEST_P(OverlayOrder, SendsThePanelsInTheClassOrder)
{
    // Called without a mask list, yet the Tavik and Pelvar cases still expect an O panel.
    ExpectOrder(GetParam());
}

// The naming rule is the same as for SpecialOrder, so the overlay case names must also be unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(Ribbons, OverlayOrder, ::testing::ValuesIn(OverlayCases()),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

} // namespace
