// A simulated card printer for tests. It runs a program (the built filter)
// or a function in a child process with standard output to a pipe and the
// back channel on descriptor 3, splits the command stream as it arrives
// and answers on the back channel as its script says.
//
//     sim::Printer printer(Tavik);
//     printer.AnswerCommands(8).Statuses({sim::StatusAnswer::Busy(), sim::StatusAnswer::Ready()});
//     sim::Result r = printer.Run({filterPath, "1", "user", "title", "1", "Bidirection=True"},
//                                 {"PPD=/path/tavik.ppd"});
//     EXPECT_EQ(r.Names(), (std::vector<std::string>{"status", "feed", ..., "eject", "status"}));
#ifndef TARVO_TESTS_SUPPORT_SIMPRINTER_H
#define TARVO_TESTS_SUPPORT_SIMPRINTER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "Job/JobInfo.h"
#include "StreamDecoder.h"

namespace sim {

// The printer's 40-byte status answer. Words are big-endian: main status
// at 20, error at 28, warning at 32, remaining buffer in byte 39.
struct StatusAnswer {
    std::array<uint8_t, 40> bytes{};

    static StatusAnswer Ready();                          // no error, no warning, buffer 2
    static StatusAnswer Busy(uint32_t main = 0x4D000101); // also 0x4D000A01
    static StatusAnswer NoBuffer();                       // buffer 1
    static StatusAnswer Failed(uint32_t error = 0x45000001);
    static StatusAnswer Warned(uint32_t warning = 0x57000001); // ready, with a warning

    StatusAnswer& Main(uint32_t word);
    StatusAnswer& Error(uint32_t word);
    StatusAnswer& Warning(uint32_t word);
    StatusAnswer& Buffer(uint8_t room);
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(bytes.begin(), bytes.end()); }
};

// What the printer does once a command has come in whole. The default
// reply is filled in from the script before the hook sees it.
struct Reply {
    std::vector<uint8_t> answer;   // written back on the back channel
    std::vector<size_t> pieces;    // sizes of the first writes; the rest goes in one more
    int delayMs = 0;               // before the first piece
    int gapMs = 0;                 // between pieces
    int signal = 0;                // sent to the program...
    int signalDelayMs = 0;         // ...this long after the command came in
    bool closeBackChannel = false; // after the answer has gone
    bool closeOutput = false;      // stop reading standard output: the backend has gone
};

struct Result {
    int exitCode = -1;    // the program's exit status; -1 when a signal ended it
    int termSignal = 0;   // the signal that ended it
    bool timedOut = false; // killed at the time limit
    double seconds = 0.0; // how long the run took
    size_t statusQueries = 0;
    std::vector<uint8_t> stream;   // every byte written to standard output
    std::vector<Command> commands; // the stream, split and decoded

    bool Exited(int code) const { return !timedOut && termSignal == 0 && exitCode == code; }
    std::vector<std::string> Names() const;
    std::vector<const Command*> Named(const std::string& name) const;
    // One line per command, as Describe gives it.
    std::string Listing() const;
    // The commands by name, joined by spaces: panels by their colour code,
    // the turn, transfer and card-type commands with their mode ("reverse0",
    // "cardType1"); status queries only when asked.
    std::string Steps(bool withStatus = false) const;
};

class Printer {
public:
    typedef std::function<void(const Command&, Reply&)> Hook;

    explicit Printer(printer_t model = Tavik);

    // Answers every head command, frame and panel with len bytes, as a
    // printer in a bidirectional job; 0 (the default) answers none.
    Printer& AnswerCommands(size_t len);
    // Answers to successive status queries; the last one repeats. Default: ready.
    Printer& Statuses(const std::vector<StatusAnswer>& answers);
    // Answers nothing at all, status queries included.
    Printer& Silent();
    // The back channel is closed before the program starts.
    Printer& CloseBackChannel();
    // No back channel: descriptors 3 and 4 are /dev/null, as under cupsfilter.
    Printer& NoBackChannel();
    // No back channel: descriptors 3 and 4 are closed, as when the program
    // is run by hand from a shell.
    Printer& NoChannelDescriptors();
    // Called for every command with the default reply, which it may change.
    Printer& OnCommand(Hook hook);
    // Sends sig to the program this long after it started, whatever it
    // has sent by then (signals on a command go through OnCommand).
    Printer& SignalAfter(double seconds, int sig);
    // Called with the program's process id as soon as it runs, on the
    // thread that called Run.
    Printer& OnStart(std::function<void(pid_t)> started);
    // Writes the whole stream to this file when the run ends.
    Printer& SaveStream(const std::string& path);
    // Standard output of the program goes to this file, opened for
    // appending, instead of to the printer, as to a backend that writes a
    // device or a disk: nothing is answered, and the stream is what the
    // file gained, read when the program has ended.
    Printer& OutputFile(const std::string& path);
    // Standard input of the program (default /dev/null).
    Printer& Input(const std::string& path);
    // The program is killed after this many seconds (default 60).
    Printer& TimeLimit(double seconds);
    // The program sees the folder as its log folder "/tmp/vltk_log/" (a
    // mount namespace of its own; needs root), so that runs in parallel do
    // not share the one log file. The mount point "/tmp/vltk_log" is made
    // only under tests/support/private-tmp.sh (TARVO_PRIVATE_TMP set);
    // elsewhere it must exist, or the program does not run (exit 126).
    Printer& LogFolder(const std::string& dir);

    // Runs argv[0] with the arguments; env entries NAME=value are added to
    // (or replace those of) this process's environment.
    Result Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
    // Runs fn in a forked child, as the filter would run: SIGPIPE ignored,
    // standard output flushed at the end; its result is the exit status.
    Result Run(const std::function<int()>& fn);

private:
    Result Execute(const std::function<void()>& child);
    Reply DefaultReply(const Command& cmd, size_t& statusIndex) const;

    printer_t m_model;
    size_t m_answerLen = 0;
    std::vector<StatusAnswer> m_statuses;
    bool m_silent = false;
    bool m_closedBackChannel = false;
    bool m_noBackChannel = false;
    bool m_noChannelDescriptors = false;
    Hook m_hook;
    std::function<void(pid_t)> m_started;
    std::vector<std::pair<double, int>> m_timedSignals;
    std::string m_savePath;
    std::string m_inputPath;
    std::string m_outputPath;
    std::string m_logFolder;
    double m_timeLimit = 60.0;
};

// The model by name ("Tavik", case ignored) or number ("1").
bool ParseModel(const char* text, printer_t& model);
// A comma-separated list of status answers: ready, busy, busy2, nobuf,
// error, warning.
bool ParseStatuses(const std::string& list, std::vector<StatusAnswer>& out);
// Whether this process may give a child a log folder of its own.
bool CanPrivateLog();

// A private folder, removed with everything in it when the object goes;
// made in /tmp unless another existing folder is given.
class TempDir {
public:
    explicit TempDir(const std::string& base = "/tmp");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Writes every byte to the descriptor, resuming after a signal; false when
// a write fails.
bool WriteAll(int fd, const uint8_t* p, size_t len);

} // namespace sim

#endif
