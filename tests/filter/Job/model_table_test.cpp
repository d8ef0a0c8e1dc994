// The model table that every layer and the test fixtures read: each row
// against the models' facts, the look-up of numbers that name no model,
// the card printer and renderer each row makes, a shipped PPD for every
// row, and the build's and the tests' own lists of models against the rows.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Job/JobInfo.h"
#include "Job/ModelTable.h"
#include "PpdFixture.h"
#include "Printer/PrinterBrival.h"
#include "Printer/PrinterMorlen.h"
#include "Printer/PrinterQuessa.h"
#include "Printer/PrinterTavik.h"
#include "Render/RenderBrival.h"
#include "Render/RenderMorlen.h"
#include "Render/RenderQuessa.h"
#include "Render/RenderTavik.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

struct Facts {
    printer_t model;
    const char* name;
    const char* family;
    const char* folder;
    unsigned int baseDpi, width, height;
    model_res resolutions;
    bool retransfer;
    bool framed;
    int answerLen;
};

// The seven models as the filter must treat them: the Tavik family prints
// direct to card, the Brival family by retransfer at 600 dpi, the Ulvana
// alone speaks in frames and answers 22 bytes, the Morlen's card is 648
// dots wide and reads no resolution options.
const Facts kFacts[] = {
    {Tavik, "Tavik", "Tavik", "tavik_driver/bin/", 300, 656, 1016, MODEL_RES_OPTIONS, false, false, 8},
    {Zandor, "Zandor", "Tavik", "zandor_driver/bin/", 300, 656, 1016, MODEL_RES_OPTIONS, false, false, 8},
    {Pelvar, "Pelvar", "Tavik", "pelvar_driver/bin/", 300, 656, 1016, MODEL_RES_OPTIONS, false, false, 8},
    {Morlen, "Morlen", "Morlen", "morlen_driver/bin/", 300, 648, 1016, MODEL_RES_DEFAULT, false, false, 8},
    {Brival, "Brival", "Brival", "brival_driver/bin/", 600, 1324, 2112, MODEL_RES_600, true, false, 8},
    {Ulvana, "Ulvana", "Brival", "ulvana_driver/bin/", 600, 1324, 2112, MODEL_RES_600, true, true, 22},
    {Quessa, "Quessa", "Quessa", "quessa_driver/bin/", 300, 656, 1016, MODEL_RES_OPTIONS, false, false, 8},
};

TEST(ModelTable, EveryRowHoldsItsModelsFacts)
{
    size_t rows = 0;
    for (const ModelRow& row : AllModels()) {
        ++rows;
        SCOPED_TRACE(row.name);
        const Facts* facts = nullptr;
        for (const Facts& f : kFacts) {
            facts = f.model == row.model ? &f : facts;
        }
        ASSERT_NE(facts, nullptr) << "a row for an unknown model";
        EXPECT_STREQ(row.name, facts->name);
        EXPECT_STREQ(row.family, facts->family);
        EXPECT_STREQ(row.folder, facts->folder);
        EXPECT_EQ(row.baseDpi, facts->baseDpi);
        EXPECT_EQ(row.width, facts->width);
        EXPECT_EQ(row.height, facts->height);
        EXPECT_EQ(row.resolutions, facts->resolutions);
        EXPECT_EQ(row.retransfer, facts->retransfer);
        EXPECT_EQ(row.framed, facts->framed);
        EXPECT_EQ(row.answerLen, facts->answerLen);
        EXPECT_EQ(FindModel(row.model), &row);
        EXPECT_EQ(&ModelOf(row.model), &row);
    }
    EXPECT_EQ(rows, sizeof(kFacts) / sizeof(kFacts[0]));
}

TEST(ModelTable, NumbersThatNameNoModelCountAsTheTavik)
{
    for (int number : {0, -1, 8, 42, 256}) {
        EXPECT_EQ(FindModel(number), nullptr) << number;
        EXPECT_EQ(ModelOf(number).model, Tavik) << number;
    }
}

// Each family's card printer and renderer, and the same makers for every
// model of a family.
TEST(ModelTable, EveryRowMakesItsFamilysPrinterAndRenderer)
{
    const JobInfo job;
    for (const ModelRow& row : AllModels()) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.makePrinter, nullptr);
        ASSERT_NE(row.makeRender, nullptr);
        std::unique_ptr<CardPrinter> printer = row.makePrinter(job);
        std::unique_ptr<Render> render = row.makeRender(job);
        const std::string family = row.family;
        if (family == "Tavik") {
            EXPECT_NE(dynamic_cast<PrinterTavik*>(printer.get()), nullptr);
            EXPECT_NE(dynamic_cast<RenderTavik*>(render.get()), nullptr);
        } else if (family == "Brival") {
            EXPECT_NE(dynamic_cast<PrinterBrival*>(printer.get()), nullptr);
            EXPECT_NE(dynamic_cast<RenderBrival*>(render.get()), nullptr);
        } else if (family == "Morlen") {
            EXPECT_NE(dynamic_cast<PrinterMorlen*>(printer.get()), nullptr);
            EXPECT_NE(dynamic_cast<RenderMorlen*>(render.get()), nullptr);
            EXPECT_EQ(dynamic_cast<RenderQuessa*>(render.get()), nullptr);
        } else if (family == "Quessa") {
            EXPECT_NE(dynamic_cast<PrinterQuessa*>(printer.get()), nullptr);
            EXPECT_NE(dynamic_cast<RenderQuessa*>(render.get()), nullptr);
        } else {
            ADD_FAILURE() << "no such family: " << family;
        }
        for (const ModelRow& other : AllModels()) {
            if (strcmp(other.family, row.family) == 0) {
                EXPECT_EQ(other.makePrinter, row.makePrinter) << other.name;
                EXPECT_EQ(other.makeRender, row.makeRender) << other.name;
            }
        }
    }
}

std::string Lower(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The PPD of each row is its name in lower case, carries its number and
// offers the standard card at the base resolution.
TEST(ModelTable, EveryRowHasItsShippedPpd)
{
    std::set<std::string> names;
    for (const ModelRow& row : AllModels()) {
        SCOPED_TRACE(row.name);
        const std::string file = Lower(row.name);
        EXPECT_TRUE(names.insert(file).second) << "two rows of one name";
        ppdfixture::Ppd ppd(ppdfixture::ShippedPpd(file + ".ppd"));
        ASSERT_NE(ppd.get(), nullptr);
        EXPECT_EQ(ppd.get()->model_number, row.model);
        ppd_size_t* size = ppdPageSize(ppd.get(), nullptr);
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(static_cast<unsigned int>(size->width * row.baseDpi / 72), row.width);
        EXPECT_EQ(static_cast<unsigned int>(size->length * row.baseDpi / 72), row.height);
    }
}

// --- The lists of models outside the table --------------------------------
// A new model needs more than its row: the build installs a folder for each
// model, erase bitmaps for each rewritable one and the tool with per-model
// settings, and the install test names every model. Each list is read from
// the source tree as it stands.

std::string SourceFile(const std::string& path)
{
    std::ifstream in(TARVO_SOURCE_DIR "/" + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What stands between open and the next close in text; a failure and
// nothing when the list is not there, so that a renamed list fails too.
std::string Between(const std::string& text, const std::string& open, const std::string& close,
                    const std::string& file)
{
    const size_t from = text.find(open);
    const size_t to = from == std::string::npos ? from : text.find(close, from + open.size());
    if (to == std::string::npos) {
        ADD_FAILURE() << file << ": no \"" << open << "...\"";
        return std::string();
    }
    return text.substr(from + open.size(), to - from - open.size());
}

// CMake arguments: words split at white space, comments dropped.
std::vector<std::string> CMakeWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line.substr(0, line.find('#')));
        for (std::string word; in >> word;) {
            words.push_back(word);
        }
    }
    return words;
}

std::vector<std::string> Fields(const std::string& entry, char separator)
{
    std::vector<std::string> fields;
    std::istringstream in(entry);
    for (std::string field; std::getline(in, field, separator);) {
        fields.push_back(field);
    }
    return fields;
}

// The quoted strings of a C++ initialiser.
std::vector<std::string> Quoted(const std::string& text)
{
    std::vector<std::string> strings;
    for (size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at + 1)) {
        const size_t end = text.find('"', at + 1);
        if (end == std::string::npos) {
            break;
        }
        strings.push_back(text.substr(at + 1, end - at - 1));
        at = end;
    }
    return strings;
}

// The table's models by lower-case name, as the lists name them.
std::map<std::string, const ModelRow*> TableRows()
{
    std::map<std::string, const ModelRow*> rows;
    for (const ModelRow& row : AllModels()) {
        rows[Lower(row.name)] = &row;
    }
    return rows;
}

// The families whose card printers write a rewritable layer: the
// rewritable-card printer and the combined one.
bool Rewritable(const ModelRow& row)
{
    return strcmp(row.family, "Morlen") == 0 || strcmp(row.family, "Quessa") == 0;
}

// A list names each model once: its models, by lower-case name, with a
// failure for a name twice or one that is no row.
std::set<std::string> Names(const std::vector<std::string>& names, const char* list)
{
    const std::map<std::string, const ModelRow*> rows = TableRows();
    std::set<std::string> seen;
    for (const std::string& name : names) {
        EXPECT_TRUE(seen.insert(name).second) << list << " names " << name << " twice";
        EXPECT_EQ(rows.count(name), 1u) << list << " names " << name << ", which is no row of the table";
    }
    return seen;
}

std::set<std::string> TableNames(bool rewritableOnly = false)
{
    std::set<std::string> files;
    for (const ModelRow& row : AllModels()) {
        if (!rewritableOnly || Rewritable(row)) {
            files.insert(Lower(row.name));
        }
    }
    return files;
}

// ppd/generate.sh: name, file, number and dpi of each row; the features say
// which PPDs offer the colour ribbons and the rewritable card's settings.
struct PpdRow {
    std::string name;
    std::string file;
    int number = 0;
    unsigned int dpi = 0;
    std::set<std::string> features;
};

std::vector<PpdRow> PpdRows()
{
    std::vector<PpdRow> rows;
    std::istringstream lines(Between(SourceFile("ppd/generate.sh"), "MODELS='", "'", "ppd/generate.sh"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        PpdRow row;
        std::string width, height, features;
        if (in >> row.name >> row.file >> row.number >> row.dpi >> width >> height >> features) {
            for (const std::string& f : Fields(features, ',')) {
                row.features.insert(f);
            }
            rows.push_back(row);
        }
    }
    return rows;
}

TEST(ModelLists, PpdRowsMatchTheTable)
{
    std::map<std::string, PpdRow> ppds;
    std::vector<std::string> files;
    for (const PpdRow& p : PpdRows()) {
        files.push_back(p.file);
        ppds[p.file] = p;
    }
    EXPECT_EQ(Names(files, "ppd/generate.sh MODELS"), TableNames());
    for (const ModelRow& row : AllModels()) {
        SCOPED_TRACE(row.name);
        const auto p = ppds.find(Lower(row.name));
        if (p == ppds.end()) {
            continue;
        }
        EXPECT_EQ(p->second.name, row.name);
        EXPECT_EQ(p->second.number, row.model);
        EXPECT_EQ(p->second.dpi, row.baseDpi);
        EXPECT_EQ(p->second.features.count("rw"), Rewritable(row) ? 1u : 0u) << "rewritable settings";
    }
}

// data/CMakeLists.txt: the folder of every model and the erase bitmaps of
// every rewritable one, at the model's card size.
TEST(ModelLists, DataInstallsEveryModelsFolderAndEraseBitmaps)
{
    const std::string file = "data/CMakeLists.txt";
    const std::string text = SourceFile(file);
    const std::vector<std::string> folders = CMakeWords(Between(text, "foreach(model ", ")", file));
    EXPECT_EQ(Names(folders, "the model folders of data/CMakeLists.txt"), TableNames());
    // The folder the build installs into is the one the filter reads.
    const std::map<std::string, const ModelRow*> rows = TableRows();
    for (const std::string& model : folders) {
        const auto row = rows.find(model);
        if (row != rows.end()) {
            EXPECT_EQ(row->second->folder, model + "_driver/bin/") << model;
        }
    }

    const std::vector<std::string> heights =
        CMakeWords(Between(text, "tarvo-make-bmp ${width} ", " ", file));
    std::vector<std::string> erased;
    for (const std::string& entry : CMakeWords(Between(text, "set(TARVO_ERASE_SIZES ", ")", file))) {
        SCOPED_TRACE(entry);
        const std::vector<std::string> fields = Fields(entry, ':');
        ASSERT_EQ(fields.size(), 2u);
        erased.push_back(fields[0]);
        const auto row = rows.find(fields[0]);
        if (row != rows.end()) {
            EXPECT_EQ(fields[1], std::to_string(row->second->width));
            ASSERT_EQ(heights.size(), 1u);
            EXPECT_EQ(heights[0], std::to_string(row->second->height));
        }
    }
    EXPECT_EQ(Names(erased, "TARVO_ERASE_SIZES"), TableNames(true)) << "the rewritable models";
}

// The tool's settings of one model, from tool/CMakeLists.txt.
struct ToolRow {
    std::string name, model, minl, blackFront, blackBack, eraseFront, eraseBack;
};

std::vector<ToolRow> ToolRows()
{
    const std::string file = "tool/CMakeLists.txt";
    std::vector<ToolRow> rows;
    for (const std::string& entry : CMakeWords(Between(SourceFile(file), "set(TARVO_TOOL_MODELS", ")", file))) {
        const std::vector<std::string> f = Fields(entry, ':');
        if (f.size() != 7) {
            ADD_FAILURE() << "TARVO_TOOL_MODELS: " << entry << " is not seven fields";
            continue;
        }
        rows.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6]});
    }
    return rows;
}

// tool/CMakeLists.txt: a copy of the tool for every model, with its masks at
// the card's size on the models whose masks are at 300 dpi (the retransfer
// models take those too and the filter scales them), the black-area pages
// where the PPD offers colour ribbons and the erase pages on the rewritable
// models.
TEST(ModelLists, ToolHasSettingsForEveryModel)
{
    const std::string text = SourceFile("tool/CMakeLists.txt");
    const std::vector<std::string> maxl = CMakeWords(Between(text, "set(TOOL_MAXL ", ")", "tool/CMakeLists.txt"));
    ASSERT_EQ(maxl.size(), 1u);
    std::map<std::string, PpdRow> ppds;
    for (const PpdRow& p : PpdRows()) {
        ppds[p.file] = p;
    }
    const std::map<std::string, const ModelRow*> rows = TableRows();
    std::vector<std::string> models;
    for (const ToolRow& t : ToolRows()) {
        SCOPED_TRACE(t.name);
        models.push_back(t.model);
        const auto row = rows.find(t.model);
        if (row == rows.end()) {
            continue;
        }
        const ModelRow& m = *row->second;
        EXPECT_EQ(t.name, m.name);
        if (m.baseDpi == 300) {
            EXPECT_EQ(t.minl, std::to_string(m.width));
            EXPECT_EQ(maxl[0], std::to_string(m.height));
        }
        const auto ppd = ppds.find(t.model);
        if (ppd != ppds.end()) {
            EXPECT_EQ(t.blackFront != "0" || t.blackBack != "0", ppd->second.features.count("colour") == 1)
                << "black-area pages";
        }
        EXPECT_EQ(t.eraseFront != "0" || t.eraseBack != "0", Rewritable(m)) << "erase pages";
    }
    EXPECT_EQ(Names(models, "TARVO_TOOL_MODELS"), TableNames());
}

// tests/install/install_test.cpp: MODELS and the tool settings it expects
// in each folder, the same as the tool's own table.
TEST(ModelLists, InstallTestNamesEveryModel)
{
    const std::string file = "tests/install/install_test.cpp";
    const std::string text = SourceFile(file);
    EXPECT_EQ(Names(Quoted(Between(text, "MODELS[] = {", "};", file)), "MODELS of the install test"), TableNames());

    std::map<std::string, ToolRow> tool;
    for (const ToolRow& t : ToolRows()) {
        tool[t.model] = t;
    }
    std::vector<std::string> models;
    std::istringstream rows(Between(text, "TOOL_SETTINGS[] = {", "};", file));
    std::string line;
    while (std::getline(rows, line)) {
        const std::vector<std::string> f = Quoted(line);
        if (f.empty()) {
            continue;
        }
        SCOPED_TRACE(line);
        ASSERT_EQ(f.size(), 7u);
        models.push_back(f[0]);
        const auto t = tool.find(f[0]);
        if (t == tool.end()) {
            continue;
        }
        EXPECT_NE(f[1].find(" " + t->second.name + " "), std::string::npos) << "title";
        EXPECT_EQ(f[2], t->second.minl);
        EXPECT_EQ(f[3], t->second.blackFront);
        EXPECT_EQ(f[4], t->second.blackBack);
        EXPECT_EQ(f[5], t->second.eraseFront);
        EXPECT_EQ(f[6], t->second.eraseBack);
    }
    EXPECT_EQ(Names(models, "TOOL_SETTINGS of the install test"), TableNames());
}

} // namespace
