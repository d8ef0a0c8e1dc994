// tarvo-printer-sim: runs a program as a simulated card printer's host
// would (standard output to the printer, back channel on descriptor 3)
// and lists the commands the printer received, one per line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "PanelImage.h"
#include "SimPrinter.h"

namespace {

// Printed to standard error by Usage whenever an option or its argument is rejected, or when no
// PROGRAM follows the options.
const char USAGE[] =
    "usage: tarvo-printer-sim [options] -- PROGRAM [ARGUMENT...]\n"
    "       tarvo-printer-sim [-m MODEL] -d STREAM-FILE\n"
    "  -m MODEL   Tavik, Morlen, Brival, Quessa, Zandor, Ulvana, Pelvar or 1 to 7 (Tavik)\n"
    "  -a LEN     answer every command with LEN bytes, as in a bidirectional job\n"
    "  -s LIST    status answers, comma-separated, the last repeats:\n"
    "             ready, busy, busy2, nobuf, error, warning (default ready)\n"
    "  -q         silent printer: answers nothing\n"
    "  -c         back channel closed from the start\n"
    "  -o FILE    write the whole command stream to FILE\n"
    "  -i FILE    standard input of the program\n"
    "  -e N=V     environment variable for the program (repeatable)\n"
    "  -t SEC     time limit in seconds (60)\n"
    "  -d FILE    list the commands of a saved stream instead of running\n"
    "  -p DIR     also write every panel received into DIR as a PNG picture\n"
    "  -l DIR     the program sees DIR as its log folder /tmp/vltk_log (needs root;\n"
    "             run under tests/support/private-tmp.sh unless /tmp/vltk_log exists)\n"
    "Exit status: the program's, 124 when it was killed at the time limit,\n"
    "125 on a usage error.\n";

// Writes the panels as pictures and lists them; nothing without a folder.
bool WritePanels(const sim::Result& r, printer_t model, const std::string& folder)
{
    if (folder.empty()) {
        return true;
    }
    // Counts the commands that carry a panel (Panel or PanelFrame), so that the number of picture
    // names WritePanelPngs returns can be checked against it.
    size_t panels = 0;
    for (const sim::Command& cmd : r.commands) {
        panels += cmd.kind == sim::Kind::Panel || cmd.kind == sim::Kind::PanelFrame ? 1 : 0;
    }
    const std::vector<std::string> names = sim::WritePanelPngs(r.commands, model, folder);
    for (const std::string& name : names) {
        printf("# panel picture %s/%s\n", folder.c_str(), name.c_str());
    }
    // Any difference between written pictures and received panels makes the call fail, while the
    // names that were written are still listed above.
    if (names.size() != panels) {
        fprintf(stderr, "tarvo-printer-sim: cannot write every panel into %s\n", folder.c_str());
        return false;
    }
    return true;
}

// Returns 125, the usage-error exit status, so that callers can simply return Usage().
int Usage()
{
    fputs(USAGE, stderr);
    return 125;
}

} // namespace

int main(int argc, char** argv)
{
    printer_t model = Tavik;
    // Built before -m is parsed so that the object exists; it is replaced once the options give
    // the model.
    sim::Printer printer(Tavik);
    std::vector<sim::StatusAnswer> statuses;
    std::vector<std::string> env;
    std::string decodePath;
    std::string panelDir;
    size_t answerLen = 0;
    bool silent = false;
    bool closed = false;
    std::string savePath;
    std::string inputPath;
    std::string logFolder;
    double timeLimit = 60.0;

    int opt;
    // The leading '+' makes getopt stop at the first non-option, so options meant for PROGRAM are
    // never taken as the simulator's own.
    while ((opt = getopt(argc, argv, "+m:a:s:qco:i:e:t:d:p:l:h")) != -1) {
        switch (opt) {
        case 'm':
            if (!sim::ParseModel(optarg, model)) {
                return Usage();
            }
            break;
        case 'a': answerLen = strtoul(optarg, nullptr, 10); break;
        case 's':
            if (!sim::ParseStatuses(optarg, statuses)) {
                return Usage();
            }
            break;
        case 'q': silent = true; break;
        case 'c': closed = true; break;
        case 'o': savePath = optarg; break;
        case 'i': inputPath = optarg; break;
        case 'e': env.emplace_back(optarg); break;
        case 't': timeLimit = atof(optarg); break;
        case 'd': decodePath = optarg; break;
        case 'p': panelDir = optarg; break;
        case 'l': logFolder = optarg; break;
        default: return Usage();
        }
    }

    // Decode mode comes first: with -d no PROGRAM is needed, and only -m and -p still matter. A
    // panel failure here exits with 1, not 125 as in run mode.
    if (!decodePath.empty()) {
        const std::string bytes = sim::ReadFile(decodePath);
        sim::Result r;
        r.commands = sim::DecodeStream(std::vector<uint8_t>(bytes.begin(), bytes.end()), model);
        fputs(r.Listing().c_str(), stdout);
        return WritePanels(r, model, panelDir) ? 0 : 1;
    }
    // Without -d, at least one argument must remain after the options: the program to run.
    if (optind >= argc) {
        return Usage();
    }

    printer = sim::Printer(model);
    printer.AnswerCommands(answerLen).TimeLimit(timeLimit);
    // With no -s the printer keeps its own default status answers.
    if (!statuses.empty()) {
        printer.Statuses(statuses);
    }
    if (silent) {
        printer.Silent();
    }
    if (closed) {
        printer.CloseBackChannel();
    }
    if (!savePath.empty()) {
        printer.SaveStream(savePath);
    }
    if (!inputPath.empty()) {
        printer.Input(inputPath);
    }
    if (!logFolder.empty()) {
        printer.LogFolder(logFolder);
    }
    // The remaining arguments become the program's argument vector, with argv[optind] as its name,
    // and env passes the -e N=V strings.
    const sim::Result r = printer.Run(std::vector<std::string>(argv + optind, argv + argc), env);
    fputs(r.Listing().c_str(), stdout);
    // The summary starts with '#', as the panel lines do, which sets it apart from the command
    // lines of the listing.
    printf("# %zu commands, %zu bytes, %zu status queries, %.1f s\n", r.commands.size(), r.stream.size(),
           r.statusQueries, r.seconds);
    // A panel picture failure overrides both the time-limit status and the program's own status.
    if (!WritePanels(r, model, panelDir)) {
        return 125;
    }
    // The time limit is checked before the signal, so a program killed at the limit reports 124
    // rather than 128 plus the signal.
    if (r.timedOut) {
        return 124;
    }
    // A program ended by a signal reports 128 plus its number, as shells do: for example, SIGKILL
    // (9) gives 137.
    return r.termSignal != 0 ? 128 + r.termSignal : r.exitCode;
}
