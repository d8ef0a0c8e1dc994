#include "Printer/PrinterBrival.h"

#include "Log/log4z.h"

PrinterBrival::PrinterBrival(const JobInfo& jobInfo) : CardPrinter(jobInfo), m_panelsFailed(false)
{
}

PrinterBrival::~PrinterBrival() = default;

// A transfer and a turn, both in mode 1, in the order given, when the
// job's second-transfer mode is the one asked for.
bool PrinterBrival::SecondTransfer(twice_transfer_t when, bool turnFirst)
{
    if (m_jobInfo.TwiceTransfer() != when) {
        return true;
    }
    if (!m_pCmdHandler) {
        return false;
    }
    const bool read = m_jobInfo.Bidirection();
    if (turnFirst) {
        return m_pCmdHandler->wrReverseCard(read, 1) && m_pCmdHandler->wrTransfer(read, 1);
    }
    return m_pCmdHandler->wrTransfer(read, 1) && m_pCmdHandler->wrReverseCard(read, 1);
}

bool PrinterBrival::TwiceTransBlankContent()
{
    return SecondTransfer(TWICE_TRANSFER_BLANK_CONTENT, false);
}

bool PrinterBrival::TwiceTransContentBlank()
{
    return SecondTransfer(TWICE_TRANSFER_CONTENT_BLANK, true);
}

// The second transfer before the content, the panels, the transfer, the
// second transfer after the content. A failure of the panels does not stop
// the side, which is transferred all the same, but it fails the card.
bool PrinterBrival::TransferSide(side_t side, bool (RbnType::*send)())
{
    if (!m_pCmdHandler || !TwiceTransBlankContent()) {
        return false;
    }
    if (!(m_pRbnType[side].get()->*send)()) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "Panels of the %s side failed: the card is finished, then the job stops",
                   side == FRONT ? "front" : "back");
        m_panelsFailed = true;
    }
    if (!m_pCmdHandler->wrTransfer(m_jobInfo.Bidirection(), 0)) {
        return false;
    }
    return TwiceTransContentBlank();
}

// Feed and card type 0, the card's sides, eject and card type 1. The
// closing card type comes after the eject; its failure, like that of a
// side's panels, still fails the card.
bool PrinterBrival::PrintCard(bool (PrinterBrival::*sides)())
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
    if (!(this->*sides)() || !m_pCmdHandler->wrOutCard(read)) {
        return false;
    }
    return m_pCmdHandler->wrCardType(type, 1, read) && !m_panelsFailed;
}

bool PrinterBrival::PrintSimplex()
{
    return PrintCard(&PrinterBrival::PrintOneSide);
}

bool PrinterBrival::PrintOneSide()
{
    if (!HasInk(FRONT)) {
        return true;
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "Ribbon front is valid");
    if (m_jobInfo.IsFrontToBack() && !m_pCmdHandler->wrReverseCard(m_jobInfo.Bidirection(), 0)) {
        return false;
    }
    return TransferSide(FRONT, &RbnType::SendOnePage);
}

bool PrinterBrival::PrintFront()
{
    const bool valid = HasInk(FRONT);
    FILTER_LOG(LOG_LEVEL_DEBUG, "Ribbon front valided: %d", valid ? 1 : 0);
    if (!valid) {
        return true;
    }
    return TransferSide(FRONT, m_jobInfo.IsNeedSplit() ? &RbnType::SendSplitFirstPart : &RbnType::SendOnePage);
}

// A back without ink is not even turned to.
bool PrinterBrival::PrintBack()
{
    const bool valid = HasInk(BACK);
    FILTER_LOG(LOG_LEVEL_DEBUG, "Ribbon back valided: %d", valid ? 1 : 0);
    if (!valid) {
        return true;
    }
    if (!m_pCmdHandler || !m_pCmdHandler->wrReverseCard(m_jobInfo.Bidirection(), 0)) {
        return false;
    }
    return TransferSide(BACK, m_jobInfo.IsNeedSplit() ? &RbnType::SendSplitSecondPart : &RbnType::SendOnePage);
}

bool PrinterBrival::PrintDuplexNormal()
{
    return PrintCard(&PrinterBrival::PrintBothSides);
}

bool PrinterBrival::PrintBothSides()
{
    return PrintFront() && PrintBack();
}
