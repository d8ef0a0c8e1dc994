/*
 * Helpers for the end-to-end tests: work folders that other users can enter, paths to the shipped
 * PPDs and the sample picture, PPD copies with one extra ribbon choice, a card-sized test PDF made
 * through Ghostscript, and plain substring counts over logs and command lists. Each function
 * stands alone and shares nothing but the files it writes.
 */
#include "E2eSupport.h"

#include <cstdlib>

#include <sys/stat.h>

namespace e2e {

WorkDir::WorkDir()
{
    chmod(Path().c_str(), 0755);
}

std::string ShippedPpd(const std::string& model)
{
    return std::string(TARVO_SOURCE_DIR) + "/ppd/" + model + ".ppd";
}

std::string PpdWithRibbon(const std::string& folder, const std::string& model, const std::string& choice, int code)
{
    std::string text = sim::ReadFile(ShippedPpd(model));
    const std::string anchor = "*CloseUI: *Rbn";
    const size_t at = text.find(anchor);
    if (at == std::string::npos) {
        return "";
    }
    // The new choice goes just before the first CloseUI line of the Rbn group, so it becomes the
    // group's last choice; for choice X and code 3 the inserted line reads *Rbn X/X: "3".
    text.insert(at, "*Rbn " + choice + "/" + choice + ": \"" + std::to_string(code) + "\"\n");
    // An empty return means either that the anchor was not found or that the write failed.
    const std::string path = folder + "/" + model + "-" + choice + ".ppd";
    if (!sim::WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()))) {
        return "";
    }
    // Mode 0644 lets other users, such as the scheduler's, read the copy.
    chmod(path.c_str(), 0644);
    return path;
}

std::string SamplePicture()
{
    return std::string(TARVO_SOURCE_DIR) + "/data/sample-card.png";
}

bool MakeCardPdf(const std::string& path, int pages)
{
    std::string ps = "%!PS\n/Helvetica-Bold findfont 14 scalefont setfont\n";
    for (int page = 1; page <= pages; ++page) {
        if (page % 2 == 1) {
            // The colour band starts at y 160 and is 83.85 high, so it ends at 243.85, the page
            // height given to ps2pdf below; its 157.45 width is the page width.
            ps += "0.9 0.3 0.1 setrgbcolor 0 160 157.45 83.85 rectfill\n"
                  "0.1 0.4 0.8 setrgbcolor 78 120 30 0 360 arc fill\n"
                  "0 0 0 setrgbcolor 20 30 117 6 rectfill\n";
        }
        ps += "0 0 0 setrgbcolor 20 60 moveto (PAGE " + std::to_string(page) + ") show showpage\n";
    }
    // The PostScript is written beside the PDF as path.ps and left there.
    const std::string source = path + ".ps";
    if (!sim::WriteFile(source, std::vector<uint8_t>(ps.begin(), ps.end()))) {
        return false;
    }
    const std::string cmd = "ps2pdf -dDEVICEWIDTHPOINTS=157.45 -dDEVICEHEIGHTPOINTS=243.85 '" + source + "' '" +
                            path + "' >/dev/null 2>&1";
    // True only when ps2pdf exits with 0 and the PDF's mode can then be set.
    return system(cmd.c_str()) == 0 && chmod(path.c_str(), 0644) == 0;
}

std::string LogIn(const std::string& logFolder)
{
    return sim::ReadFile(logFolder + "/cp.log");
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // Each search resumes after the end of the previous match, so matches never overlap: "aa"
    // counts twice in "aaaa", not three times.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

std::string Sequence(const std::vector<sim::Command>& commands, bool withStatus)
{
    std::string out;
    for (const sim::Command& c : commands) {
        if (!withStatus && c.IsStatusRequest()) {
            continue;
        }
        if (!out.empty()) {
            out += ' ';
        }
        // Panel commands are named by their colour code, every other command by its name.
        out += c.kind == sim::Kind::Panel || c.kind == sim::Kind::PanelFrame ? c.colorCode : c.name;
    }
    return out;
}

} // namespace e2e
