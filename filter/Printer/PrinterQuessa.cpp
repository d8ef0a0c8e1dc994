/*
 * Builds two ribbons for each card side and sends them in a fixed order. SetRibbon turns the page
 * into a rewritable-layer ribbon, stored in m_pRbnType2, and a colour ribbon, stored in
 * m_pRbnType; both are indexed by the job's current side. The colour ribbon is made from the page
 * whitened over the erase mask and flipped, while the rewritable ribbon is made from an untouched
 * copy. PrintSimplex and PrintDuplexNormal feed the card, send each side's colour layer and then
 * its rewritable layer as that side's print area asks, and eject the card. The first failing step
 * ends the card there.
 */
#include "Printer/PrinterQuessa.h"

#include <memory>

#include "Log/log4z.h"
#include "Ribbon/RbnRW.h"
#include "Ribbon/RbnRW2.h"

PrinterQuessa::PrinterQuessa(const JobInfo& jobInfo) : CardPrinter(jobInfo)
{
}

PrinterQuessa::~PrinterQuessa() = default;

// Only QUESSA_ALL and QUESSA_TAVIK carry a colour layer, and only QUESSA_ALL and QUESSA_RW carry a
// rewritable one, so QUESSA_ALL sends both.
bool PrinterQuessa::HasColour(quessa_print_area area)
{
    return area == QUESSA_ALL || area == QUESSA_TAVIK;
}

bool PrinterQuessa::HasRW(quessa_print_area area)
{
    return area == QUESSA_ALL || area == QUESSA_RW;
}

bool PrinterQuessa::SetRibbon(std::unique_ptr<xImage>& page)
{
    if (!page) {
        return false;
    }
    const side_t side = m_jobInfo.Side();

    // The rewritable layer takes the page as rendered.
    std::unique_ptr<xImage> copy(new xImage());
    // The copy is taken before the masking and the flip below, so the rewritable layer never sees
    // them. RbnRW2 receives the raw pointer through release().
    page->CopyTo(copy.get(), true);
    std::unique_ptr<RbnType> rw(new RbnRW2(m_jobInfo, copy.release()));
    rw->SetJobInfo(m_jobInfo);
    rw->SetCmdHandler(m_pCmdHandler);
    rw->CreatePage();
    // This replaces any rewritable ribbon already stored for the side.
    m_pRbnType2[side] = std::move(rw);

    // The colour layer keeps clear of the erase area by the margin. The
    // mask is made at the page's own size, so that it always applies.
    const std::string path = m_jobInfo.ConfigFolder() + RbnRW::GetEraseMask(m_jobInfo.RWErasing());
    xImage mask;
    bool read = false;
    RbnRW2::LoadAndFormatMask(path, &mask, page->GetWidth(), page->GetHeight(),
                              m_jobInfo.QuessaHorOffsetOfErasable(), m_jobInfo.QuessaVerOffsetOfErasable(), &read);
    if (!read) {
        FILTER_LOG(LOG_LEVEL_ERROR, "Erase mask %s cannot be read: the side is erased whole and gets no colour",
                   path.c_str());
    }
    // The page is whitened before the flip, while the mask and the page still share the rendered
    // orientation.
    page->CombiMask(&mask, MASK_VALID_WHITE, m_jobInfo.QuessaMarginOfNonErasable(), 255);
    // The colour panels go out last row first; the rewritable copy keeps
    // the rendered order.
    page->FlipVertical();

    // A null ribbon makes SetRibbon fail, but the rewritable ribbon stored above for this side
    // stays in place.
    std::unique_ptr<RbnType> rt = CreateRibbon(page);
    if (!rt) {
        return false;
    }
    rt->SetJobInfo(m_jobInfo);
    rt->SetCmdHandler(m_pCmdHandler);
    rt->CreatePage();
    // The mask reaches the colour ribbon only after CreatePage has built its page.
    rt->CombiMask(&mask);
    m_pRbnType[side] = std::move(rt);
    return true;
}

// Enter and leave take the same bidirection flag. The results of the writes are ignored. Nothing
// is sent without a command handler.
void PrinterQuessa::PrintSettings()
{
    if (!m_pCmdHandler) {
        return;
    }
    const bool read = m_jobInfo.Bidirection();
    m_pCmdHandler->wrRWEnter(read);
    m_pCmdHandler->wRWCardType(m_jobInfo.RWCardType());
    SendRWLevels();
    m_pCmdHandler->wrRWLeave(read);
}

// The rewritable layer of a side is sent whatever the page holds, and
// whole even with the split ribbon, which concerns the colour layer only.
bool PrinterQuessa::SendRW(side_t side)
{
    if (!m_pRbnType2[side]) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "No rewritable layer for side %d", side);
        return false;
    }
    return m_pRbnType2[side]->SendOnePage();
}

bool PrinterQuessa::PrintTavik()
{
    // A front without ink counts as success, so the rewritable step still follows.
    if (!HasInk(FRONT)) {
        return true;
    }
    // With front-to-back the card is turned before sending, and a missing handler is treated as a
    // failed turn.
    if (m_jobInfo.IsFrontToBack() && !(m_pCmdHandler && m_pCmdHandler->wrReverseCard(m_jobInfo.Bidirection(), 0))) {
        return false;
    }
    return m_pRbnType[FRONT]->SendOnePage();
}

bool PrinterQuessa::PrintRW()
{
    // The settings go out before the turn and before the layer.
    PrintSettings();
    if (m_jobInfo.IsFrontToBack() && !(m_pCmdHandler && m_pCmdHandler->wrReverseCard(m_jobInfo.Bidirection(), 0))) {
        return false;
    }
    return SendRW(FRONT);
}

bool PrinterQuessa::PrintSimplex()
{
    if (!m_pCmdHandler) {
        return false;
    }
    const bool read = m_jobInfo.Bidirection();
    if (!m_pCmdHandler->wrFeedCard(read, SEND_CARD_NORMAL)) {
        return false;
    }
    // For example, QUESSA_RW gives feed, PrintRW and eject, and QUESSA_ALL sends the colour layer
    // before the rewritable one.
    const quessa_print_area area = m_jobInfo.QuessaPrintArea();
    if (HasColour(area) && !PrintTavik()) {
        return false;
    }
    if (HasRW(area) && !PrintRW()) {
        return false;
    }
    return m_pCmdHandler->wrOutCard(read);
}

// A failed front layer ends the card: no turn, no back, no eject.
bool PrinterQuessa::PrintTavikFront()
{
    // ok stays true when the front has no ink, so the rewritable front layer still follows.
    bool ok = true;
    if (HasInk(FRONT)) {
        RbnType* front = m_pRbnType[FRONT].get();
        ok = m_jobInfo.IsNeedSplit() ? front->SendSplitFirstPart() : front->SendOnePage();
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "m_pRbnType[BACK] is %p", static_cast<void*>(m_pRbnType[BACK].get()));
    return ok;
}

bool PrinterQuessa::PrintRWFront()
{
    PrintSettings();
    const bool ok = SendRW(FRONT);
    FILTER_LOG(LOG_LEVEL_DEBUG, "m_pRbnType2[BACK] is %p", static_cast<void*>(m_pRbnType2[BACK].get()));
    return ok;
}

bool PrinterQuessa::PrintTavikBack()
{
    if (!HasInk(BACK)) {
        return true;
    }
    RbnType* back = m_pRbnType[BACK].get();
    // This matches PrintTavikFront: a split ribbon sends its second part here.
    return m_jobInfo.IsNeedSplit() ? back->SendSplitSecondPart() : back->SendOnePage();
}

bool PrinterQuessa::PrintRWBack()
{
    PrintSettings();
    return SendRW(BACK);
}

bool PrinterQuessa::PrintDuplexNormal()
{
    if (!m_pCmdHandler) {
        return false;
    }
    const bool read = m_jobInfo.Bidirection();
    if (!m_pCmdHandler->wrFeedCard(read, SEND_CARD_NORMAL)) {
        return false;
    }
    const quessa_print_area front = m_jobInfo.QuessaPrintArea();
    if (HasColour(front) && !PrintTavikFront()) {
        return false;
    }
    if (HasRW(front) && !PrintRWFront()) {
        return false;
    }
    // The card is turned whatever the back holds.
    if (!m_pCmdHandler->wrReverseCard(read, 0)) {
        return false;
    }
    // The back uses its own area setting, which is independent of the front's.
    const quessa_print_area back = m_jobInfo.QuessaPrintAreaB();
    if (HasColour(back) && !PrintTavikBack()) {
        return false;
    }
    if (HasRW(back) && !PrintRWBack()) {
        return false;
    }
    return m_pCmdHandler->wrOutCard(read);
}
