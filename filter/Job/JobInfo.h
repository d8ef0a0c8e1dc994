// Job enumerations and the job settings class.
#ifndef TARVO_JOB_JOBINFO_H
#define TARVO_JOB_JOBINFO_H

#include <cups/ppd.h>
#include <cups/raster.h>

#include <string>

// Ribbon type; the value travels in every colour panel head.
typedef enum rbn_type_e {
    RBN_YMCK = 0,
    RBN_YMCKK = 1,
    RBN_YMCK_HALF = 2,
    RBN_YMCKK_HALF = 3,
    RBN_YMCKO = 4,
    RBN_YMCKH = 5,
    RBN_YMCFK = 6,
    RBN_YMCKI = 7,
    RBN_YMCKIKI = 8,
    RBN_YMCKU = 9,
    RBN_K = 10,
    RBN_YMCKT = 11,
    RBN_YMCKOK = 12,
    RBN_YMCKO_HALF = 13,
    RBN_YMCKO_T = 14,
    RBN_YMCPgKO = 15,
    RBN_YMCKOKO = 16,
    RBN_YMCPsKO = 17,
    RBN_YMCUKO = 18,
    RBN_YMCKOO = 19,
    RBN_YMCKO_300 = 20,
    RBN_YMCKO_300_E = 21,
    RBN_YMCKO_500_E_N = 22,
    RBN_YMCKO_350_E = 23,
    RBN_YMCS = 24,
    RBN_YMCSK = 25,
    RBN_YMCKS = 26,
    RBN_WHITE = 27,
    RBN_YMCKSI = 28,
    RBN_YMCK_ROSE = 29,
    RBN_WHITE_DIRECT = 30,
    RBN_BLACK_SPECIAL = 31,
    RBN_YMCWK = 32,
    RBN_WHITE_UNSPECIAL = 33,
    RBN_YMCW = 34,
    RBN_K2PLASTIC = 35,
    RBN_K3PAPER = 36,
    RBN_MAX = 37,
    RBN_RW = 0,
} rbn_type;

// Parameter of the feed-card command.
typedef enum send_card_type_e {
    SEND_CARD_NORMAL = 0,
    SEND_CARD_PRINT_BACK = 1,
} send_card_type;

// Card thickness of the retransfer printers' card-type command.
typedef enum card_type_e {
    CARD_THICK = 0,
    CARD_THIN = 1,
} card_type;

typedef enum print_side_type_e {
    PRINT_SIDE_AUTO = 0,
    PRINT_SIDE_FRONT = 1,
    PRINT_SIDE_BACK = 2,
    PRINT_SIDE_SINGLE = 3,
} print_side_type;

typedef enum print_type_e {
    PRINT_TYPE_NORMAL = 0,
    PRINT_TYPE_SPLIT = 1,
} print_type;

// Dpi mode of the print-area commands; there is no value 3.
typedef enum dpi_mode_e {
    DPI_300_300 = 1,
    DPI_300_600 = 2,
    DPI_300_1200 = 4,
    DPI_600_600 = 0,
} dpi_mode;

typedef enum duplex_e {
    DUP_SIMPLEX = 0,
    DUP_HORIZONTAL = 1,
    DUP_VERTICAL = 1,
} duplex_t;

// Which card sides are turned by 180 degrees.
typedef enum rotate_e {
    ROTATE_NONE = 0,
    ROTATE_FRONT = 1,
    ROTATE_BACK = 2,
    ROTATE_BOTH = 3,
} rotate_t;

// Printer model; each value is the model number of the model's PPD.
typedef enum printer_e {
    Tavik = 1,
    Morlen = 2,
    Brival = 3,
    Quessa = 4,
    Zandor = 5,
    Ulvana = 6,
    Pelvar = 7,
} printer_t;

typedef enum side_e {
    FRONT = 0,
    BACK = 1,
} side_t;

// Rewritable card stock, sent by name in a text command.
typedef enum rw_card_type_e {
    RW_CARD_MITSUBISHI_BALCK = 0,
    RW_CARD_MITSUBISHI_BLUE = 1,
    RW_CARD_THIN = 2,
    RW_CARD_CUSTOM1 = 3,
    RW_CARD_CUSTOM2 = 4,
    RW_CARD_CUSTOM3 = 5,
} rw_card_type;

typedef enum rw_card_input_e {
    RW_CARD_INPUT_FEEDER = 0,
    RW_CARD_INPUT_MANUAL = 1,
    RW_CARD_INPUT_AUTO = 2,
} rw_card_input;

typedef enum rw_card_output_e {
    RW_CARD_OUTPUT_HOPPER = 0,
    RW_CARD_OUTPUT_MANUAL = 1,
} rw_card_output;

typedef enum halftone_e {
    HALFTONE_ERROR_DIFF = 0,
    HALFTONE_ORDER_DITHER = 1,
    HALFTONE_BLACK_WIHTE = 2,
} halftone;

// Second transfer of the retransfer printers.
typedef enum twice_transfer_e {
    TWICE_TRANSFER_DISABLE = 0,
    TWICE_TRANSFER_BLANK_CONTENT = 1,
    TWICE_TRANSFER_CONTENT_BLANK = 2,
} twice_transfer_t;

// Erase pattern of a rewritable side; each names an erase bitmap.
typedef enum rw_erasing_e {
    RW_ERASING_FULL = 0,
    RW_ERASING_NO = 1,
    RW_ERASING_ISO = 2,
    RW_ERASING_AFNOR = 3,
    RW_ERASING_MAGNETIC = 4,
    RW_ERASING_CUSTOM = 5,
    RW_ERASING_CUSTOM_R = 6,
} rw_erasing;

// Which layers of a Quessa card side are printed.
typedef enum quessa_print_area_e {
    QUESSA_ALL = 0,
    QUESSA_TAVIK = 1,
    QUESSA_RW = 2,
} quessa_print_area;

// Every setting of one print job: the marked PPD choices, the model and its
// resolutions, the job id and page count, and the current page. Copied by
// value; every copy shares the job driver's current page header.
class JobInfo {
public:
    JobInfo();
    JobInfo(ppd_file_t* ppd, const char* jobId);

    // Fills every setting but the page number from the marked PPD and asks
    // the scheduler for the job's page count.
    void Initialize(ppd_file_t* ppd, const char* jobId);

    // The number in the code string of the option's marked choice (or of its
    // default choice when none is marked); -1 when neither can be found.
    static int GetOptionChoiceIndex(const char* choiceName, ppd_file_t* ppd);

    void SetPage(int page) { m_curPage = page; }
    void SetHeader(cups_page_header2_t* pHeader) { m_pHeader = pHeader; }

    int ID() const { return m_id; }
    int TotalPage() const { return m_totalPage; }
    rotate_t Rotate() const { return m_rotate; }
    printer_t Printer() const { return m_printer; }
    dpi_mode DpiModeColor() const { return m_dpiModeColor; }
    dpi_mode DpiModeMono() const { return m_dpiModeMono; }
    rbn_type Ribbon() const { return m_rbnType; }
    int CurrentPage() const { return m_curPage; }
    bool IsNeedSplit() const { return m_isSplit; }
    card_type CardType() const { return m_cardType; }
    twice_transfer_t TwiceTransfer() const { return m_twiceTransfer; }
    bool UsedCMS() const { return m_usedCMS; }
    bool Bidirection() const { return m_bidi; }
    unsigned int ResColorX() const { return m_HWResColor[0]; }
    unsigned int ResColorY() const { return m_HWResColor[1]; }
    unsigned int ResMonoX() const { return m_HWResMono[0]; }
    unsigned int ResMonoY() const { return m_HWResMono[1]; }
    halftone Halftone() const { return m_halftone; }
    bool IsMonoPrint() const { return m_isMonoPrint; }
    rw_card_type RWCardType() const { return m_rwCardType; }
    rw_card_input RWCardInput() const { return m_rwCardInput; }
    rw_card_output RWCardOutput() const { return m_rwCardOutput; }
    int RWPrtTemp() const { return m_rwPrtTemp; }
    int RWSpeed() const { return m_rwSpeed; }
    int RWEraseTemp() const { return m_rwEraseTemp; }
    quessa_print_area QuessaPrintArea() const { return m_quessaPrintArea; }
    quessa_print_area QuessaPrintAreaB() const { return m_quessaPrintAreaB; }

    bool IsSimplex() const { return m_duplex == DUP_SIMPLEX; }
    bool IsDuplex() const { return m_duplex != DUP_SIMPLEX; }
    bool IsOddPage() const { return m_curPage % 2 != 0; }
    bool IsEvenPage() const { return m_curPage % 2 == 0; }
    // The back exactly when the job is duplex and the page is even.
    side_t Side() const { return IsDuplex() && IsEvenPage() ? BACK : FRONT; }
    bool IsCardEndPage() const;
    bool IsFrontToBack() const { return false; }
    bool IsBackToFront() const { return false; }
    bool NeedRotate() const;

    int BrightnessValue() const { return m_brightness[Side()]; }
    int ContrastValue() const { return m_contrast[Side()]; }
    int SaturateValue() const { return m_saturate[Side()]; }
    bool NeedSetBrightness() const { return BrightnessValue() != 0; }
    bool NeedSetContrast() const { return ContrastValue() != 0; }
    bool NeedSetSaturate() const { return SaturateValue() != 0; }
    rw_erasing RWErasing() const { return m_rwErasing[Side()]; }
    int QuessaMarginOfNonErasable() const { return m_quessaMarginOfNonErasable[Side()]; }
    int QuessaMarginOfErasable() const { return m_quessaMarginOfErasable[Side()]; }
    int QuessaHorOffsetOfErasable() const { return m_quessaHorOffsetOfErasable[Side()]; }
    int QuessaVerOffsetOfErasable() const { return m_quessaVerOffsetOfErasable[Side()]; }

    // Size in dots that the current raster page should have, portrait.
    int StdInputWidth() const;
    int StdInputHeight() const;
    // Size in dots of the colour and black panels sent to the printer.
    unsigned int OutputColorWidth() const;
    unsigned int OutputColorHeight() const;
    unsigned int OutputMonoWidth() const;
    unsigned int OutputMonoHeight() const;

    // The model's folder of masks and profiles, ending with a slash.
    std::string ConfigFolder() const;
    // The black-area mask of the current side in that folder.
    std::string KValidMaskPath() const;

private:
    struct OptionRow;
    static const OptionRow s_options[];

    void SetDefaults();
    void RequestJobPages();
    void ReadModel(ppd_file_t* ppd);

    cups_page_header2_t* m_pHeader;
    int m_id;
    int m_totalPage;
    duplex_t m_duplex;
    rotate_t m_rotate;
    printer_t m_printer;
    dpi_mode m_dpiModeColor;
    dpi_mode m_dpiModeMono;
    unsigned int m_HWResColor[2];
    unsigned int m_HWResMono[2];
    rbn_type m_rbnType;
    int m_curPage;
    bool m_isSplit;
    card_type m_cardType;
    bool m_usedCMS;
    bool m_bidi;
    bool m_isMonoPrint;
    halftone m_halftone;
    std::string m_kValidBmp[2];
    int m_contrast[2];
    int m_brightness[2];
    int m_saturate[2];
    twice_transfer_t m_twiceTransfer;
    rw_card_type m_rwCardType;
    rw_card_input m_rwCardInput;
    rw_card_output m_rwCardOutput;
    int m_rwPrtTemp;
    int m_rwSpeed;
    int m_rwEraseTemp;
    rw_erasing m_rwErasing[2];
    quessa_print_area m_quessaPrintArea;
    quessa_print_area m_quessaPrintAreaB;
    int m_quessaMarginOfNonErasable[2];
    int m_quessaMarginOfErasable[2];
    int m_quessaHorOffsetOfErasable[2];
    int m_quessaVerOffsetOfErasable[2];
};

#endif
