// The model table that every layer and the test fixtures read: each row
// against the models' facts, the look-up of numbers that name no model,
// the card printer and renderer each row makes, and a shipped PPD for
// every row.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <set>
#include <string>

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

// The PPD of each row is its name in lower case, carries its number and
// offers the standard card at the base resolution.
TEST(ModelTable, EveryRowHasItsShippedPpd)
{
    std::set<std::string> names;
    for (const ModelRow& row : AllModels()) {
        SCOPED_TRACE(row.name);
        std::string file = row.name;
        for (char& c : file) {
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        }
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

} // namespace
