// Base of the card printers, one per model family. A card printer lives
// for one card: it makes the ribbon of each page, keeps it as the ribbon of
// the page's side and, when the card is complete, drives the card through
// the printer.
#ifndef TARVO_PRINTER_CARDPRINTER_H
#define TARVO_PRINTER_CARDPRINTER_H

#include <memory>

#include "Command/CmdHandler.h"
#include "Image/ximage.h"
#include "Job/JobInfo.h"
#include "Ribbon/RbnType.h"

class CardPrinter {
public:
    static const int NumberOfSide = 2;

    explicit CardPrinter(const JobInfo& jobInfo);
    virtual ~CardPrinter();
    CardPrinter(const CardPrinter&) = delete;
    CardPrinter& operator=(const CardPrinter&) = delete;

    // The job driver's settings of the current page, and its link.
    void SetJobInfo(const JobInfo& jobInfo);
    void SetCmdHandler(CmdHandler* pCmd);

    // Prints what the card needs at this page: a one-sided card, nothing
    // for the front of a two-sided card, or the whole two-sided card.
    virtual bool Print();
    // The model's one-sided sequence.
    virtual bool PrintSimplex() = 0;
    virtual bool PrintDuplex();
    virtual bool PrintBackToFront();
    virtual bool PrintDuplexNormal();
    // Makes and prepares the ribbon of the page's side, which takes the
    // page from the caller. False: no ribbon for the job's ribbon type; the
    // page is still the caller's.
    virtual bool SetRibbon(std::unique_ptr<xImage>& page);

protected:
    // A new ribbon for the job's ribbon type, not yet prepared, which has
    // taken the page; null when the type has no ribbon class, and the page
    // is still the caller's.
    virtual std::unique_ptr<RbnType> CreateRibbon(std::unique_ptr<xImage>& page);
    // Store a ribbon as the current side's (second-layer) ribbon.
    void SetRibbon(std::unique_ptr<RbnType> rbnType);
    void SetRibbon2(std::unique_ptr<RbnType> rbnType);
    // Whether the side's (colour) ribbon is there and carries ink.
    bool HasInk(side_t side) const;
    // The rewritable print temperature, contrast, print speed and erasing
    // temperature commands; their results do not stop the card.
    void SendRWLevels();

    JobInfo m_jobInfo;
    std::unique_ptr<RbnType> m_pRbnType[NumberOfSide];
    std::unique_ptr<RbnType> m_pRbnType2[NumberOfSide];
    CmdHandler* m_pCmdHandler;
};

#endif
