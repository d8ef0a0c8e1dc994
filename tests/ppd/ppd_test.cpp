// The seven shipped PPDs: what they offer, that CUPS accepts them, that
// CUPS's own raster filters give the full card from them, and that they are
// the output of ppd/generate.sh.
#include <gtest/gtest.h>

#include <cups/raster.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "PpdFixture.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

using ppdfixture::Ppd;
using ppdfixture::ShippedPpd;
using ppdfixture::TempDir;

namespace {

struct ModelPpd {
    const char* file;
    int number;
    unsigned int dpi, width, height;  // the card in dots
    std::vector<std::string> features;
};

const ModelPpd kModels[] = {
    {"tavik.ppd", 1, 300, 656, 1016, {"colour", "res"}},
    {"morlen.ppd", 2, 300, 648, 1016, {"rw", "rwio"}},
    {"brival.ppd", 3, 600, 1324, 2112, {"colour", "twice"}},
    {"quessa.ppd", 4, 300, 656, 1016, {"colour", "res", "rw", "quessa"}},
    {"zandor.ppd", 5, 300, 656, 1016, {"colour", "res"}},
    {"ulvana.ppd", 6, 600, 1324, 2112, {"colour", "twice"}},
    {"pelvar.ppd", 7, 300, 656, 1016, {"colour", "res"}},
};

// The options each feature brings.
const std::map<std::string, std::vector<std::string>> kFeatureOptions = {
    {"all", {"PageSize", "PageRegion", "Resolution", "ColorModel", "Halftone", "Rotation", "Bidi", "BrightnessF",
             "ContrastF", "SaturateF"}},
    {"colour", {"DualSidePrinting", "Rbn", "SplitRibbon", "MonoPrint", "CMS", "BrightnessB", "ContrastB",
                "SaturateB"}},
    {"res", {"ResolutionColor", "ResolutionMono"}},
    {"twice", {"TwiceTrans"}},
    {"rw", {"CardType", "PrintTemp", "Speed", "ErasingTemp", "Erase"}},
    {"rwio", {"CardInput", "CardOutput"}},
    {"quessa", {"EraseBack", "PrintArea", "PrintAreaB", "MarginOfNonErasable", "MarginOfNonErasableB",
                "MarginOfErasable", "MarginOfErasableB", "HorOffsetOfErasable", "HorOffsetOfErasableB",
                "VerOffsetOfErasable", "VerOffsetOfErasableB"}},
};

// The numbers the filter accepts for each option it reads.
const std::map<std::string, std::pair<int, int>> kAccepted = {
    {"DualSidePrinting", {0, 1}}, {"Rotation", {0, 3}}, {"Rbn", {0, 36}}, {"SplitRibbon", {0, 1}},
    {"TwiceTrans", {0, 2}}, {"CMS", {0, 1}}, {"Bidi", {0, 1}}, {"MonoPrint", {0, 1}}, {"CardType", {0, 5}},
    {"CardInput", {0, 2}}, {"CardOutput", {0, 1}}, {"PrintTemp", {0, 20}}, {"Speed", {0, 20}},
    {"ErasingTemp", {0, 20}}, {"Halftone", {0, 2}}, {"Erase", {0, 5}}, {"EraseBack", {0, 6}},
    {"PrintArea", {0, 2}}, {"PrintAreaB", {0, 2}}, {"MarginOfNonErasable", {0, 30}},
    {"MarginOfNonErasableB", {0, 30}}, {"MarginOfErasable", {0, 30}}, {"MarginOfErasableB", {0, 30}},
    {"HorOffsetOfErasable", {0, 60}}, {"HorOffsetOfErasableB", {0, 60}}, {"VerOffsetOfErasable", {0, 60}},
    {"VerOffsetOfErasableB", {0, 60}}, {"BrightnessF", {0, 200}}, {"ContrastF", {0, 200}},
    {"SaturateF", {0, 200}}, {"BrightnessB", {0, 200}}, {"ContrastB", {0, 200}}, {"SaturateB", {0, 200}},
    {"ResolutionColor", {1, 2}}, {"ResolutionMono", {1, 4}},
};

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a command line through the shell, its standard output into the file
// given and its standard error into the other file, or the same one. Returns
// the exit status, or -1.
int RunShell(const std::string& command, const std::string& output, const std::string& errors = "")
{
    std::string redirect = errors.empty() ? " 2>&1" : " 2>'" + errors + "'";
    int status = system((command + " >'" + output + "'" + redirect + " </dev/null").c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PrintTo(const ModelPpd& model, std::ostream* os)
{
    *os << model.file;
}

class ShippedPpds : public testing::TestWithParam<ModelPpd> {};

std::string ModelName(const testing::TestParamInfo<ModelPpd>& info)
{
    std::string name = info.param.file;
    return name.substr(0, name.find('.'));
}

} // namespace

TEST_P(ShippedPpds, ModelPageAndFilter)
{
    const ModelPpd& m = GetParam();
    Ppd ppd(ShippedPpd(m.file));
    ppd_file_t* p = ppd.get();
    EXPECT_EQ(p->model_number, m.number);
    EXPECT_TRUE(p->manual_copies);

    ppd_attr_t* filter2 = ppdFindAttr(p, "cupsFilter2", nullptr);
    ASSERT_NE(filter2, nullptr);
    EXPECT_STREQ(filter2->value, "application/vnd.cups-raster application/vnd.tarvo-card 0 rastertotarvo");
    ASSERT_EQ(p->num_filters, 1) << "the filter line for old CUPS";
    EXPECT_STREQ(p->filters[0], "application/vnd.cups-raster 0 rastertotarvo");

    // Points of the card: dots x 72 / dpi, plus 0.01.
    ppd_size_t* size = ppdPageSize(p, nullptr);
    ASSERT_NE(size, nullptr);
    EXPECT_NEAR(size->width, m.width * 72.0 / m.dpi + 0.01, 0.001);
    EXPECT_NEAR(size->length, m.height * 72.0 / m.dpi + 0.01, 0.001);
    ppd_choice_t* resolution = ppdFindMarkedChoice(p, "Resolution");
    ASSERT_NE(resolution, nullptr);
    EXPECT_EQ(std::string(resolution->choice), std::to_string(m.dpi) + "dpi");
    ppd_choice_t* color = ppdFindMarkedChoice(p, "ColorModel");
    ASSERT_NE(color, nullptr);
    EXPECT_NE(std::string(color->code).find("/cupsColorSpace 1/cupsColorOrder 0/cupsBitsPerColor 8"),
              std::string::npos);
}

// Each model offers exactly the options it uses, and every choice carries a
// number that the filter accepts.
TEST_P(ShippedPpds, OptionsAndChoiceNumbers)
{
    const ModelPpd& m = GetParam();
    std::set<std::string> expected(kFeatureOptions.at("all").begin(), kFeatureOptions.at("all").end());
    for (const std::string& feature : m.features) {
        expected.insert(kFeatureOptions.at(feature).begin(), kFeatureOptions.at(feature).end());
    }

    Ppd ppd(ShippedPpd(m.file));
    std::set<std::string> offered;
    for (ppd_option_t* option = ppdFirstOption(ppd.get()); option; option = ppdNextOption(ppd.get())) {
        offered.insert(option->keyword);
        auto range = kAccepted.find(option->keyword);
        if (range == kAccepted.end()) {
            continue;
        }
        for (int i = 0; i < option->num_choices; ++i) {
            const ppd_choice_t& choice = option->choices[i];
            const std::string code = choice.code ? choice.code : "";
            char* end = nullptr;
            long number = strtol(code.c_str(), &end, 10);
            EXPECT_TRUE(!code.empty() && *end == '\0') << option->keyword << " " << choice.choice << ": " << code;
            EXPECT_GE(number, range->second.first) << option->keyword << " " << choice.choice;
            EXPECT_LE(number, range->second.second) << option->keyword << " " << choice.choice;
        }
        if (std::string(option->keyword) == "ResolutionMono") {
            // 300 x 900 has no dpi mode of its own: never offered.
            std::set<std::string> codes;
            for (int i = 0; i < option->num_choices; ++i) {
                codes.insert(option->choices[i].code);
            }
            EXPECT_EQ(codes, (std::set<std::string>{"1", "2", "4"}));
        }
    }
    EXPECT_EQ(offered, expected);
}

// What a print dialog shows: each option a text of its own (PageRegion,
// which dialogs do not show, repeats PageSize's), each choice a text of its
// own within its option, and none cut at libcups' length.
TEST_P(ShippedPpds, DialogTextsTellOptionsAndChoicesApart)
{
    Ppd ppd(ShippedPpd(GetParam().file));
    std::map<std::string, std::string> optionTexts;  // text, keyword
    for (ppd_option_t* option = ppdFirstOption(ppd.get()); option; option = ppdNextOption(ppd.get())) {
        const std::string keyword = option->keyword;
        EXPECT_LT(strlen(option->text), PPD_MAX_TEXT - 1u) << keyword;
        if (keyword != "PageRegion") {
            auto added = optionTexts.emplace(option->text, keyword);
            EXPECT_TRUE(added.second) << keyword << " and " << added.first->second << ": " << option->text;
        }
        std::set<std::string> choiceTexts;
        for (int i = 0; i < option->num_choices; ++i) {
            const ppd_choice_t& choice = option->choices[i];
            EXPECT_LT(strlen(choice.text), PPD_MAX_TEXT - 1u) << keyword << " " << choice.choice;
            EXPECT_TRUE(choiceTexts.insert(choice.text).second) << keyword << ": " << choice.text;
        }
    }
}

// CUPS's own checker, with the filter program where it looks for it.
TEST_P(ShippedPpds, PassesCupsTestPpd)
{
    const ModelPpd& m = GetParam();
    TempDir root;
    std::string folder = root.Path();
    for (const char* part : {"/usr", "/lib", "/cups", "/filter"}) {
        folder += part;
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
    }
    ASSERT_EQ(chmod(root.Path().c_str(), 0755), 0);
    std::string program = folder + "/rastertotarvo";
    std::ofstream(program, std::ios::binary) << Slurp(TARVO_FILTER_PROGRAM);
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);

    std::string output = root.File("cupstestppd.txt");
    int status = RunShell(std::string(TARVO_CUPSTESTPPD) + " -R '" + root.Path() + "' '" + ShippedPpd(m.file) + "'",
                     output);
    std::string text = Slurp(output);
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find(": PASS"), std::string::npos) << text;
    EXPECT_EQ(text.find("FAIL"), std::string::npos) << text;
}

// CUPS's raster filters round the page to the full card: an image of the
// card's dots (imagetoraster) and a PostScript page (gstoraster).
TEST_P(ShippedPpds, CupsRasterFiltersGiveTheFullCard)
{
    const ModelPpd& m = GetParam();
    TempDir dir;
    std::string image = dir.File("card.ppm");
    {
        std::ofstream out(image, std::ios::binary);
        out << "P6\n" << m.width << " " << m.height << "\n255\n";
        std::string row(m.width * 3, '\x80');
        for (unsigned int y = 0; y < m.height; ++y) {
            out << row;
        }
    }
    std::string page = dir.File("card.ps");
    std::ofstream(page) << "%!PS\n0 0 moveto 100 100 lineto stroke showpage\n";

    for (const std::string& input : {image, page}) {
        SCOPED_TRACE(input);
        std::string raster = dir.File("card.ras");
        std::string errors = dir.File("cupsfilter.txt");
        int status = RunShell(std::string(TARVO_CUPSFILTER) + " -p '" + ShippedPpd(m.file) +
                             "' -m application/vnd.cups-raster '" + input + "'",
                         raster, errors);
        ASSERT_EQ(status, 0) << Slurp(errors);
        int fd = open(raster.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        cups_raster_t* ras = cupsRasterOpen(fd, CUPS_RASTER_READ);
        ASSERT_NE(ras, nullptr);
        cups_page_header2_t header;
        ASSERT_TRUE(cupsRasterReadHeader2(ras, &header));
        EXPECT_EQ(header.cupsWidth, m.width);
        EXPECT_EQ(header.cupsHeight, m.height);
        EXPECT_EQ(header.HWResolution[0], m.dpi);
        EXPECT_EQ(header.HWResolution[1], m.dpi);
        EXPECT_EQ(header.cupsBitsPerPixel, 24u);
        EXPECT_EQ(header.cupsBitsPerColor, 8u);
        EXPECT_EQ(header.cupsColorSpace, CUPS_CSPACE_RGB);
        EXPECT_EQ(header.cupsColorOrder, CUPS_ORDER_CHUNKED);
        cupsRasterClose(ras);
        close(fd);
    }
}

INSTANTIATE_TEST_SUITE_P(AllModels, ShippedPpds, testing::ValuesIn(kModels), ModelName);

// The PPDs are generated: a hand edit that the generator does not make, or
// a generator change whose output was not committed, shows here.
TEST(PpdGenerator, ShippedFilesAreItsOutput)
{
    TempDir dir;
    std::string output = dir.File("generate.txt");
    ASSERT_EQ(RunShell("sh '" + ShippedPpd("generate.sh") + "' '" + dir.Path() + "'", output), 0) << Slurp(output);
    for (const ModelPpd& m : kModels) {
        EXPECT_EQ(Slurp(dir.File(m.file)), Slurp(ShippedPpd(m.file)))
            << m.file << " differs from the output of ppd/generate.sh";
    }
}
