// Base of every ribbon: one side of a card. It takes over the rendered page,
// splits it into yellow, magenta, cyan and black planes (and the subclasses'
// special panels) and sends them through the command handler.
#ifndef TARVO_RIBBON_RBNTYPE_H
#define TARVO_RIBBON_RBNTYPE_H

#include <memory>
#include <string>
#include <vector>

#include "Command/CmdHandler.h"
#include "Image/ximage.h"
#include "Job/JobInfo.h"

// The panels a send operation is made of. YMC is the colour area command
// with the inked yellow, magenta and cyan panels, K the black area command
// with the black panel; the others are the special panels of subclasses.
typedef enum panel_e {
    PANEL_YMC,
    PANEL_K,
    PANEL_I,
    PANEL_S,
    PANEL_W,
    PANEL_H,
    PANEL_F,
    PANEL_O,
} panel_t;

typedef std::vector<panel_t> PanelOrder;

// The panel orders of the three send operations of a ribbon class, each in
// a colour job and in a mono-print job.
struct SendOrders {
    PanelOrder onePage;
    PanelOrder onePageMono;
    PanelOrder splitFirst;
    PanelOrder splitFirstMono;
    PanelOrder splitSecond;
    PanelOrder splitSecondMono;
};

typedef enum send_part_e {
    SEND_ONE_PAGE,     // SendOnePage: the whole side
    SEND_SPLIT_FIRST,  // SendSplitFirstPart: the front of a split-ribbon card
    SEND_SPLIT_SECOND, // SendSplitSecondPart: the back of a split-ribbon card
} send_part_t;

class RbnType {
public:
    // Takes over the page (which may be null) and copies the settings.
    RbnType(const JobInfo& jobInfo, xImage* pxImage);
    virtual ~RbnType();
    // A ribbon owns its page and planes: it is never copied.
    RbnType(const RbnType&) = delete;
    RbnType& operator=(const RbnType&) = delete;

    void SetJobInfo(const JobInfo& jobInfo);
    void SetCmdHandler(CmdHandler* pCmd);

    // Prepares the page: the mono flow in a mono-print job, else the
    // class's normal flow.
    virtual void CreatePage();
    // Makes the class's special panels; the base has none.
    virtual bool CombiMask(xImage* pMask);
    // True when one of the four ink planes carries ink.
    bool SideVaild() const;

    // Send one side, or the front or back part of a split-ribbon card.
    // False: a command failed and nothing after it was sent.
    virtual bool SendOnePage() = 0;
    virtual bool SendSplitFirstPart();
    virtual bool SendSplitSecondPart();

protected:
    virtual void CreateNormalPage();
    virtual void CreateMonoPage();
    // The black plane, whole or one band (x, y, width, height).
    virtual bool PrintK();
    virtual bool PrintK(const XRECT& rect);
    // The colour planes, whole or one band.
    virtual bool PrintYMC();
    virtual bool PrintYMC(const XRECT& rect);

    // Sends one panel of a panel order. The base sends YMC and K; classes
    // with special panels send theirs and pass the rest to their base.
    virtual bool PrintPanel(panel_t panel);
    // The class's panel orders; null for a class that sends otherwise.
    virtual const SendOrders* Orders() const;
    // Sends the order of Orders() for the operation and the job's mono
    // print, stopping at the first false. Without orders: true.
    bool SendPart(send_part_t part);
    bool SendPanels(const PanelOrder& order);

    // A plane without ink: absent, empty, or every byte 0.
    static bool IsWhite(const xImage* pxImage);

    // Preparation steps.
    bool ExtractK(const char* kValidBmp);
    // The side's black-area mask for the page, upright, at its size and
    // turned with it; false (and logged) without one.
    bool LoadKMask(const char* kValidBmp, xImage& mask);
    bool GetFormatMask(const std::string& maskPath, xImage& mask);
    bool YMCToOutputSize();
    void KToOutputSize();
    void ColorTransform();
    // The job's profiles are logged and, for a 24-bit page, their
    // transform opened; false without colour management or a transform.
    bool OpenColorTransform(xColourTransform& transform);
    bool ExtractYMC();
    // ExtractYMC, after the black plane (with the mask, or none) when
    // takeBlack and after the conversion when the transform is open, in one
    // pass over the page's rows.
    bool ExtractPlanes(xImage* kMask, bool takeBlack, const xColourTransform* transform);
    // Whether YMCToOutputSize, and with black ExtractK and KToOutputSize,
    // leave every size as it is, so that the pixel passes fold into one.
    bool FoldsPlanePasses(bool withBlack) const;

    // The preparation flows that the colour ribbons choose from: black
    // extraction, scaling, colour management and colour planes; or colour
    // planes only, with black printed as composite colour.
    void CreateFullColorPage();
    void CreateColorOnlyPage();
    // The colour ribbons' normal flow: on a split-ribbon card the back is
    // prepared as mono and the front without black; otherwise the full flow.
    void CreateSplitAwarePage();
    // A duplex job with the split ribbon: its front is the odd page, its
    // back the even one.
    bool IsSplitDuplex() const;
    bool IsSplitBack() const;

    // The model's row: no print-area commands, band rows counted from the
    // plane's first row.
    bool IsRetransfer() const;

    // One of the command handler's print-area commands, sent for a band
    // (x, y, width, height) with a dpi mode.
    typedef bool (CmdHandler::*AreaCommand)(uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                                            dpi_mode_e mode, bool read);
    bool SendArea(AreaCommand command, const XRECT& rect, dpi_mode mode);

    // Sends one band of the black plane as one panel with the given colour
    // code, after logging entryText; the black senders of every class.
    bool PrintKBand(const XRECT& rect, const char* colorCode, const char* entryText);
    // The band of the black plane's rows that carry ink, full plane width,
    // in the row convention of the band senders.
    XRECT InkedBlackBand();
    // The band of the page's rows that are not pure white, at most half the
    // page high, in the row convention of the band senders.
    XRECT HalfCardBand();

    // Special panels: the path of the side's mask from a front/back name
    // table, a uniform panel, and the panel sent whole (top 0, the ribbon's
    // print type). An empty panel is not sent and counts as sent.
    std::string SideMaskPath(const char* const names[2]) const;
    bool LoadSideMask(const char* const names[2], xImage& mask);
    static bool CreateUniformPanel(xImage& panel, uint width, uint height, byte level);
    bool PrintSpecialPanel(const char* colorCode, xImage& panel);

    std::unique_ptr<xImage> m_pxImage;
    xImage m_pxImageY;
    xImage m_pxImageM;
    xImage m_pxImageC;
    xImage m_pxImageK;
    JobInfo m_jobInfo;
    CmdHandler* m_pCmdHandler;
    print_type m_printType;

private:
    // Upright, at the page's size, 8-bit, and flipped on the retransfer
    // models, as every mask is prepared before it is used.
    void FitMaskToPage(xImage& mask);
    // Whether a band lies inside a plane of that height.
    static bool BandInPlane(const XRECT& rect, uint planeHeight);
    // First row of a band in a plane of that height.
    int FirstRowOfBand(const XRECT& rect, uint planeHeight) const;
    bool SendPlane(const char* colorCode, xImage& plane, const XRECT& rect, int firstRow, bool bidi);
};

#endif
