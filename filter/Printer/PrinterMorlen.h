// Card printer of the rewritable-card model Morlen: the card settings, the
// side's print and erase bitmaps and the card-out command, all in the
// printer's text commands. The printer writes one side only.
#ifndef TARVO_PRINTER_PRINTERMORLEN_H
#define TARVO_PRINTER_PRINTERMORLEN_H

#include "Printer/CardPrinter.h"

class PrinterMorlen : public CardPrinter {
public:
    explicit PrinterMorlen(const JobInfo& jobInfo);
    ~PrinterMorlen() override;

    // Settings, the front's two bitmaps, card out.
    bool PrintSimplex() override;
    // There is no turn on this printer: a two-sided card is refused.
    bool PrintDuplexNormal() override;

    // The nine settings commands; their results do not stop the card.
    void PrintSettings();

protected:
    // The rewritable-card ribbon, whatever the job's ribbon type.
    std::unique_ptr<RbnType> CreateRibbon(std::unique_ptr<xImage>& page) override;
};

#endif
