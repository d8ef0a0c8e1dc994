// The printer models, one row each: every fact about a model that the
// filter acts on, read by every layer and by the tests. A new model is its
// enumerator in Job/JobEnums.h, one row of the table and its PPD row in
// ppd/generate.sh, and its entry in the lists of the build and the install
// test: data/CMakeLists.txt (the model folders, and TARVO_ERASE_SIZES for a
// rewritable model), tool/CMakeLists.txt (the tool's settings,
// TARVO_TOOL_MODELS) and tests/install/install_test.cpp (MODELS,
// TOOL_SETTINGS, and the erase bitmaps' width for a rewritable model). The
// model table test checks the lists against the rows; the install test
// checks the erase widths against what was installed.
//
// Plain facts only, so that the command handler and the ribbons can read a
// row without knowing the layers above them: the card printer and renderer
// makers are declared over incomplete types. The rows themselves are in
// filter/ModelTable.cpp, beside the job driver, the one file that knows
// every card printer and renderer class.
#ifndef TARVO_JOB_MODELTABLE_H
#define TARVO_JOB_MODELTABLE_H

#include <memory>

#include "Job/JobEnums.h"

class CardPrinter;
class JobInfo;
class Render;

// How the job settings find a model's panel resolutions and dpi modes.
typedef enum model_res_e {
    // 300 x 300, the vertical values from the options ResolutionColor and
    // ResolutionMono.
    MODEL_RES_OPTIONS,
    // 600 x 600 and DPI_600_600 for both; the options are not read.
    MODEL_RES_600,
    // The defaults stay (300 x 300, DPI_300_300); the options are not read.
    MODEL_RES_DEFAULT,
} model_res;

struct ModelRow {
    printer_t model;        // the model number of the model's PPD
    const char* name;       // "Tavik"; its PPD is the name in lower case
    const char* family;     // whose card printer and renderer it uses, as logged
    const char* folder;     // configuration folder below the root, ending with a slash
    unsigned int baseDpi;   // resolution of the standard size
    // The standard card in dots at the base resolution, portrait; a
    // rewritable bitmap covers it at one bit per dot.
    unsigned int width;
    unsigned int height;
    model_res resolutions;  // how the job settings find the panel resolutions
    // Prints onto a film and transfers it: no print-area commands, and the
    // rows of a band are counted from the plane's first row.
    bool retransfer;
    // The framed encoder OrvelVrex, each frame numbered as it is written.
    bool framed;
    int answerLen;          // bytes asked for when the answer to a command is read
    std::unique_ptr<CardPrinter> (*makePrinter)(const JobInfo& jobInfo);
    std::unique_ptr<Render> (*makeRender)(const JobInfo& jobInfo);
};

// The row of a model number; null when it names no model.
const ModelRow* FindModel(int model);
// The row of a model number; one that names no model counts as a Tavik.
const ModelRow& ModelOf(int model);

// Every row, in table order.
struct ModelRows {
    const ModelRow* first;
    const ModelRow* last;
    const ModelRow* begin() const { return first; }
    const ModelRow* end() const { return last; }
};
ModelRows AllModels();

#endif
