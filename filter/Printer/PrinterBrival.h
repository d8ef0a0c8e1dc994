// Card printer of the retransfer models Brival and Ulvana: each printed
// side is put onto the card by a retransfer after its panels, with an
// optional second transfer, and a card-type command opens and closes the
// card. The Ulvana gets the same sequence in framed commands.
#ifndef TARVO_PRINTER_PRINTERBRIVAL_H
#define TARVO_PRINTER_PRINTERBRIVAL_H

#include "Printer/CardPrinter.h"

class PrinterBrival : public CardPrinter {
public:
    explicit PrinterBrival(const JobInfo& jobInfo);
    ~PrinterBrival() override;

    // Feed, card type, the front's panels and transfers when it has ink,
    // eject, card type.
    bool PrintSimplex() override;
    // The same with the front, a turn and the back when each has ink.
    bool PrintDuplexNormal() override;

    bool PrintFront();
    bool PrintBack();
    // The second transfer before or after a side's content, when the job
    // asks for it; true and nothing sent otherwise.
    bool TwiceTransBlankContent();
    bool TwiceTransContentBlank();

private:
    bool PrintCard(bool (PrinterBrival::*sides)());
    bool PrintOneSide();
    bool PrintBothSides();
    bool SecondTransfer(twice_transfer_t when, bool turnFirst);
    // A printed side: its panels by send and its transfers. A failure of
    // the panels does not stop the card, which is transferred and ejected
    // all the same, but it fails the card.
    bool TransferSide(side_t side, bool (RbnType::*send)());

    bool m_panelsFailed;
};

#endif
