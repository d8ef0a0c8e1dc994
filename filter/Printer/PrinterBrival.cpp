#include "Printer/PrinterBrival.h"

#include "Log/log4z.h"

namespace {

bool HasInk(const std::unique_ptr<RbnType>& ribbon)
{
    return ribbon && ribbon->SideVaild();
}

} // namespace

PrinterBrival::PrinterBrival(const JobInfo& jobInfo) : CardPrinter(jobInfo), m_panelsFailed(false)
{
}

PrinterBrival::~PrinterBrival() = default;

bool PrinterBrival::TwiceTransBlankContent()
{
    if (m_jobInfo.TwiceTransfer() != TWICE_TRANSFER_BLANK_CONTENT) {
        return true;
    }
    if (!m_pCmdHandler) {
        return false;
    }
    const bool read = m_jobInfo.Bidirection();
    if (!m_pCmdHandler->wrTransfer(read, 1)) {
        return false;
    }
    return m_pCmdHandler->wrReverseCard(read, 1);
}

bool PrinterBrival::TwiceTransContentBlank()
{
    if (m_jobInfo.TwiceTransfer() != TWICE_TRANSFER_CONTENT_BLANK) {
        return true;
    }
    if (!m_pCmdHandler) {
        return false;
    }
    const bool read = m_jobInfo.Bidirection();
    if (!m_pCmdHandler->wrReverseCard(read, 1)) {
        return false;
    }
    return m_pCmdHandler->wrTransfer(read, 1);
}

void PrinterBrival::SendPanels(RbnType* ribbon, bool (RbnType::*send)(), const char* side)
{
    if (!(ribbon->*send)()) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "Panels of the %s side failed: the card is finished, then the job stops", side);
        m_panelsFailed = true;
    }
}

bool PrinterBrival::PrintSimplex()
{
    if (!m_pCmdHandler) {
        return false;
    }
    m_panelsFailed = false;
    const bool read = m_jobInfo.Bidirection();
    const card_type type = m_jobInfo.CardType();
    if (!m_pCmdHandler->wrFeedCard(read, SEND_CARD_NORMAL) || !m_pCmdHandler->wrCardType(type, 0, read)) {
        return false;
    }
    if (HasInk(m_pRbnType[FRONT])) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "Ribbon front is valid");
        if (m_jobInfo.IsFrontToBack() && !m_pCmdHandler->wrReverseCard(read, 0)) {
            return false;
        }
        if (!TwiceTransBlankContent()) {
            return false;
        }
        SendPanels(m_pRbnType[FRONT].get(), &RbnType::SendOnePage, "front");
        if (!m_pCmdHandler->wrTransfer(read, 0) || !TwiceTransContentBlank()) {
            return false;
        }
    }
    if (!m_pCmdHandler->wrOutCard(read)) {
        return false;
    }
    // The closing card type comes after the eject; its failure still fails
    // the card.
    return m_pCmdHandler->wrCardType(type, 1, read) && !m_panelsFailed;
}

bool PrinterBrival::PrintFront()
{
    const bool valid = HasInk(m_pRbnType[FRONT]);
    FILTER_LOG(LOG_LEVEL_DEBUG, "Ribbon front valided: %d", valid ? 1 : 0);
    if (!valid) {
        return true;
    }
    if (!m_pCmdHandler || !TwiceTransBlankContent()) {
        return false;
    }
    SendPanels(m_pRbnType[FRONT].get(),
               m_jobInfo.IsNeedSplit() ? &RbnType::SendSplitFirstPart : &RbnType::SendOnePage, "front");
    if (!m_pCmdHandler->wrTransfer(m_jobInfo.Bidirection(), 0)) {
        return false;
    }
    return TwiceTransContentBlank();
}

// A back without ink is not even turned to.
bool PrinterBrival::PrintBack()
{
    const bool valid = HasInk(m_pRbnType[BACK]);
    FILTER_LOG(LOG_LEVEL_DEBUG, "Ribbon back valided: %d", valid ? 1 : 0);
    if (!valid) {
        return true;
    }
    if (!m_pCmdHandler) {
        return false;
    }
    const bool read = m_jobInfo.Bidirection();
    if (!m_pCmdHandler->wrReverseCard(read, 0) || !TwiceTransBlankContent()) {
        return false;
    }
    SendPanels(m_pRbnType[BACK].get(),
               m_jobInfo.IsNeedSplit() ? &RbnType::SendSplitSecondPart : &RbnType::SendOnePage, "back");
    if (!m_pCmdHandler->wrTransfer(read, 0)) {
        return false;
    }
    return TwiceTransContentBlank();
}

bool PrinterBrival::PrintDuplexNormal()
{
    if (!m_pCmdHandler) {
        return false;
    }
    m_panelsFailed = false;
    const bool read = m_jobInfo.Bidirection();
    const card_type type = m_jobInfo.CardType();
    if (!m_pCmdHandler->wrFeedCard(read, SEND_CARD_NORMAL) || !m_pCmdHandler->wrCardType(type, 0, read)) {
        return false;
    }
    if (!PrintFront() || !PrintBack()) {
        return false;
    }
    if (!m_pCmdHandler->wrOutCard(read)) {
        return false;
    }
    return m_pCmdHandler->wrCardType(type, 1, read) && !m_panelsFailed;
}
