/*
 * Morlen card printer: every page, whatever its ribbon type, gets the rewritable-card ribbon.
 * PrintSimplex sends the card settings and levels, then the front slot's bitmaps, then card out,
 * and a two-sided card is refused outright.
 */
#include "Printer/PrinterMorlen.h"

#include "Log/log4z.h"
#include "Ribbon/RbnRW.h"

PrinterMorlen::PrinterMorlen(const JobInfo& jobInfo) : CardPrinter(jobInfo)
{
}

PrinterMorlen::~PrinterMorlen() = default;

std::unique_ptr<RbnType> PrinterMorlen::CreateRibbon(std::unique_ptr<xImage>& page)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Create ribbon rw");
    // The job's ribbon type is not looked at; the page passes to the new ribbon.
    return std::unique_ptr<RbnType>(new RbnRW(m_jobInfo, page.release()));
}

void PrinterMorlen::PrintSettings()
{
    if (!m_pCmdHandler) {
        return;
    }
    m_pCmdHandler->wRWCardType(m_jobInfo.RWCardType());
    m_pCmdHandler->wRWCardInput(m_jobInfo.RWCardInput());
    m_pCmdHandler->wRWCardOutput(m_jobInfo.RWCardOutput());
    SendRWLevels();
    m_pCmdHandler->wRWSerialStart();
    m_pCmdHandler->wRWSetCardSurface();
}

// A blank page is printed too: its erase bitmap still clears the card.
bool PrinterMorlen::PrintSimplex()
{
    if (!m_pCmdHandler) {
        return false;
    }
    PrintSettings();
    // The settings have already been sent when an empty front slot fails the card.
    if (!m_pRbnType[FRONT]) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "No rewritable side to print");
        return false;
    }
    if (!m_pRbnType[FRONT]->SendOnePage()) {
        return false;
    }
    // Card out is sent only after the page's bitmaps were sent successfully.
    return m_pCmdHandler->wRWCardOut();
}

bool PrinterMorlen::PrintDuplexNormal()
{
    FILTER_LOG(LOG_LEVEL_ERROR, "Printer Morlen prints one side only, duplex refused");
    return false;
}
