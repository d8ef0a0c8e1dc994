// The job settings class.
#ifndef TARVO_JOB_JOBINFO_H
#define TARVO_JOB_JOBINFO_H

#include <cups/ppd.h>
#include <cups/raster.h>

#include <string>

#include "Job/JobEnums.h"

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
