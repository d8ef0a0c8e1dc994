// Pictures of what the printer received: each panel of a command stream as
// a PNG file that a person can open, inked in the panel's own colour.
#ifndef TARVO_TESTS_SUPPORT_PANELIMAGE_H
#define TARVO_TESTS_SUPPORT_PANELIMAGE_H

#include <string>
#include <vector>

#include "StreamDecoder.h"

namespace sim {

// Writes one 8-bit panel (0 no ink, 255 full ink) as an RGB PNG: white
// paper, ink in the colour its code names (grey for special panels). With
// bottomUp the rows are written last first, which shows a panel of the
// direct-to-card models the way the page was drawn.
bool WritePanelPng(const Command& panel, const std::string& path, bool bottomUp);

// Writes every panel of the commands into the folder as "NN-Colour.png"
// (NN the command's position) and returns the file names in order.
std::vector<std::string> WritePanelPngs(const std::vector<Command>& commands, printer_t model,
                                        const std::string& folder);

} // namespace sim

#endif
