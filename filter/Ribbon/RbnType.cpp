/*
 * Holds a ribbon's page and the planes cut from it, and turns them into printer commands. A page
 * is first made into planes. The mono flow halftones it and moves black into the black plane. The
 * colour flows scale it, convert it through the ICC profiles and split it into yellow, magenta and
 * cyan, in one pass when no size changes. Sending then walks a panel order. Each panel checks its
 * band against its plane, sets the printing area except on retransfer models, and passes the
 * plane's rows to the command handler, which SetCmdHandler must supply first. Bands keep the width
 * in right and the row count in bottom.
 */
#include "Ribbon/RbnType.h"

#include <algorithm>
#include <cstring>

#include "Job/ModelTable.h"
#include "Log/log4z.h"

namespace {

// Matrix of the ordered byte dither for the black dpi mode.
int MonoDitherMatrix(dpi_mode mode)
{
    // Every mode not listed takes matrix 0.
    switch (mode) {
    case DPI_300_600:
        return 1; // Mask600
    case DPI_300_1200:
        return 2; // Mask1200
    case DPI_600_600:
        return 3; // Mask600x600
    default:
        return 0; // Mask300
    }
}

} // namespace

// The command handler starts null, so any send that has ink to send fails until SetCmdHandler is
// called.
RbnType::RbnType(const JobInfo& jobInfo, xImage* pxImage)
    : m_pxImage(pxImage), m_jobInfo(jobInfo), m_pCmdHandler(nullptr), m_printType(PRINT_TYPE_NORMAL)
{
}

RbnType::~RbnType()
{
    if (m_pxImage) {
        m_pxImage.reset();
        FILTER_LOG(LOG_LEVEL_DEBUG, "Delete xImage instance in ribbon type.");
    }
}

void RbnType::SetJobInfo(const JobInfo& jobInfo)
{
    // Replaces the whole job copy; planes already made keep the sizes of the old job.
    m_jobInfo = jobInfo;
}

void RbnType::SetCmdHandler(CmdHandler* pCmd)
{
    // Not owned and not checked here; the senders test it for null, except SendArea and SendPlane,
    // whose callers test it first.
    m_pCmdHandler = pCmd;
}

void RbnType::CreatePage()
{
    // The job's mono option alone picks the flow; RbnKOnly overrides this to always take the mono
    // flow.
    if (m_jobInfo.IsMonoPrint()) {
        CreateMonoPage();
    } else {
        CreateNormalPage();
    }
}

bool RbnType::CombiMask(xImage*)
{
    // The base has nothing to combine and reports success.
    return true;
}

bool RbnType::SideVaild() const
{
    // A side is valid when at least one of the four planes holds a nonzero byte; planes never made
    // count as white.
    return !(IsWhite(&m_pxImageY) && IsWhite(&m_pxImageM) && IsWhite(&m_pxImageC) && IsWhite(&m_pxImageK));
}

bool RbnType::SendSplitFirstPart()
{
    // The base sends nothing for either split-ribbon part and succeeds.
    return true;
}

bool RbnType::SendSplitSecondPart()
{
    return true;
}

void RbnType::CreateNormalPage()
{
    // The base makes no planes here; only the log line runs.
    FILTER_LOG(LOG_LEVEL_DEBUG, "Method CreateNormalPage");
}

// The mono flow: the page halftoned at the black output size, its black
// inside the black-area mask moved into the black plane. Dots outside the
// mask stay on the page, where no panel sends them.
void RbnType::CreateMonoPage()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Method CreateMonoPage in, pxImage: %p", static_cast<void*>(m_pxImage.get()));
    if (!m_pxImage) {
        return;
    }
    // The page is scaled straight to the black output size, so the black extraction below works on
    // a page of that size.
    m_pxImage->Resample(m_jobInfo.OutputMonoWidth(), m_jobInfo.OutputMonoHeight(), IM_LANCZOS);

    // Any halftone other than the two named cases falls to Dither(0); both Dither paths are
    // followed by ToGray, while the ordered byte dither is not.
    switch (m_jobInfo.Halftone()) {
    case HALFTONE_ORDER_DITHER:
        m_pxImage->OrderDitherByte(MonoDitherMatrix(m_jobInfo.DpiModeMono()));
        break;
    case HALFTONE_BLACK_WIHTE:
        m_pxImage->Dither(2);
        m_pxImage->ToGray();
        break;
    default:
        m_pxImage->Dither(0);
        m_pxImage->ToGray();
        break;
    }

    ExtractK(m_jobInfo.KValidMaskPath().c_str());
}

bool RbnType::PrintK()
{
    // This band is the whole plane. Top 0 with bottom equal to the height just passes BandInPlane,
    // and off retransfer FirstRowOfBand gives height - 0 - height = 0.
    XRECT rect = {0, 0, static_cast<int>(m_pxImageK.GetWidth()), static_cast<int>(m_pxImageK.GetHeight())};
    return PrintK(rect);
}

bool RbnType::PrintK(const XRECT& rect)
{
    // The plain black code; RbnK2Plastic and RbnK3Paper pass their own codes to PrintKBand
    // instead.
    return PrintKBand(rect, "Black", "Method PrintK in");
}

bool RbnType::PrintYMC()
{
    // Without a page the band has no rows, which BandInPlane rejects unless every colour plane is
    // white.
    XRECT rect = {0, 0, 0, 0};
    if (m_pxImage) {
        rect.right = static_cast<int>(m_pxImage->GetWidth());
        rect.bottom = static_cast<int>(m_pxImage->GetHeight());
    }
    return PrintYMC(rect);
}

// One area command covers the three colour panels; each panel goes out only
// when its plane carries ink.
bool RbnType::PrintYMC(const XRECT& rect)
{
    // Each plane's whiteness is computed once here and reused for the log, the band checks and the
    // sends.
    struct Plane {
        const char* code;
        xImage* image;
        bool white;
    } planes[] = {
        {"Yellow", &m_pxImageY, IsWhite(&m_pxImageY)},
        {"Magenta", &m_pxImageM, IsWhite(&m_pxImageM)},
        {"Cyan", &m_pxImageC, IsWhite(&m_pxImageC)},
    };
    FILTER_LOG(LOG_LEVEL_DEBUG, "isWhiteY: %d, isWhiteM: %d, isWhiteC: %d", planes[0].white, planes[1].white,
               planes[2].white);
    // Three white planes are a success with no command at all, not even the area command.
    if (planes[0].white && planes[1].white && planes[2].white) {
        return true;
    }
    // Every inked plane's band is checked before anything goes out, so a bad band sends no partial
    // set of panels.
    for (const Plane& plane : planes) {
        if (!plane.white && !BandInPlane(rect, plane.image->GetHeight())) {
            return false;
        }
    }
    if (!m_pCmdHandler) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "No command handler for the colour panels");
        return false;
    }

    bool bidi = m_jobInfo.Bidirection();
    // Retransfer models get no area command; the others get one, at the colour dpi mode, covering
    // all three planes.
    if (!IsRetransfer() && !SendArea(&CmdHandler::wrSetYMC, rect, m_jobInfo.DpiModeColor())) {
        return false;
    }
    for (const Plane& plane : planes) {
        if (plane.white) {
            continue;
        }
        // Panels go out yellow, magenta, cyan, skipping white planes; a failed send stops the
        // rest.
        if (!SendPlane(plane.code, *plane.image, rect, FirstRowOfBand(rect, plane.image->GetHeight()), bidi)) {
            return false;
        }
    }
    return true;
}

bool RbnType::PrintPanel(panel_t panel)
{
    // Only the colour set and black are known here; any other panel id logs and fails, which stops
    // SendPanels.
    switch (panel) {
    case PANEL_YMC:
        return PrintYMC();
    case PANEL_K:
        return PrintK();
    default:
        FILTER_LOG(LOG_LEVEL_DEBUG, "Panel %d is not carried by this ribbon", panel);
        return false;
    }
}

const SendOrders* RbnType::Orders() const
{
    // With no order in the base, SendPart sends nothing and succeeds.
    return nullptr;
}

bool RbnType::SendPart(send_part_t part)
{
    const SendOrders* orders = Orders();
    if (!orders) {
        return true;
    }
    bool mono = m_jobInfo.IsMonoPrint();
    const PanelOrder* order = nullptr;
    // Each part has a colour order and a mono one; any part other than the two split parts uses
    // the one-page orders.
    switch (part) {
    case SEND_SPLIT_FIRST:
        order = mono ? &orders->splitFirstMono : &orders->splitFirst;
        break;
    case SEND_SPLIT_SECOND:
        order = mono ? &orders->splitSecondMono : &orders->splitSecond;
        break;
    default:
        order = mono ? &orders->onePageMono : &orders->onePage;
        break;
    }
    // A mono front of a split-ribbon card has only black, and the front part
    // of such a ribbon carries no black panel.
    if (part == SEND_SPLIT_FIRST && mono && !IsWhite(&m_pxImageK)
        && std::find(order->begin(), order->end(), PANEL_K) == order->end()) {
        FILTER_LOG(LOG_LEVEL_ERROR, "Mono print with split ribbon: front black not printed");
    }
    // The warning above does not change the result; the order is sent as it is.
    return SendPanels(*order);
}

bool RbnType::SendPanels(const PanelOrder& order)
{
    // Sending stops at the first failing panel, leaving later panels unsent; an empty order
    // succeeds.
    for (panel_t panel : order) {
        if (!PrintPanel(panel)) {
            return false;
        }
    }
    return true;
}

bool RbnType::IsWhite(const xImage* pxImage)
{
    // A missing or empty image counts as white.
    if (!pxImage || pxImage->IsEmpty()) {
        return true;
    }
    // Compared a block at a time against zeros, which the C library does
    // many bytes at once.
    static const byte kZeros[4096] = {};
    const byte* bits = pxImage->GetBits();
    // Row padding bytes are compared too. A pitch of 1324 over 2112 rows is 2,796,288 bytes: 682
    // full blocks and one of 2,816.
    size_t size = static_cast<size_t>(pxImage->GetPitch()) * pxImage->GetHeight();
    while (size > 0) {
        const size_t n = std::min(size, sizeof(kZeros));
        if (memcmp(bits, kZeros, n) != 0) {
            return false;
        }
        bits += n;
        size -= n;
    }
    return true;
}

// Pure black inside the side's black-area mask goes to the black plane.
// Without a readable mask every pure-black pixel of the page does.
bool RbnType::ExtractK(const char* kValidBmp)
{
    // The mask is loaded before the page check, so even a null page leaves LoadKMask's entry log.
    xImage mask;
    const bool masked = LoadKMask(kValidBmp, mask);
    if (!m_pxImage) {
        return false;
    }
    // The result is that of ExtractBlack, which writes the black plane.
    return m_pxImage->ExtractBlack(masked ? &mask : nullptr, &m_pxImageK);
}

bool RbnType::LoadKMask(const char* kValidBmp, xImage& mask)
{
    // The entry log names ExtractK, because this is the first step of ExtractK and of the one-pass
    // full-colour path.
    FILTER_LOG(LOG_LEVEL_DEBUG, "Method ExtractK in, pxImage: %p", static_cast<void*>(m_pxImage.get()));
    if (!m_pxImage) {
        return false;
    }
    // A null path and an unreadable file both mean no mask, logged the same way.
    if (!kValidBmp || !mask.Load(kValidBmp, CXIMAGE_FORMAT_BMP)) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "Load kValid bitmap failed");
        return false;
    }
    // The mask is fitted before the half turn, so the turn acts on a mask already at the page's
    // size.
    FitMaskToPage(mask);
    // The black area turns with the page.
    if (m_jobInfo.NeedRotate()) {
        mask.Rotate(180);
    }
    return true;
}

bool RbnType::GetFormatMask(const std::string& maskPath, xImage& mask)
{
    // Unlike LoadKMask, this logs nothing and does not turn the mask with the page.
    if (!mask.Load(maskPath.c_str(), CXIMAGE_FORMAT_BMP)) {
        return false;
    }
    FitMaskToPage(mask);
    return true;
}

void RbnType::FitMaskToPage(xImage& mask)
{
    // A landscape mask gets a quarter turn first, so the size compare below sees it upright: 2112
    // x 1324 becomes 1324 x 2112.
    if (mask.GetWidth() > mask.GetHeight()) {
        mask.Rotate(-90);
    }
    // Without a page the mask keeps its own size.
    if (m_pxImage && (mask.GetWidth() != m_pxImage->GetWidth() || mask.GetHeight() != m_pxImage->GetHeight())) {
        mask.Resample(m_pxImage->GetWidth(), m_pxImage->GetHeight(), IM_BOX);
    }
    // Any depth other than 8 bits goes through ToGray.
    if (mask.GetBpp() != 8) {
        mask.ToGray();
    }
    // A BMP holds its bottom row first; the retransfer models print the
    // page's first row first.
    if (IsRetransfer()) {
        mask.FlipVertical();
    }
}

bool RbnType::YMCToOutputSize()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Method YMCToOutputSize in, pxImage: %p", static_cast<void*>(m_pxImage.get()));
    if (!m_pxImage) {
        return false;
    }
    // The page is resampled even when its size already matches; the one-pass paths rely on
    // FoldsPlanePasses to know that no size changes.
    m_pxImage->Resample(m_jobInfo.OutputColorWidth(), m_jobInfo.OutputColorHeight(), IM_LANCZOS);
    return true;
}

// A shrunk black plane is smoothed and then cut back to 0 and 255.
void RbnType::KToOutputSize()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Method KToOutputSize in");
    uint width = m_jobInfo.OutputMonoWidth();
    uint height = m_jobInfo.OutputMonoHeight();
    // If either side is larger, the shrinking path is taken: a plane 1324 wide going to 656 is
    // smoothed and thresholded even if its height grows. Equal or smaller on both sides uses box
    // resampling with no threshold.
    if (m_pxImageK.GetWidth() > width || m_pxImageK.GetHeight() > height) {
        m_pxImageK.Resample(width, height, IM_LANCZOS);
        m_pxImageK.Thresdhold8Bits(55);
    } else {
        m_pxImageK.Resample(width, height, IM_BOX);
    }
}

// A profile that cannot be used leaves the page unconverted; the image
// object logs why.
void RbnType::ColorTransform()
{
    xColourTransform transform;
    // The transform is applied only after every check in OpenColorTransform has passed, so
    // m_pxImage is non-null here.
    if (OpenColorTransform(transform)) {
        m_pxImage->ColorTransform(transform);
    }
}

bool RbnType::OpenColorTransform(xColourTransform& transform)
{
    if (!m_jobInfo.UsedCMS()) {
        return false;
    }
    // Both profiles come from the model's config folder under fixed names.
    std::string cmsPathIn = m_jobInfo.ConfigFolder() + "sRGB.icc";
    std::string cmsPathOut = m_jobInfo.ConfigFolder() + "cms.icc";
    // The paths are logged before the page checks, so a missing or non-24-bit page still shows
    // them.
    FILTER_LOG(LOG_LEVEL_DEBUG, "Use cms pathIn:%s, pathOut:%s", cmsPathIn.c_str(), cmsPathOut.c_str());
    if (!m_pxImage || m_pxImage->GetBpp() != 24) {
        return false;
    }
    // Fails when either profile cannot be opened.
    return transform.Open(cmsPathIn.c_str(), cmsPathOut.c_str());
}

bool RbnType::ExtractYMC()
{
    return ExtractPlanes(nullptr, false, nullptr);
}

bool RbnType::ExtractPlanes(xImage* kMask, bool takeBlack, const xColourTransform* transform)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Method ExtractYMC in, pxImage: %p", static_cast<void*>(m_pxImage.get()));
    if (!m_pxImage) {
        return false;
    }
    // With neither black nor a transform, the plain three-plane split is used. Otherwise one
    // combined pass runs, writing black only when takeBlack is set.
    if (!takeBlack && !transform) {
        return m_pxImage->ExtractYMC(&m_pxImageY, &m_pxImageM, &m_pxImageC);
    }
    return m_pxImage->ExtractPlanes(kMask, takeBlack ? &m_pxImageK : nullptr, transform, &m_pxImageY, &m_pxImageM,
                                    &m_pxImageC);
}

bool RbnType::FoldsPlanePasses(bool withBlack) const
{
    // Only a 24-bit page already at the colour output size qualifies, so YMCToOutputSize changes
    // no size before the extraction.
    if (!m_pxImage || m_pxImage->GetBpp() != 24) {
        return false;
    }
    const uint width = m_pxImage->GetWidth();
    const uint height = m_pxImage->GetHeight();
    if (width != m_jobInfo.OutputColorWidth() || height != m_jobInfo.OutputColorHeight()) {
        return false;
    }
    // With black, the plane must still be empty and the page also at the mono output size. The
    // one-pass path fills black only after KToOutputSize has run, so black taken at page size must
    // already match the black output size, as the separate path would leave it.
    return !withBlack || (m_pxImageK.IsEmpty() && width == m_jobInfo.OutputMonoWidth()
                          && height == m_jobInfo.OutputMonoHeight());
}

// Black is taken from the rendered page before scaling and colour
// management; the colour planes from the scaled, converted page. When no
// step changes a size, the steps log as ever and the pixel work is one
// pass over the rows.
void RbnType::CreateFullColorPage()
{
    // The separate path's order is black from the unscaled page, both resizes, the colour
    // conversion, then the colour split.
    if (!FoldsPlanePasses(true)) {
        ExtractK(m_jobInfo.KValidMaskPath().c_str());
        YMCToOutputSize();
        KToOutputSize();
        ColorTransform();
        ExtractYMC();
        return;
    }
    xImage mask;
    // The mask is read while the page is still at its input size, which here equals both output
    // sizes.
    const bool masked = LoadKMask(m_jobInfo.KValidMaskPath().c_str(), mask);
    // A mask that does not fit the page leaves the black on the page.
    const bool takeBlack = !masked || (mask.GetBpp() == 8 && mask.GetWidth() == m_pxImage->GetWidth()
                                       && mask.GetHeight() == m_pxImage->GetHeight());
    YMCToOutputSize();
    KToOutputSize();
    xColourTransform transform;
    // The transform is passed whether or not it opened, so this path always takes the combined
    // pass of ExtractPlanes.
    OpenColorTransform(transform);
    // The mask goes in only when it was read and fits; a read mask that does not fit leaves black
    // out entirely.
    ExtractPlanes(masked && takeBlack ? &mask : nullptr, takeBlack, &transform);
}

void RbnType::CreateColorOnlyPage()
{
    // No black is extracted in this flow, so only the colour size is tested.
    if (!FoldsPlanePasses(false)) {
        YMCToOutputSize();
        ColorTransform();
        ExtractYMC();
        return;
    }
    YMCToOutputSize();
    xColourTransform transform;
    OpenColorTransform(transform);
    ExtractPlanes(nullptr, false, &transform);
}

void RbnType::CreateSplitAwarePage()
{
    // The even page of a split duplex job is the back and takes the mono flow, and the other pages
    // of such a job get colour only. Every other job gets full colour with black.
    if (IsSplitBack()) {
        CreateMonoPage();
    } else if (IsSplitDuplex()) {
        CreateColorOnlyPage();
    } else {
        CreateFullColorPage();
    }
}

bool RbnType::IsSplitDuplex() const
{
    return m_jobInfo.IsDuplex() && m_jobInfo.IsNeedSplit();
}

bool RbnType::IsSplitBack() const
{
    return IsSplitDuplex() && m_jobInfo.IsEvenPage();
}

bool RbnType::IsRetransfer() const
{
    // Looked up in the model table by the job's printer on every call.
    return ModelOf(m_jobInfo.Printer()).retransfer;
}

bool RbnType::SendArea(AreaCommand command, const XRECT& rect, dpi_mode mode)
{
    // Callers have already checked the handler for null. Each value is cast to 16 bits; right and
    // bottom carry the band's width and row count.
    return (m_pCmdHandler->*command)(static_cast<uint16_t>(rect.left), static_cast<uint16_t>(rect.top),
                                     static_cast<uint16_t>(rect.right), static_cast<uint16_t>(rect.bottom), mode,
                                     m_jobInfo.Bidirection());
}

bool RbnType::PrintKBand(const XRECT& rect, const char* colorCode, const char* entryText)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "%s", entryText);
    // A plane with no black sends nothing and succeeds, before the band or the handler is looked
    // at.
    if (IsWhite(&m_pxImageK)) {
        return true;
    }
    if (!BandInPlane(rect, m_pxImageK.GetHeight())) {
        return false;
    }
    if (!m_pCmdHandler) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "No command handler for the black panel");
        return false;
    }
    bool bidi = m_jobInfo.Bidirection();
    // The area command uses the black dpi mode and, as for the colour panels, is skipped on
    // retransfer models.
    if (!IsRetransfer() && !SendArea(&CmdHandler::wrSetK, rect, m_jobInfo.DpiModeMono())) {
        return false;
    }
    return SendPlane(colorCode, m_pxImageK, rect, FirstRowOfBand(rect, m_pxImageK.GetHeight()), bidi);
}

XRECT RbnType::InkedBlackBand()
{
    // Only the top and bottom rows of the plane's inked rectangle are used; the band keeps the
    // full width.
    XRECT inked = m_pxImageK.GetValidRect(true);
    int height = static_cast<int>(m_pxImageK.GetHeight());
    XRECT band;
    band.left = 0;
    // Off retransfer, top counts from the plane's last row. For 1016 rows inked on rows 100 to
    // 299: top = 1016 - 1 - 299 = 716 and bottom = 200. FirstRowOfBand then gives 1016 - 716 - 200
    // = 100, the first inked row. On retransfer, top is simply 100.
    band.top = IsRetransfer() ? inked.top : height - 1 - inked.bottom;
    band.right = static_cast<int>(m_pxImageK.GetWidth());
    band.bottom = inked.bottom - inked.top + 1;
    return band;
}

// Only the rows that hold colour go out, and at most half the card: the
// rows sent end at the last such row, or start at the first one on the
// retransfer models.
XRECT RbnType::HalfCardBand()
{
    // No page gives an empty band, which BandInPlane rejects.
    XRECT band = {0, 0, 0, 0};
    if (!m_pxImage) {
        return band;
    }
    XRECT inked = m_pxImage->GetValidRect(false);
    uint height = m_pxImage->GetHeight();
    uint half = height / 2;
    uint rows = static_cast<uint>(inked.bottom - inked.top + 1);
    band.top = IsRetransfer() ? inked.top : static_cast<int>(height) - 1 - inked.bottom;
    band.right = static_cast<int>(m_pxImage->GetWidth());
    // For 2112 rows inked on rows 200 to 1800, the band has 1601 rows, cut to half, 1056. Off
    // retransfer, top = 2111 - 1800 = 311 and FirstRowOfBand = 2112 - 311 - 1056 = 745, so rows
    // 745 to 1800 go. On retransfer, rows 200 to 1255 go.
    band.bottom = static_cast<int>(rows < half ? rows : half);
    return band;
}

std::string RbnType::SideMaskPath(const char* const names[2]) const
{
    // The job's side indexes the pair directly, so it must be 0 or 1.
    return m_jobInfo.ConfigFolder() + names[m_jobInfo.Side()];
}

bool RbnType::LoadSideMask(const char* const names[2], xImage& mask)
{
    return GetFormatMask(SideMaskPath(names), mask);
}

bool RbnType::CreateUniformPanel(xImage& panel, uint width, uint height, byte level)
{
    // A failed create leaves the panel empty, and the call returns false.
    panel.Create(width, height, 8);
    if (panel.IsEmpty()) {
        return false;
    }
    for (uint row = 0; row < height; ++row) {
        // Only width bytes of each row are set; any row padding is left as Create made it.
        memset(panel.GetScanLine(static_cast<int>(row)), level, width);
    }
    return true;
}

bool RbnType::PrintSpecialPanel(const char* colorCode, xImage& panel)
{
    // A panel that was never made sends nothing and succeeds.
    if (panel.IsEmpty()) {
        return true;
    }
    if (!m_pCmdHandler) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "No command handler for the %s panel", colorCode);
        return false;
    }
    // The whole buffer goes out, padding included, at offset 0 with the job's ribbon and this
    // ribbon's print type.
    return m_pCmdHandler->wrColor(colorCode, static_cast<uint16_t>(panel.GetWidth()),
                                  static_cast<uint16_t>(panel.GetHeight()), 0, m_jobInfo.Ribbon(), panel.GetBits(),
                                  static_cast<size_t>(panel.GetPitch()) * panel.GetHeight(),
                                  m_jobInfo.Bidirection(), m_printType, PRINT_SIDE_AUTO);
}

bool RbnType::BandInPlane(const XRECT& rect, uint planeHeight)
{
    // Top plus rows is summed in 64 bits so a large top cannot overflow. With 2112 plane rows, top
    // 2000 with 200 rows reaches 2200 and fails; top 1912 with 200 rows ends exactly at 2112 and
    // passes.
    if (rect.top < 0 || rect.bottom <= 0
        || static_cast<long long>(rect.top) + rect.bottom > static_cast<long long>(planeHeight)) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "Band top:%d, height:%d lies outside the plane of %u rows", rect.top,
                   rect.bottom, planeHeight);
        return false;
    }
    return true;
}

// The retransfer models take the band's rows from row y on; the others
// count y from the plane's last row.
int RbnType::FirstRowOfBand(const XRECT& rect, uint planeHeight) const
{
    if (IsRetransfer()) {
        return rect.top;
    }
    // Off retransfer the start is planeHeight - top - rows: 1016 rows, top 716 and 200 rows start
    // at row 100.
    return static_cast<int>(planeHeight) - rect.top - rect.bottom;
}

bool RbnType::SendPlane(const char* colorCode, xImage& plane, const XRECT& rect, int firstRow, bool bidi)
{
    // Sends rows times pitch bytes from row firstRow on, which stay inside the plane only after
    // BandInPlane has passed. The band's top also goes into the offset field.
    return m_pCmdHandler->wrColor(colorCode, static_cast<uint16_t>(rect.right), static_cast<uint16_t>(rect.bottom),
                                  static_cast<uint16_t>(rect.top), m_jobInfo.Ribbon(), plane.GetScanLine(firstRow),
                                  static_cast<size_t>(rect.bottom) * plane.GetPitch(), bidi, m_printType,
                                  PRINT_SIDE_AUTO);
}
