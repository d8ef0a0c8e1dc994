/*
 * Base card printer: for each page, SetRibbon looks the job's ribbon type up in a table of ribbon
 * factories, hands the page to the new ribbon, prepares it with the settings and command link held
 * at that moment, and stores it in the slot of the page's side. Print later picks the one-sided or
 * two-sided sequence, and the model classes fill in the sequences that actually drive the card.
 * The ribbons are owned by two per-side slot arrays and are destroyed, each with a debug line,
 * when the printer is destroyed. Set the job settings and the link before SetRibbon, or the ribbon
 * gets the old ones.
 */
#include "Printer/CardPrinter.h"

#include "Log/log4z.h"
#include "Ribbon/RbnK.h"
#include "Ribbon/RbnK2Plastic.h"
#include "Ribbon/RbnK3Paper.h"
#include "Ribbon/RbnYMCFK.h"
#include "Ribbon/RbnYMCK.h"
#include "Ribbon/RbnYMCKH.h"
#include "Ribbon/RbnYMCKHalf.h"
#include "Ribbon/RbnYMCKI.h"
#include "Ribbon/RbnYMCKK.h"
#include "Ribbon/RbnYMCKO.h"
#include "Ribbon/RbnYMCKOHalf.h"
#include "Ribbon/RbnYMCKS.h"
#include "Ribbon/RbnYMCKSI.h"
#include "Ribbon/RbnYMCS.h"
#include "Ribbon/RbnYMCSK.h"
#include "Ribbon/RbnYMCWK.h"

namespace {

// The new ribbon takes the page.
template <class Ribbon>
std::unique_ptr<RbnType> MakeRibbon(const JobInfo& jobInfo, std::unique_ptr<xImage>& page)
{
    // release() leaves the caller's pointer empty, so the page belongs to the ribbon once this
    // returns.
    return std::unique_ptr<RbnType>(new Ribbon(jobInfo, page.release()));
}

// The ribbon class of each ribbon type that has one. Every other type gets
// no ribbon, and its page fails.
struct RibbonRow {
    rbn_type type;
    const char* text;
    // Factory that builds the ribbon and takes the page out of the caller's pointer.
    std::unique_ptr<RbnType> (*make)(const JobInfo&, std::unique_ptr<xImage>&);
};

// Searched front to back by CreateRibbon; a type listed twice would only ever reach its first row.
const RibbonRow kRibbons[] = {
    {RBN_YMCK, "Create ribbon ymck", MakeRibbon<RbnYMCK>},
    {RBN_YMCKK, "Create ribbon ymckk", MakeRibbon<RbnYMCKK>},
    {RBN_YMCK_HALF, "Create ribbon ymck-half", MakeRibbon<RbnYMCKHalf>},
    {RBN_YMCKO, "Create ribbon ymcko", MakeRibbon<RbnYMCKO>},
    {RBN_YMCKH, "Create ribbon ymckh", MakeRibbon<RbnYMCKH>},
    {RBN_YMCFK, "Create ribbon ymcfk", MakeRibbon<RbnYMCFK>},
    {RBN_YMCKI, "Create ribbon ymcki", MakeRibbon<RbnYMCKI>},
    {RBN_K, "Create ribbon K-Only", MakeRibbon<RbnK>},
    {RBN_YMCKO_HALF, "Create ribbon ymcko-half", MakeRibbon<RbnYMCKOHalf>},
    {RBN_YMCS, "Create ribbon ymcs", MakeRibbon<RbnYMCS>},
    {RBN_YMCSK, "Create ribbon ymcsk", MakeRibbon<RbnYMCSK>},
    {RBN_YMCKS, "Create ribbon ymcks", MakeRibbon<RbnYMCKS>},
    {RBN_YMCKSI, "Create ribbon ymcksi", MakeRibbon<RbnYMCKSI>},
    {RBN_YMCWK, "Create ribbon ymcwk", MakeRibbon<RbnYMCWK>},
    {RBN_K2PLASTIC, "Create ribbon K2-Plastic", MakeRibbon<RbnK2Plastic>},
    {RBN_K3PAPER, "Create ribbon K3-Paper", MakeRibbon<RbnK3Paper>},
};

// Deletion texts of the four slots, in the order they are emptied.
const char* const kDeleteTexts[2][CardPrinter::NumberOfSide] = {
    {"Delete rbnType front", "Delete rbnType back"},
    {"Delete rbnType2 front", "Delete rbnType2 back"},
};

} // namespace

CardPrinter::CardPrinter(const JobInfo& jobInfo) : m_jobInfo(jobInfo), m_pCmdHandler(nullptr)
{
}

CardPrinter::~CardPrinter()
{
    // Pointers to the two slot arrays let one loop empty both layers: the front then back of the
    // first layer, then of the second, matching the rows of kDeleteTexts.
    std::unique_ptr<RbnType>* const layers[2] = {m_pRbnType, m_pRbnType2};
    for (int layer = 0; layer < 2; ++layer) {
        for (int side = FRONT; side < NumberOfSide; ++side) {
            if (layers[layer][side]) {
                FILTER_LOG(LOG_LEVEL_DEBUG, "%s", kDeleteTexts[layer][side]);
                layers[layer][side].reset();
            }
        }
    }
}

void CardPrinter::SetJobInfo(const JobInfo& jobInfo)
{
    m_jobInfo = jobInfo;
}

void CardPrinter::SetCmdHandler(CmdHandler* pCmd)
{
    // The link is not owned here and may be null; the methods that send commands check for null
    // first.
    m_pCmdHandler = pCmd;
}

bool CardPrinter::Print()
{
    if (m_jobInfo.IsSimplex()) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "Print simplex");
        return PrintSimplex();
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "Print duplex");
    return PrintDuplex();
}

// The front of a two-sided card waits for its back; the back's page
// prints the whole card.
bool CardPrinter::PrintDuplex()
{
    // An odd page is the front of a two-sided card: its ribbon stays in the front slot and true
    // lets the page succeed until the back's page prints the card.
    if (m_jobInfo.IsOddPage()) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "Is odd page, do nothing.");
        return true;
    }
    if (m_jobInfo.IsBackToFront()) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "Print back to front");
        return PrintBackToFront();
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "Print duplex normal");
    return PrintDuplexNormal();
}

bool CardPrinter::PrintBackToFront()
{
    // The base sequences send nothing and report success; a model that prints two sides overrides
    // them.
    return true;
}

bool CardPrinter::PrintDuplexNormal()
{
    return true;
}

bool CardPrinter::SetRibbon(std::unique_ptr<xImage>& page)
{
    // On failure nothing was taken, so the page is still the caller's.
    std::unique_ptr<RbnType> rt = CreateRibbon(page);
    if (!rt) {
        return false;
    }
    rt->SetJobInfo(m_jobInfo);
    rt->SetCmdHandler(m_pCmdHandler);
    // Special panels first, then the page; neither result stops the card.
    rt->CombiMask(nullptr);
    rt->CreatePage();
    // The slot is chosen by the job's current side, so a second page for the same side replaces
    // and destroys the earlier ribbon.
    m_pRbnType[m_jobInfo.Side()] = std::move(rt);
    return true;
}

std::unique_ptr<RbnType> CardPrinter::CreateRibbon(std::unique_ptr<xImage>& page)
{
    const rbn_type type = m_jobInfo.Ribbon();
    for (const RibbonRow& row : kRibbons) {
        if (row.type == type) {
            FILTER_LOG(LOG_LEVEL_DEBUG, "%s", row.text);
            return row.make(m_jobInfo, page);
        }
    }
    // No row matched, so the page was never taken.
    FILTER_LOG(LOG_LEVEL_ERROR, "Create ribbon failed");
    return nullptr;
}

void CardPrinter::SetRibbon(std::unique_ptr<RbnType> rbnType)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Set ribbon side is %d", m_jobInfo.Side());
    m_pRbnType[m_jobInfo.Side()] = std::move(rbnType);
}

void CardPrinter::SetRibbon2(std::unique_ptr<RbnType> rbnType)
{
    m_pRbnType2[m_jobInfo.Side()] = std::move(rbnType);
}

bool CardPrinter::HasInk(side_t side) const
{
    // The short circuit keeps SideVaild from being called on an empty slot.
    return m_pRbnType[side] && m_pRbnType[side]->SideVaild();
}

// The contrast command carries the print temperature: the job has no
// contrast of its own for the rewritable layer.
void CardPrinter::SendRWLevels()
{
    // Without a link none of the four commands is sent.
    if (!m_pCmdHandler) {
        return;
    }
    const byte temperature = static_cast<byte>(m_jobInfo.RWPrtTemp());
    m_pCmdHandler->wRWPrintTemperature(temperature);
    m_pCmdHandler->wRWContrast(temperature);
    m_pCmdHandler->wRWPrintSpeed(static_cast<byte>(m_jobInfo.RWSpeed()));
    m_pCmdHandler->wRWErasingTemperature(static_cast<byte>(m_jobInfo.RWEraseTemp()));
}
