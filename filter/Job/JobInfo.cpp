// Job settings: read from the marked PPD choices and the scheduler, and the
// values that the rest of the filter derives from them.
#include "Job/JobInfo.h"

#include <cups/cups.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Job/ModelTable.h"
#include "Log/log4z.h"

namespace {

// Root used by ConfigFolder when the environment variable below is unset or empty. It already ends
// with a slash.
const char kDefaultConfigRoot[] = "/opt/velmar/";
// Name of the environment variable that ConfigFolder reads. An empty value counts as unset.
const char kConfigRootVariable[] = "RASTERTOTARVO_CONFIG_ROOT";

// A decimal number as strtol reads it, kept within the range of an int;
// 0 when the text does not start with one.
int ToInt(const char* text)
{
    // A null text, such as a missing job id, gives 0, the same as text without digits.
    if (!text) {
        return 0;
    }
    // Base 10, and trailing characters are ignored: "42abc" gives 42 and "7.5" gives 7. On
    // overflow strtol returns LONG_MAX or LONG_MIN, which the checks below then bring into int
    // range.
    long value = strtol(text, nullptr, 10);
    // Where long is wider than int, a value such as 3000000000 becomes INT_MAX instead of
    // wrapping.
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// Dots for a resolution: whole multiples of the model's base resolution times
// the dots at that base. A resolution below the base (zero included) counts as
// the base, so that no size is ever 0; a result past the limit is cut to it.
uint64_t Dots(unsigned int resolution, unsigned int baseDpi, unsigned int dotsAtBase, uint64_t limit)
{
    // Integer division drops the remainder. At base 300, a resolution of 450 gives factor 1 and
    // 900 gives factor 3. baseDpi must not be 0.
    uint64_t factor = resolution / baseDpi;
    if (factor == 0) {
        factor = 1;
    }
    // Worked: resolution 600, base 300 and 1012 dots at the base give 2 × 1012 = 2024. The product
    // is taken in 64 bits, so two 32-bit inputs cannot overflow it before the limit applies.
    uint64_t dots = factor * dotsAtBase;
    return dots > limit ? limit : dots;
}

} // namespace

// One option of the PPD: the numbers accepted, the shift that turns a number
// into the value kept, where the value goes, and its log line.
struct JobInfo::OptionRow {
    // OPTION rows read a PPD option. MODEL and CARD_TYPE rows carry no data; they make Initialize
    // run a special step at that point of the table, so the log lines keep table order.
    enum Kind { OPTION, MODEL, CARD_TYPE };
    Kind kind;
    const char* keyword;
    int min;
    int max;
    int shift;
    // store writes the accepted, shifted number into the member. kept reads the member back as an
    // int for the log line.
    void (*store)(JobInfo&, int value);
    int (*kept)(const JobInfo&);
    // A printf format with one %d for value-only rows, or two %d for the PPD index followed by the
    // value kept.
    const char* logFormat;
    bool logValueOnly;   // the line carries the value kept alone
    bool logShifted;     // the number logged is shifted too when accepted
};

// Builds an OPTION row whose store casts the number to the member's type and whose kept reads it
// back. The lambdas capture nothing, so they convert to the plain function pointers of OptionRow.
#define ROW(keyword, min, max, shift, member, type, format, valueOnly, shifted)      \
    {OptionRow::OPTION, keyword, min, max, shift,                                     \
     [](JobInfo& j, int v) { j.member = static_cast<type>(v); },                      \
     [](const JobInfo& j) { return static_cast<int>(j.member); }, format, valueOnly, shifted}
// A 0..1 option stored as a bool: choice 1 sets true and choice 0 sets false. Any other number
// fails the range and leaves the default.
#define FLAG(keyword, member, format, valueOnly)                                      \
    {OptionRow::OPTION, keyword, 0, 1, 0, [](JobInfo& j, int v) { j.member = v == 1; }, \
     [](const JobInfo& j) { return static_cast<int>(j.member); }, format, valueOnly, false}

// Initialize walks this table in order. A PPD number outside a row's range, including -1 for a
// missing option, keeps the SetDefaults value. Shifts of 30 or 100 turn an index centred on that
// value into a signed setting: BrightnessF index 120 stores 20, index 0 stores -100, and
// HorOffsetOfErasable index 15 stores -15.
const JobInfo::OptionRow JobInfo::s_options[] = {
    ROW("DualSidePrinting", 0, 1, 0, m_duplex, duplex_t, "Duplex idx:%d, duplex:%d", false, false),
    ROW("Rotation", 0, 3, 0, m_rotate, rotate_t, "Rotation idx:%d, rotate:%d", false, false),
    {OptionRow::MODEL, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, false, false},
    ROW("Rbn", 0, RBN_MAX - 1, 0, m_rbnType, rbn_type, "rbnType idx:%d, rbnType:%d", false, false),
    FLAG("SplitRibbon", m_isSplit, "split :%d,", true),
    ROW("TwiceTrans", 0, 2, 0, m_twiceTransfer, twice_transfer_t, "twiceTransfer :%d,", true, false),
    {OptionRow::CARD_TYPE, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, false, false},
    FLAG("CMS", m_usedCMS, "CMS idx:%d, cms:%d", false),
    FLAG("Bidi", m_bidi, "Bidirection idx:%d, bidi:%d", false),
    FLAG("MonoPrint", m_isMonoPrint, "Monochrome Print idx:%d, MonoPrint:%d", false),
    ROW("CardType", 0, 5, 0, m_rwCardType, rw_card_type, "Card Type idx:%d, rwCardType:%d", false, false),
    ROW("CardInput", 0, 2, 0, m_rwCardInput, rw_card_input, "Card Input idx:%d, rwCardInput:%d", false, false),
    ROW("CardOutput", 0, 1, 0, m_rwCardOutput, rw_card_output, "Card Output idx:%d, rwCardOutput:%d", false, false),
    ROW("PrintTemp", 0, 20, 0, m_rwPrtTemp, int, "Printing Temperature idx:%d, rwPtrTemp:%d", false, false),
    ROW("Speed", 0, 20, 0, m_rwSpeed, int, "Speed idx:%d, rwSpeed:%d", false, false),
    ROW("ErasingTemp", 0, 20, 0, m_rwEraseTemp, int, "Erasing Temperature idx:%d, rwEraseTemp:%d", false, false),
    ROW("Halftone", 0, 2, 0, m_halftone, halftone, "RW halftone idx:%d, rwHalftone:%d", false, false),
    ROW("Erase", 0, 5, 0, m_rwErasing[FRONT], rw_erasing, "RW erasing front idx:%d, rwErasing:%d", false, false),
    ROW("EraseBack", 0, 6, 0, m_rwErasing[BACK], rw_erasing, "RW erasing back idx:%d, rwErasingR:%d", false, false),
    ROW("PrintArea", 0, 2, 0, m_quessaPrintArea, quessa_print_area,
        "Quessa PrintArea idx:%d, quessaPrintArea:%d", false, false),
    ROW("PrintAreaB", 0, 2, 0, m_quessaPrintAreaB, quessa_print_area,
        "Quessa PrintArea Back idx:%d, quessaPrintAreaB:%d", false, false),
    ROW("MarginOfNonErasable", 0, 30, 0, m_quessaMarginOfNonErasable[FRONT], int,
        "MarginOfNonErasable front idx:%d, quessaMarginOfNonErasable:%d", false, false),
    ROW("MarginOfNonErasableB", 0, 30, 0, m_quessaMarginOfNonErasable[BACK], int,
        "MarginOfNonErasable back idx:%d, quessaMarginOfNonErasable:%d", false, false),
    ROW("MarginOfErasable", 0, 30, 0, m_quessaMarginOfErasable[FRONT], int,
        "MarginOfErasable front idx:%d, quessaMarginOfErasable:%d", false, false),
    ROW("MarginOfErasableB", 0, 30, 0, m_quessaMarginOfErasable[BACK], int,
        "MarginOfErasable back idx:%d, quessaMarginOfErasable:%d", false, false),
    ROW("HorOffsetOfErasable", 0, 60, 30, m_quessaHorOffsetOfErasable[FRONT], int,
        "HorOffsetOfErasable front idx:%d, quessaHorOffsetOfErasable:%d", false, false),
    ROW("HorOffsetOfErasableB", 0, 60, 30, m_quessaHorOffsetOfErasable[BACK], int,
        "HorOffsetOfErasable back idx:%d, quessaHorOffsetOfErasable:%d", false, false),
    ROW("VerOffsetOfErasable", 0, 60, 30, m_quessaVerOffsetOfErasable[FRONT], int,
        "VerOffsetOfErasable front idx:%d, quessaVerOffsetOfErasable:%d", false, false),
    ROW("VerOffsetOfErasableB", 0, 60, 30, m_quessaVerOffsetOfErasable[BACK], int,
        "VerOffsetOfErasable back idx:%d, quessaVerOffsetOfErasable:%d", false, false),
    ROW("BrightnessF", 0, 200, 100, m_brightness[FRONT], int, "Front Brightness idx:%d, m_brightness:%d", false, true),
    ROW("ContrastF", 0, 200, 100, m_contrast[FRONT], int, "Front Contrast idx:%d, m_contrast:%d", false, true),
    ROW("SaturateF", 0, 200, 100, m_saturate[FRONT], int, "Front Saturate idx:%d, m_saturate:%d", false, true),
    ROW("BrightnessB", 0, 200, 100, m_brightness[BACK], int, "Back Brightness idx:%d, m_brightness:%d", false, true),
    ROW("ContrastB", 0, 200, 100, m_contrast[BACK], int, "Back Contrast idx:%d, m_contrast:%d", false, true),
    ROW("SaturateB", 0, 200, 100, m_saturate[BACK], int, "Back Saturate idx:%d, m_saturate:%d", false, true),
};

#undef ROW
#undef FLAG

// SetDefaults leaves m_curPage alone, so the constructor sets it here. The mask names stay empty
// until Initialize runs.
JobInfo::JobInfo()
{
    SetDefaults();
    m_curPage = 0;
}

// Delegates first so that every member, m_curPage included, has a value before Initialize reads
// the PPD.
JobInfo::JobInfo(ppd_file_t* ppd, const char* jobId)
    : JobInfo()
{
    Initialize(ppd, jobId);
}

// Every member but the page number and the mask names, as a job without any
// option would have it.
void JobInfo::SetDefaults()
{
    // No page header until SetHeader is called. While it is null, StdInputWidth and StdInputHeight
    // use the model's base resolution.
    m_pHeader = nullptr;
    m_id = 0;
    m_totalPage = 0;
    m_duplex = DUP_SIMPLEX;
    m_rotate = ROTATE_NONE;
    // Stays Tavik until ReadModel runs. ModelOf also maps unknown model numbers to the Tavik row.
    m_printer = Tavik;
    m_dpiModeColor = DPI_300_300;
    m_dpiModeMono = DPI_300_300;
    // Index 0 is the horizontal resolution and index 1 the vertical one, as ReadModel and the
    // Output sizes use them.
    m_HWResColor[0] = m_HWResColor[1] = 300;
    m_HWResMono[0] = m_HWResMono[1] = 300;
    m_rbnType = RBN_YMCKO;
    m_isSplit = false;
    m_cardType = CARD_THICK;
    // CMS stays on unless the PPD's CMS choice is 0. A missing option keeps it on.
    m_usedCMS = true;
    m_bidi = false;
    m_isMonoPrint = false;
    m_halftone = HALFTONE_ERROR_DIFF;
    for (int side = FRONT; side <= BACK; ++side) {
        // Zero means no adjustment: the NeedSet accessors test for a nonzero value of the current
        // side.
        m_contrast[side] = 0;
        m_brightness[side] = 0;
        m_saturate[side] = 0;
        m_rwErasing[side] = RW_ERASING_FULL;
        m_quessaMarginOfNonErasable[side] = 2;
        m_quessaMarginOfErasable[side] = 2;
        m_quessaHorOffsetOfErasable[side] = 0;
        m_quessaVerOffsetOfErasable[side] = 0;
    }
    m_twiceTransfer = TWICE_TRANSFER_DISABLE;
    m_rwCardType = RW_CARD_MITSUBISHI_BALCK;
    m_rwCardInput = RW_CARD_INPUT_FEEDER;
    m_rwCardOutput = RW_CARD_OUTPUT_HOPPER;
    m_rwPrtTemp = 10;
    m_rwSpeed = 10;
    m_rwEraseTemp = 10;
    m_quessaPrintArea = QUESSA_ALL;
    m_quessaPrintAreaB = QUESSA_ALL;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

// Used for every table row and for the two resolution options. The result is the number in the
// choice's code string, not the choice's position within the option.
int JobInfo::GetOptionChoiceIndex(const char* choiceName, ppd_file_t* ppd)
{
    if (!ppd || !choiceName) {
        return -1;
    }
    // ppdFindMarkedChoice returns null when no choice of the option is marked. In that case the
    // option's default choice is looked up instead.
    ppd_choice_t* choice = ppdFindMarkedChoice(ppd, choiceName);
    if (!choice) {
        ppd_option_t* option = ppdFindOption(ppd, choiceName);
        if (!option) {
            return -1;
        }
        choice = ppdFindChoice(option, option->defchoice);
        if (!choice) {
            return -1;
        }
    }
    // A code of "2" gives 2. A code that is not numeric gives 0, which every range in the table
    // accepts as its lowest value.
    return ToInt(choice->code);
}

// The order of steps matters. SetDefaults runs first, so a reused object forgets an earlier job.
// The job id is set next, because RequestJobPages builds its request from m_id. The table is read
// last.
void JobInfo::Initialize(ppd_file_t* ppd, const char* jobId)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "jobinfo Initialize in, ppd: %p, jobId: %s",
               static_cast<void*>(ppd), jobId ? jobId : "");

    SetDefaults();
    // A null or non-numeric id gives 0, and the page request then names job 0.
    m_id = ToInt(jobId);
    FILTER_LOG(LOG_LEVEL_DEBUG, "Job id is:%d", m_id);

    RequestJobPages();

    for (const OptionRow& row : s_options) {
        if (row.kind == OptionRow::MODEL) {
            ReadModel(ppd);
            continue;
        }
        if (row.kind == OptionRow::CARD_TYPE) {
            // The card type is not read from the PPD. This row only fixes CARD_THICK and logs it
            // at its place in the table.
            m_cardType = CARD_THICK;
            FILTER_LOG(LOG_LEVEL_DEBUG, "cardType :%d", m_cardType);
            continue;
        }
        int idx = GetOptionChoiceIndex(row.keyword, ppd);
        // Every row's min is 0, so -1 from a missing option is never accepted.
        bool accepted = idx >= row.min && idx <= row.max;
        if (accepted) {
            // The shift turns the PPD index into the stored value: ContrastB index 80 becomes -20.
            row.store(*this, idx - row.shift);
        }
        // The row's line is formatted here, so the log call only ever sees a
        // fixed format.
        char line[128];
        if (row.logValueOnly) {
            // Value-only rows log just the member as it now stands, whether the PPD value was
            // accepted or not.
            snprintf(line, sizeof(line), row.logFormat, row.kept(*this));
        } else {
            // Rows marked logShifted log the shifted number only when it was accepted. A rejected
            // index is logged raw, so the line shows what the PPD gave.
            int logged = accepted && row.logShifted ? idx - row.shift : idx;
            snprintf(line, sizeof(line), row.logFormat, logged, row.kept(*this));
        }
        // Passing the finished line as an argument keeps any '%' in it from being read as a
        // format.
        FILTER_LOG(LOG_LEVEL_DEBUG, "%s", line);
    }

    // The per-side mask names that KValidMaskPath joins to ConfigFolder. They are set only here,
    // so a default-constructed object yields the folder alone.
    m_kValidBmp[FRONT] = "kValid.bmp";
    m_kValidBmp[BACK] = "kValidR.bmp";
}

// The model from the PPD's model number, and the resolutions and dpi modes of
// its panels as its row says. A number that names no model prints as the
// Tavik.
void JobInfo::ReadModel(ppd_file_t* ppd)
{
    // Without a PPD the model number 0 is looked up.
    int modelNumber = ppd ? ppd->model_number : 0;
    const ModelRow& row = ModelOf(modelNumber);
    m_printer = row.model;
    FILTER_LOG(LOG_LEVEL_DEBUG, "Printer idx:%d, printer:%d", modelNumber, m_printer);

    // Both start as the model number, so the log lines below have a value to show when the
    // resolution options are not read.
    int colorIdx = modelNumber;
    int monoIdx = modelNumber;
    switch (row.resolutions) {
    case MODEL_RES_600:
        m_HWResColor[0] = m_HWResColor[1] = 600;
        m_HWResMono[0] = m_HWResMono[1] = 600;
        m_dpiModeColor = DPI_600_600;
        m_dpiModeMono = DPI_600_600;
        break;
    case MODEL_RES_OPTIONS:
        colorIdx = GetOptionChoiceIndex("ResolutionColor", ppd);
        // Choice 1 gives 300 and choice 2 gives 600 vertical dpi. Any other result, including -1,
        // keeps the 300 that SetDefaults set.
        if (colorIdx >= 1 && colorIdx <= 2) {
            m_HWResColor[1] = static_cast<unsigned int>(colorIdx) * 300;
        }
        monoIdx = GetOptionChoiceIndex("ResolutionMono", ppd);
        // Mono accepts choices up to 4: choice 3 gives 900 and choice 4 gives 1200. 900 has no dpi
        // mode of its own and falls to DPI_300_300 below.
        if (monoIdx >= 1 && monoIdx <= 4) {
            m_HWResMono[1] = static_cast<unsigned int>(monoIdx) * 300;
        }
        // The horizontal resolution stays 300, so the vertical value alone picks the mode.
        m_dpiModeColor = m_HWResColor[1] == 600 ? DPI_300_600 : DPI_300_300;
        m_dpiModeMono = m_HWResMono[1] == 600    ? DPI_300_600
                        : m_HWResMono[1] == 1200 ? DPI_300_1200
                                                 : DPI_300_300;
        break;
    case MODEL_RES_DEFAULT:
        // The SetDefaults values remain: 300 x 300 and DPI_300_300 for both panels.
        break;
    }

    FILTER_LOG(LOG_LEVEL_DEBUG, "dpiModeColor :%d, dpiModeMono: %d", m_dpiModeColor, m_dpiModeMono);
    FILTER_LOG(LOG_LEVEL_DEBUG, "ResolutionColor idx:%d, HWResColor[0]:%d, HWResColor[1]:%d",
               colorIdx, m_HWResColor[0], m_HWResColor[1]);
    FILTER_LOG(LOG_LEVEL_DEBUG, "ResolutionMono idx:%d, HWResMono[0]:%d, HWResMono[1]:%d",
               monoIdx, m_HWResMono[0], m_HWResMono[1]);
}

#pragma GCC diagnostic pop

// Asks the local scheduler for the job's attributes; only the page count is
// kept, and the names of the attributes answered are logged.
void JobInfo::RequestJobPages()
{
    char uri[HTTP_MAX_URI];
    snprintf(uri, sizeof(uri), "ipp://localhost/jobs/%d", m_id);

    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", m_id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // cupsDoRequest takes ownership of the request and frees it, so only the response is deleted
    // below. Both job-uri and job-id name the job.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs");

    // The page count is 0 when the scheduler gives no answer or no integer job-pages attribute.
    m_totalPage = 0;
    ipp_attribute_t* pages = response ? ippFindAttribute(response, "job-pages", IPP_TAG_INTEGER) : nullptr;
    if (pages) {
        m_totalPage = ippGetInteger(pages, 0);
        FILTER_LOG(LOG_LEVEL_DEBUG, "ippget -> m_totalPage:%d", m_totalPage);
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "m_totalPage:%d", m_totalPage);

    static const char kListLine[] =
        "--------------------------------------------------------list-------------------------------------";
    FILTER_LOG(LOG_LEVEL_DEBUG, "%s", kListLine);
    if (response) {
        for (ipp_attribute_t* attr = ippFirstAttribute(response); attr; attr = ippNextAttribute(response)) {
            const char* name = ippGetName(attr);
            // Attribute groups in the response are separated by unnamed entries, which are logged
            // as a separator.
            FILTER_LOG(LOG_LEVEL_DEBUG, "%s", name ? name : "--SEPARATOR--");
        }
        // The response belongs to this method and is deleted once its names are logged.
        ippDelete(response);
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "%s", kListLine);
}

// In simplex each page is a card of its own. In duplex a card ends on its even page, the back:
// page 1 returns false and page 2 returns true.
bool JobInfo::IsCardEndPage() const
{
    if (IsSimplex()) {
        return true;
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "m_curPage:%d, m_totalPage:%d", m_curPage, m_totalPage);
    return IsEvenPage();
}

bool JobInfo::NeedRotate() const
{
    // ROTATE_FRONT and ROTATE_BACK depend on Side(). In simplex every page is the front, so
    // ROTATE_BACK never rotates there.
    switch (m_rotate) {
    case ROTATE_BOTH:
        return true;
    case ROTATE_FRONT:
        return Side() == FRONT;
    case ROTATE_BACK:
        return Side() == BACK;
    default:
        return false;
    }
}

// Without a header the page is expected at the model's base resolution.
int JobInfo::StdInputWidth() const
{
    // The table sizes are portrait. A header wider than it is high is landscape, so the width
    // takes the vertical resolution HWResolution[1]. Example: on a base of 300, a portrait header
    // of 300 x 600 dpi keeps the table width and doubles the height.
    const ModelRow& geometry = ModelOf(m_printer);
    unsigned int res = geometry.baseDpi;
    if (m_pHeader) {
        bool landscape = m_pHeader->cupsWidth > m_pHeader->cupsHeight;
        res = m_pHeader->HWResolution[landscape ? 1 : 0];
    }
    // Dots is limited to INT_MAX, so the cast to int stays in range.
    return static_cast<int>(Dots(res, geometry.baseDpi, geometry.width, INT_MAX));
}

int JobInfo::StdInputHeight() const
{
    const ModelRow& geometry = ModelOf(m_printer);
    unsigned int res = geometry.baseDpi;
    if (m_pHeader) {
        bool landscape = m_pHeader->cupsWidth > m_pHeader->cupsHeight;
        // The mirror of StdInputWidth: a landscape page takes its height from HWResolution[0].
        res = m_pHeader->HWResolution[landscape ? 0 : 1];
    }
    return static_cast<int>(Dots(res, geometry.baseDpi, geometry.height, INT_MAX));
}

unsigned int JobInfo::OutputColorWidth() const
{
    const ModelRow& geometry = ModelOf(m_printer);
    // The colour panel width follows the horizontal colour resolution: 600 dpi on a 300 dpi base
    // gives twice the table width.
    return static_cast<unsigned int>(Dots(m_HWResColor[0], geometry.baseDpi, geometry.width, UINT_MAX));
}

unsigned int JobInfo::OutputColorHeight() const
{
    const ModelRow& geometry = ModelOf(m_printer);
    // With MODEL_RES_OPTIONS and colour choice 2, the vertical resolution is 600, so the height
    // doubles while the width stays at the table value.
    return static_cast<unsigned int>(Dots(m_HWResColor[1], geometry.baseDpi, geometry.height, UINT_MAX));
}

unsigned int JobInfo::OutputMonoWidth() const
{
    const ModelRow& geometry = ModelOf(m_printer);
    return static_cast<unsigned int>(Dots(m_HWResMono[0], geometry.baseDpi, geometry.width, UINT_MAX));
}

unsigned int JobInfo::OutputMonoHeight() const
{
    const ModelRow& geometry = ModelOf(m_printer);
    // Mono choice 4 (1200 dpi) on a 300 dpi base gives four times the table height.
    return static_cast<unsigned int>(Dots(m_HWResMono[1], geometry.baseDpi, geometry.height, UINT_MAX));
}

// The root of the model folders is "/opt/velmar/" unless the environment
// names another one.
std::string JobInfo::ConfigFolder() const
{
    // An unknown model gives an empty string here, unlike ModelOf, so the caller gets no folder
    // rather than the Tavik's folder.
    const ModelRow* row = FindModel(m_printer);
    if (!row) {
        return std::string();
    }
    const char* root = getenv(kConfigRootVariable);
    // An empty variable counts as unset.
    std::string folder = root && *root ? root : kDefaultConfigRoot;
    // A root given without a trailing slash gets one, so it joins correctly with the row's folder.
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder + row->folder;
}

std::string JobInfo::KValidMaskPath() const
{
    // Side() picks the front or back mask. While the mask names are empty, the result is the
    // folder itself.
    return ConfigFolder() + m_kValidBmp[Side()];
}
