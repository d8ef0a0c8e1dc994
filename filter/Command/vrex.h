// Encoder of the printer command language: head commands with the 8-byte
// command head and the text commands of the rewritable-card printers.
#ifndef TARVO_COMMAND_VREX_H
#define TARVO_COMMAND_VREX_H

#include <cstddef>
#include <cstdint>

#include "Command/Cmd.h"
#include "Job/JobEnums.h"
#include "common.h"

class Vrex {
public:
    Vrex() {}
    virtual ~Vrex() {}

    virtual Cmd MakeGetStatus();
    virtual Cmd MakeFeedCard(send_card_type_e type);
    virtual Cmd MakeSetYMC(uint16_t x, uint16_t y, uint16_t width, uint16_t height, dpi_mode_e mode);
    virtual Cmd MakeSetK(uint16_t x, uint16_t y, uint16_t width, uint16_t height, dpi_mode_e mode);
    // The panel head; the panel bytes are counted but not read or copied.
    virtual Cmd MakeSendYMCHead(const char* colorCode, uint16_t width, uint16_t height,
                                const byte* colorData, size_t sizeofData, uint16_t top,
                                rbn_type_e rbnType, print_type_e printType,
                                print_side_type_e sideType);
    virtual Cmd MakeReverseCard(byte mode);
    virtual Cmd MakeOutCard();
    virtual Cmd MakeTransfer(byte mode);
    virtual Cmd MakeCardType(card_type_e type, byte mode);
    virtual Cmd MakeSetO(uint16_t x, uint16_t y, uint16_t width, uint16_t height, dpi_mode_e mode);

    // Lead byte ESC and the count of the bytes after the head.
    void InitCmdHead(Cmd& cmd);
    // x, y, width, height as little-endian 16-bit values into 8 bytes.
    void MakeRect(byte* pTarget, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
    // The digits of a setting value at bytes 8 and 9; returns the index
    // after them, or 0 without a target.
    int MachineSetting(byte* pTarget, byte value);

    Cmd MakeRWCardType(rw_card_type_e type);
    Cmd MakeRWCardOutput(rw_card_output_e output);
    Cmd MakeRWCardInput(rw_card_input_e input);
    Cmd MakePrintTemperature(byte value);
    Cmd MakeContrast(byte value);
    Cmd MakePrintSpeed(byte value);
    Cmd MakeErasingTemperature(byte value);

private:
    Cmd MakeSetting(const char* prefix, byte value);
};

#endif
