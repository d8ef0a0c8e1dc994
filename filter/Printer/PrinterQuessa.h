// Card printer of the combined model Quessa: on each side a colour layer
// printed straight onto the card and a rewritable layer written and erased
// in the area of the side's erase mask, each sent as the side's print
// area asks.
#ifndef TARVO_PRINTER_PRINTERQUESSA_H
#define TARVO_PRINTER_PRINTERQUESSA_H

#include "Printer/CardPrinter.h"

class PrinterQuessa : public CardPrinter {
public:
    explicit PrinterQuessa(const JobInfo& jobInfo);
    ~PrinterQuessa() override;

    // Feed, the front's layers, eject.
    bool PrintSimplex() override;
    // Feed, the front's layers, turn (always), the back's layers, eject.
    bool PrintDuplexNormal() override;
    // Makes the side's rewritable ribbon from a copy of the page, and its
    // colour ribbon from the page whitened over the erase area and the
    // margin around it. False: no colour ribbon for the ribbon type.
    bool SetRibbon(std::unique_ptr<xImage>& page) override;

    bool PrintTavik();
    bool PrintRW();
    bool PrintTavikFront();
    bool PrintRWFront();
    bool PrintTavikBack();
    bool PrintRWBack();
    // The rewritable settings between enter and leave; their results do
    // not stop the card.
    void PrintSettings();

private:
    static bool HasColour(quessa_print_area area);
    static bool HasRW(quessa_print_area area);
    bool SendRW(side_t side);
};

#endif
