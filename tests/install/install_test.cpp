// cmake --install into a DESTDIR: the filter where CUPS runs it, the PPDs
// where CUPS finds them, and each model's folder with what the package
// makes itself and the tool that writes its masks.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "SimPrinter.h"

namespace {

const char* const MODELS[] = {"tavik", "morlen", "zandor", "pelvar", "brival", "ulvana", "quessa"};

// The tool's settings in a model's folder: its window title, the short side
// of its masks (the long side is 1016 on every model) and its mask pages.
struct ToolSettings {
    const char* model;
    const char* title;
    const char* minl;
    const char* blackFront;
    const char* blackBack;
    const char* eraseFront;
    const char* eraseBack;
};

const ToolSettings TOOL_SETTINGS[] = {
    {"tavik", "Velmar Tavik 证卡打印机设置", "656", "1", "1", "0", "0"},
    {"morlen", "Velmar Morlen 证卡打印机设置", "648", "0", "0", "1", "0"},
    {"zandor", "Velmar Zandor 证卡打印机设置", "656", "1", "1", "0", "0"},
    {"pelvar", "Velmar Pelvar 证卡打印机设置", "656", "1", "1", "0", "0"},
    {"brival", "Velmar Brival 证卡打印机设置", "656", "1", "1", "0", "0"},
    {"ulvana", "Velmar Ulvana 证卡打印机设置", "656", "1", "1", "0", "0"},
    {"quessa", "Velmar Quessa 证卡打印机设置", "656", "1", "1", "1", "1"},
};

// The keys of the group [CONFIG_PRINTER] of an INI file.
std::map<std::string, std::string> ReadIniGroup(const std::string& path)
{
    std::map<std::string, std::string> keys;
    std::istringstream in(sim::ReadFile(path));
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            inGroup = line == "[CONFIG_PRINTER]";
        } else if (inGroup && line.find('=') != std::string::npos) {
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        }
    }
    return keys;
}

struct Bmp {
    bool ok = false;
    long width = 0;
    long height = 0;
    int bpp = 0;
    bool allBlack = true;
    bool allWhite = true;
};

uint32_t Le32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    }
    return v;
}

// Reads a 1-bit BMP and tells whether every dot is black or white.
Bmp ReadBmp(const std::string& path)
{
    Bmp bmp;
    const std::string f = sim::ReadFile(path);
    if (f.size() < 62 || f[0] != 'B' || f[1] != 'M') {
        return bmp;
    }
    bmp.width = static_cast<int32_t>(Le32(f, 18));
    bmp.height = static_cast<int32_t>(Le32(f, 22));
    bmp.bpp = static_cast<uint8_t>(f[28]);
    const size_t offset = Le32(f, 10);
    const size_t rowBytes = (static_cast<size_t>(bmp.width) + 31) / 32 * 4;
    if (bmp.bpp != 1 || f.size() < offset + rowBytes * static_cast<size_t>(bmp.height)) {
        return bmp;
    }
    // Palette entry 0 must be black and 1 white for the dots to mean that.
    const bool palette = f.compare(54, 8, std::string("\0\0\0\0\xFF\xFF\xFF\0", 8)) == 0;
    for (long y = 0; y < bmp.height; ++y) {
        for (long x = 0; x < bmp.width; ++x) {
            const uint8_t byte = static_cast<uint8_t>(f[offset + static_cast<size_t>(y) * rowBytes + x / 8]);
            const bool set = (byte >> (7 - x % 8)) & 1;
            (set ? bmp.allBlack : bmp.allWhite) = false;
        }
    }
    bmp.ok = palette;
    return bmp;
}

struct Installed {
    bool exists = false;
    mode_t mode = 0;
    uid_t uid = 0;
    bool regular = false;
};

Installed Stat(const std::string& path)
{
    Installed i;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        i.exists = true;
        i.mode = st.st_mode & 07777;
        i.uid = st.st_uid;
        i.regular = S_ISREG(st.st_mode);
    }
    return i;
}

class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new sim::TempDir();
        const std::string cmd = "DESTDIR='" + s_dir->Path() + "/root' cmake --install '" TARVO_BUILD_DIR "' > '" +
                                s_dir->File("install.log") + "' 2>&1";
        s_status = system(cmd.c_str());
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string Root(const std::string& path) { return s_dir->Path() + "/root" + path; }

    static sim::TempDir* s_dir;
    static int s_status;
};

sim::TempDir* Install::s_dir = nullptr;
int Install::s_status = -1;

TEST_F(Install, PutsTheFilterWhereCupsRunsIt)
{
    ASSERT_EQ(s_status, 0) << sim::ReadFile(s_dir->File("install.log"));
    const Installed filter = Stat(Root(TARVO_INSTALL_FILTER_DIR "/rastertotarvo"));
    ASSERT_TRUE(filter.exists);
    EXPECT_TRUE(filter.regular);
    EXPECT_EQ(filter.mode, 0755u);
    EXPECT_EQ(filter.uid, geteuid()); // root when installed as root, as CUPS requires
    // CUPS refuses a filter in a folder that others may write.
    for (std::string dir = TARVO_INSTALL_FILTER_DIR; dir.size() > 1; dir = dir.substr(0, dir.rfind('/'))) {
        SCOPED_TRACE(dir);
        EXPECT_EQ(Stat(Root(dir)).mode & 022, 0u);
    }
}

TEST_F(Install, PutsTheSevenPpdsWhereCupsFindsThem)
{
    ASSERT_EQ(s_status, 0);
    for (const char* model : MODELS) {
        SCOPED_TRACE(model);
        const std::string name = std::string(model) + ".ppd";
        const Installed ppd = Stat(Root(TARVO_INSTALL_PPD_DIR "/" + name));
        ASSERT_TRUE(ppd.exists);
        EXPECT_EQ(ppd.mode, 0644u);
        EXPECT_EQ(sim::ReadFile(Root(TARVO_INSTALL_PPD_DIR "/" + name)),
                  sim::ReadFile(TARVO_SOURCE_DIR "/ppd/" + name));
    }
}

TEST_F(Install, MakesEachModelsFolderWithItsProfileAndEraseBitmaps)
{
    ASSERT_EQ(s_status, 0);
    for (const char* model : MODELS) {
        SCOPED_TRACE(model);
        const std::string folder = Root(std::string(TARVO_INSTALL_CONFIG_ROOT) + "/" + model + "_driver/bin/");
        EXPECT_EQ(Stat(folder).mode, 0755u);

        const Installed icc = Stat(folder + "sRGB.icc");
        ASSERT_TRUE(icc.exists);
        EXPECT_EQ(icc.mode, 0644u);
        cmsHPROFILE profile = cmsOpenProfileFromFile((folder + "sRGB.icc").c_str(), "r");
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(cmsGetColorSpace(profile), cmsSigRgbData);
        EXPECT_EQ(cmsGetPCS(profile), cmsSigXYZData);
        cmsCloseProfile(profile);

        // The printer's own profile and the card maker's patterns never ship.
        for (const char* absent : {"cms.icc", "erasing_ISO.bmp", "erasing_AFNOR.bmp", "erasing_Magnetic.bmp"}) {
            EXPECT_FALSE(Stat(folder + absent).exists) << absent;
        }

        const std::string m = model;
        const long width = m == "morlen" ? 648 : m == "quessa" ? 656 : 0;
        if (width == 0) {
            EXPECT_FALSE(Stat(folder + "erasing_black.bmp").exists);
            EXPECT_FALSE(Stat(folder + "erasing_white.bmp").exists);
            continue;
        }
        const Bmp black = ReadBmp(folder + "erasing_black.bmp");
        const Bmp white = ReadBmp(folder + "erasing_white.bmp");
        ASSERT_TRUE(black.ok);
        ASSERT_TRUE(white.ok);
        EXPECT_EQ(black.width, width);
        EXPECT_EQ(black.height, 1016);
        EXPECT_TRUE(black.allBlack);
        EXPECT_EQ(white.width, width);
        EXPECT_EQ(white.height, 1016);
        EXPECT_TRUE(white.allWhite);
        EXPECT_EQ(Stat(folder + "erasing_black.bmp").mode, 0644u);
    }
}

// The program itself in each folder (it finds its folder through
// /proc/self/exe, so a symbolic link would make it use the link's target
// folder), with the settings of the folder's model. With a single folder
// named at configuration, that folder alone, with the Tavik's settings.
TEST_F(Install, PutsTheToolWithItsSettingsIntoEachModelsFolder)
{
    ASSERT_EQ(s_status, 0);
    const std::string single = TARVO_INSTALL_TOOL_DIR;
    for (const ToolSettings& t : TOOL_SETTINGS) {
        SCOPED_TRACE(t.model);
        const std::string modelFolder = std::string(TARVO_INSTALL_CONFIG_ROOT) + "/" + t.model + "_driver/bin";
        // Where this model's settings go, if anywhere.
        std::string folder;
        if (TARVO_INSTALL_TOOL && single.empty()) {
            folder = modelFolder;
        } else if (TARVO_INSTALL_TOOL && t.model == std::string("tavik")) {
            folder = single;
        }
        if (folder != modelFolder && modelFolder != single) {
            EXPECT_FALSE(Stat(Root(modelFolder + "/cardsetup")).exists);
            EXPECT_FALSE(Stat(Root(modelFolder + "/cardsetup.ini")).exists);
        }
        if (folder.empty()) {
            continue;
        }
        folder = Root(folder + "/");
        const Installed program = Stat(folder + "cardsetup");
        ASSERT_TRUE(program.exists);
        EXPECT_TRUE(program.regular);
        EXPECT_EQ(program.mode, 0755u);
        EXPECT_EQ(access((folder + "cardsetup").c_str(), X_OK), 0);
        EXPECT_EQ(sim::ReadFile(folder + "cardsetup").compare(0, 4, "\x7f" "ELF"), 0);

        const Installed ini = Stat(folder + "cardsetup.ini");
        ASSERT_TRUE(ini.exists);
        EXPECT_TRUE(ini.regular);
        EXPECT_EQ(ini.mode, 0644u);
        const std::map<std::string, std::string> expected = {
            {"TITLE", t.title}, {"MAXL", "1016"}, {"MINL", t.minl}, {"SCALE_X", "3.2"}, {"SCALE_Y", "3.2"},
            {"BlackFront", t.blackFront}, {"BlackBack", t.blackBack}, {"EraseFront", t.eraseFront},
            {"EraseBack", t.eraseBack}};
        EXPECT_EQ(ReadIniGroup(folder + "cardsetup.ini"), expected);
    }
}

} // namespace
