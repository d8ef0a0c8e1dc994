// tarvo-printer-sim: runs a program as a simulated card printer's host
// would (standard output to the printer, back channel on descriptor 3)
// and lists the commands the printer received, one per line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "SimPrinter.h"

namespace {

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
    "Exit status: the program's, 124 when it was killed at the time limit,\n"
    "125 on a usage error.\n";

bool ParseModel(const char* text, printer_t& model)
{
    static const struct {
        const char* name;
        printer_t model;
    } MODELS[] = {{"Tavik", Tavik}, {"Morlen", Morlen}, {"Brival", Brival}, {"Quessa", Quessa},
                  {"Zandor", Zandor}, {"Ulvana", Ulvana}, {"Pelvar", Pelvar}};
    for (const auto& m : MODELS) {
        if (strcasecmp(text, m.name) == 0 || atoi(text) == static_cast<int>(m.model)) {
            model = m.model;
            return true;
        }
    }
    return false;
}

bool ParseStatuses(const std::string& list, std::vector<sim::StatusAnswer>& out)
{
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = list.find(',', start);
        const std::string word = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (word == "ready") {
            out.push_back(sim::StatusAnswer::Ready());
        } else if (word == "busy") {
            out.push_back(sim::StatusAnswer::Busy());
        } else if (word == "busy2") {
            out.push_back(sim::StatusAnswer::Busy(0x4D000A01));
        } else if (word == "nobuf") {
            out.push_back(sim::StatusAnswer::NoBuffer());
        } else if (word == "error") {
            out.push_back(sim::StatusAnswer::Failed());
        } else if (word == "warning") {
            out.push_back(sim::StatusAnswer::Warned());
        } else {
            return false;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return true;
}

int Usage()
{
    fputs(USAGE, stderr);
    return 125;
}

} // namespace

int main(int argc, char** argv)
{
    printer_t model = Tavik;
    sim::Printer printer(Tavik);
    std::vector<sim::StatusAnswer> statuses;
    std::vector<std::string> env;
    std::string decodePath;
    size_t answerLen = 0;
    bool silent = false;
    bool closed = false;
    std::string savePath;
    std::string inputPath;
    double timeLimit = 60.0;

    int opt;
    while ((opt = getopt(argc, argv, "+m:a:s:qco:i:e:t:d:h")) != -1) {
        switch (opt) {
        case 'm':
            if (!ParseModel(optarg, model)) {
                return Usage();
            }
            break;
        case 'a': answerLen = strtoul(optarg, nullptr, 10); break;
        case 's':
            if (!ParseStatuses(optarg, statuses)) {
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
        default: return Usage();
        }
    }

    if (!decodePath.empty()) {
        const std::string bytes = sim::ReadFile(decodePath);
        sim::Result r;
        r.commands = sim::DecodeStream(std::vector<uint8_t>(bytes.begin(), bytes.end()), model);
        fputs(r.Listing().c_str(), stdout);
        return 0;
    }
    if (optind >= argc) {
        return Usage();
    }

    printer = sim::Printer(model);
    printer.AnswerCommands(answerLen).TimeLimit(timeLimit);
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
    const sim::Result r = printer.Run(std::vector<std::string>(argv + optind, argv + argc), env);
    fputs(r.Listing().c_str(), stdout);
    printf("# %zu commands, %zu bytes, %zu status queries, %.1f s\n", r.commands.size(), r.stream.size(),
           r.statusQueries, r.seconds);
    if (r.timedOut) {
        return 124;
    }
    return r.termSignal != 0 ? 128 + r.termSignal : r.exitCode;
}
