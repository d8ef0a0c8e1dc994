// The rows of the model table (Job/ModelTable.h). This file, like the job
// driver beside it, sits above the card printers and renderers it names.
#include "Job/ModelTable.h"

#include "Printer/PrinterBrival.h"
#include "Printer/PrinterMorlen.h"
#include "Printer/PrinterQuessa.h"
#include "Printer/PrinterTavik.h"
#include "Render/RenderBrival.h"
#include "Render/RenderMorlen.h"
#include "Render/RenderQuessa.h"
#include "Render/RenderTavik.h"

namespace {

// Each model row's printer factory: a new card printer built from the job's settings, whose
// ownership passes to the caller through the returned pointer.
template <class T>
std::unique_ptr<CardPrinter> MakePrinter(const JobInfo& jobInfo)
{
    return std::unique_ptr<CardPrinter>(new T(jobInfo));
}

// The renderer factory of a row, built the same way; the caller owns the result.
template <class T>
std::unique_ptr<Render> MakeRender(const JobInfo& jobInfo)
{
    return std::unique_ptr<Render>(new T(jobInfo));
}

// Number, name, family, folder, base dpi, standard size, resolutions,
// retransfer, framed, answer length, card printer and renderer.
const ModelRow kModels[] = {
    {Tavik, "Tavik", "Tavik", "tavik_driver/bin/", 300, 656, 1016, MODEL_RES_OPTIONS, false, false, 8,
     MakePrinter<PrinterTavik>, MakeRender<RenderTavik>},
    {Zandor, "Zandor", "Tavik", "zandor_driver/bin/", 300, 656, 1016, MODEL_RES_OPTIONS, false, false, 8,
     MakePrinter<PrinterTavik>, MakeRender<RenderTavik>},
    {Pelvar, "Pelvar", "Tavik", "pelvar_driver/bin/", 300, 656, 1016, MODEL_RES_OPTIONS, false, false, 8,
     MakePrinter<PrinterTavik>, MakeRender<RenderTavik>},
    {Morlen, "Morlen", "Morlen", "morlen_driver/bin/", 300, 648, 1016, MODEL_RES_DEFAULT, false, false, 8,
     MakePrinter<PrinterMorlen>, MakeRender<RenderMorlen>},
    {Brival, "Brival", "Brival", "brival_driver/bin/", 600, 1324, 2112, MODEL_RES_600, true, false, 8,
     MakePrinter<PrinterBrival>, MakeRender<RenderBrival>},
    {Ulvana, "Ulvana", "Brival", "ulvana_driver/bin/", 600, 1324, 2112, MODEL_RES_600, true, true, 22,
     MakePrinter<PrinterBrival>, MakeRender<RenderBrival>},
    {Quessa, "Quessa", "Quessa", "quessa_driver/bin/", 300, 656, 1016, MODEL_RES_OPTIONS, false, false, 8,
     MakePrinter<PrinterQuessa>, MakeRender<RenderQuessa>},
};

} // namespace

// Linear scan in table order; the first row whose number matches wins, and a number with no row
// gives null.
const ModelRow* FindModel(int model)
{
    for (const ModelRow& row : kModels) {
        if (row.model == model) {
            return &row;
        }
    }
    return nullptr;
}

// Never fails: a number with no row gets the Tavik row instead. The reference points into the
// static table, so it stays valid for the whole run.
const ModelRow& ModelOf(int model)
{
    const ModelRow* row = FindModel(model);
    return row ? *row : *FindModel(Tavik);
}

ModelRows AllModels()
{
    // The range runs from the first row to one past the last; the sizeof division counts the rows,
    // seven here, so adding a row to kModels extends it with no other change.
    return ModelRows{kModels, kModels + sizeof(kModels) / sizeof(kModels[0])};
}
