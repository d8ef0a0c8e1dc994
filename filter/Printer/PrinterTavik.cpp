#include "Printer/PrinterTavik.h"

#include "Log/log4z.h"

PrinterTavik::PrinterTavik(const JobInfo& jobInfo) : CardPrinter(jobInfo)
{
}

PrinterTavik::~PrinterTavik() = default;

// Each step's false ends the card at once: not even the eject follows.
bool PrinterTavik::PrintSimplex()
{
    if (!m_pCmdHandler) {
        return false;
    }
    const bool read = m_jobInfo.Bidirection();
    if (!m_pCmdHandler->wrFeedCard(read, SEND_CARD_NORMAL)) {
        return false;
    }
    if (HasInk(FRONT)) {
        if (m_jobInfo.IsFrontToBack() && !m_pCmdHandler->wrReverseCard(read, 0)) {
            return false;
        }
        if (!m_pRbnType[FRONT]->SendOnePage()) {
            return false;
        }
    }
    return m_pCmdHandler->wrOutCard(read);
}

// With the split ribbon the front takes the ribbon's first part and the
// back its second part; a side without ink sends nothing, and a blank back
// is not even turned to.
bool PrinterTavik::PrintDuplexNormal()
{
    if (!m_pCmdHandler) {
        return false;
    }
    const bool read = m_jobInfo.Bidirection();
    const bool split = m_jobInfo.IsNeedSplit();
    if (!m_pCmdHandler->wrFeedCard(read, SEND_CARD_NORMAL)) {
        return false;
    }
    if (HasInk(FRONT)) {
        RbnType* front = m_pRbnType[FRONT].get();
        if (!(split ? front->SendSplitFirstPart() : front->SendOnePage())) {
            return false;
        }
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "m_pRbnType[BACK] is %p", static_cast<void*>(m_pRbnType[BACK].get()));
    if (HasInk(BACK)) {
        RbnType* back = m_pRbnType[BACK].get();
        if (!m_pCmdHandler->wrReverseCard(read, 0)) {
            return false;
        }
        if (!(split ? back->SendSplitSecondPart() : back->SendOnePage())) {
            return false;
        }
    }
    return m_pCmdHandler->wrOutCard(read);
}
