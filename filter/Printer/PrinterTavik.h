// Card printer of the direct-to-card colour models Tavik, Zandor and
// Pelvar: the panels go straight onto the card, which is turned over
// between the sides of a two-sided card.
#ifndef TARVO_PRINTER_PRINTERTAVIK_H
#define TARVO_PRINTER_PRINTERTAVIK_H

#include "Printer/CardPrinter.h"

class PrinterTavik : public CardPrinter {
public:
    explicit PrinterTavik(const JobInfo& jobInfo);
    ~PrinterTavik() override;

    // Feed, the front's panels when it has ink, eject.
    bool PrintSimplex() override;
    // Feed, the front's panels, turn and the back's panels when the back
    // has ink, eject.
    bool PrintDuplexNormal() override;
};

#endif
