/*
 * Runs a program under test, or a function, as a forked child and plays the printer it talks to.
 * Execute builds everything the child needs before the fork. It wires the child's standard output
 * to a pipe or an append file, and descriptor 3 to one end of a socket pair that serves as the
 * back channel. The parent then reads the stream into a StreamDecoder. Each newly completed
 * command gets a Reply from DefaultReply and the optional hook, and a Schedule turns that Reply
 * into timed writes, signals and closes. After end of stream or the time limit, the parent waits
 * for the child and fills the Result.
 */
#include "SimPrinter.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <strings.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Job/ModelTable.h"

extern char** environ;

namespace sim {

namespace {

// Byte that fills plain command answers of the length set by AnswerCommands.
const uint8_t ANSWER_BYTE = 0x06;
// The child sees the back channel on descriptor 3. Without a socket, descriptors 3 and 4 are
// either pointed at /dev/null or closed.
const int BACK_CHANNEL_FD = 3;

// Uses a monotonic clock, so deadlines and scheduled times do not move when the wall clock
// changes.
double Now()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Writes a word big-endian at offset at: 0x01020304 written at 20 puts 01 at byte 20 and 04 at
// byte 23.
void PutBe32(std::array<uint8_t, 40>& bytes, size_t at, uint32_t word)
{
    for (size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(word >> (8 * (3 - i)));
    }
}

// Something the printer does at a given time.
struct Action {
    enum What { Write, CloseChannel, Signal, CloseOutput };
    // Absolute time on the Now clock, in seconds.
    double at;
    What what;
    std::vector<uint8_t> bytes;
    // Index of the decoded command an action belongs to; a Write credits the bytes it sends to
    // that command.
    size_t command;
    int signal;
};

// Time-ordered queue of actions, shared by the reply logic and the read loop. Due, Take and Next
// only ever look at the front.
class Schedule {
public:
    // Keeps the actions in time order; equal times in the order given.
    void Add(Action action)
    {
        // upper_bound places a new action after any already queued at the same time, so pieces
        // queued at equal times go out in the order they were added.
        auto at = std::upper_bound(m_actions.begin(), m_actions.end(), action.at,
                                   [](double t, const Action& a) { return t < a.at; });
        m_actions.insert(at, std::move(action));
    }
    bool Due(double now) const { return !m_actions.empty() && m_actions.front().at <= now; }
    Action Take()
    {
        Action a = std::move(m_actions.front());
        m_actions.erase(m_actions.begin());
        return a;
    }
    // Time of the next action, or otherwise when the queue is empty; it caps the poll timeouts.
    double Next(double otherwise) const { return m_actions.empty() ? otherwise : m_actions.front().at; }

private:
    std::vector<Action> m_actions;
};

// Converts a time into a poll timeout in ms. A past time gives 0, so the poll does not block.
// Otherwise the value is rounded up by one so poll does not wake early (2.3 ms gives 3), and
// capped at 1000.
int MsUntil(double t, double now)
{
    const double ms = (t - now) * 1000.0;
    if (ms <= 0.0) {
        return 0;
    }
    return ms > 1000.0 ? 1000 : static_cast<int>(ms) + 1;
}

// Environment of the child: ours, with the given entries added or replaced.
std::vector<std::string> MergeEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    for (const std::string& entry : extra) {
        // The key keeps its '=', so "FOO=1" replaces "FOO=..." but leaves "FOOBAR=..." alone.
        const std::string key = entry.substr(0, entry.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&key](const std::string& e) { return e.compare(0, key.size(), key) == 0; }),
                  env.end());
        env.push_back(entry);
    }
    return env;
}

// Returns pointers into strings for exec. The strings must outlive the result and must not be
// resized, and the list ends with the null pointer that exec needs.
std::vector<char*> CStrings(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings) {
        out.push_back(&s[0]);
    }
    out.push_back(nullptr);
    return out;
}

} // namespace

// Baseline answer; each other preset changes exactly one of its fields.
StatusAnswer StatusAnswer::Ready()
{
    StatusAnswer s;
    s.Main(0).Error(0x45000000).Warning(0x57000000).Buffer(2);
    return s;
}

StatusAnswer StatusAnswer::Busy(uint32_t main)
{
    return Ready().Main(main);
}

StatusAnswer StatusAnswer::NoBuffer()
{
    return Ready().Buffer(1);
}

StatusAnswer StatusAnswer::Failed(uint32_t error)
{
    return Ready().Error(error);
}

StatusAnswer StatusAnswer::Warned(uint32_t warning)
{
    return Ready().Warning(warning);
}

// Offsets within the 40-byte answer: the main word sits at 20, the error word at 28, the warning
// word at 32, and the buffer room in the last byte.
StatusAnswer& StatusAnswer::Main(uint32_t word)
{
    PutBe32(bytes, 20, word);
    return *this;
}

StatusAnswer& StatusAnswer::Error(uint32_t word)
{
    PutBe32(bytes, 28, word);
    return *this;
}

StatusAnswer& StatusAnswer::Warning(uint32_t word)
{
    PutBe32(bytes, 32, word);
    return *this;
}

StatusAnswer& StatusAnswer::Buffer(uint8_t room)
{
    bytes[39] = room;
    return *this;
}

std::vector<std::string> Result::Names() const
{
    std::vector<std::string> names;
    for (const Command& c : commands) {
        names.push_back(c.name);
    }
    return names;
}

std::vector<const Command*> Result::Named(const std::string& name) const
{
    std::vector<const Command*> found;
    for (const Command& c : commands) {
        if (c.name == name) {
            found.push_back(&c);
        }
    }
    return found;
}

std::string Result::Listing() const
{
    std::string out;
    for (const Command& c : commands) {
        out += Describe(c);
        out += '\n';
    }
    return out;
}

// Gives a one-line summary: panels appear by colour code and other commands by name. Reverse,
// transfer and cardType get their mode appended when it is set, as in "Yellow transfer1".
std::string Result::Steps(bool withStatus) const
{
    std::string steps;
    for (const Command& c : commands) {
        if (!withStatus && c.IsStatusRequest()) {
            continue;
        }
        std::string step = c.kind == Kind::Panel || c.kind == Kind::PanelFrame ? c.colorCode : c.name;
        if ((c.name == "reverse" || c.name == "transfer" || c.name == "cardType") && c.mode >= 0) {
            step += std::to_string(c.mode);
        }
        steps += (steps.empty() ? "" : " ") + step;
    }
    return steps;
}

Printer::Printer(printer_t model) : m_model(model)
{
}

Printer& Printer::AnswerCommands(size_t len)
{
    m_answerLen = len;
    return *this;
}

Printer& Printer::Statuses(const std::vector<StatusAnswer>& answers)
{
    m_statuses = answers;
    return *this;
}

Printer& Printer::Silent()
{
    m_silent = true;
    return *this;
}

Printer& Printer::CloseBackChannel()
{
    m_closedBackChannel = true;
    return *this;
}

Printer& Printer::NoBackChannel()
{
    m_noBackChannel = true;
    return *this;
}

// Also sets NoBackChannel, so no socket pair is made, and the child closes descriptors 3 and 4
// instead of giving them /dev/null.
Printer& Printer::NoChannelDescriptors()
{
    m_noBackChannel = true;
    m_noChannelDescriptors = true;
    return *this;
}

Printer& Printer::OnCommand(Hook hook)
{
    m_hook = std::move(hook);
    return *this;
}

Printer& Printer::SignalAfter(double seconds, int sig)
{
    m_timedSignals.emplace_back(seconds, sig);
    return *this;
}

Printer& Printer::OnStart(std::function<void(pid_t)> started)
{
    m_started = std::move(started);
    return *this;
}

Printer& Printer::SaveStream(const std::string& path)
{
    m_savePath = path;
    return *this;
}

Printer& Printer::OutputFile(const std::string& path)
{
    m_outputPath = path;
    return *this;
}

Printer& Printer::Input(const std::string& path)
{
    m_inputPath = path;
    return *this;
}

Printer& Printer::TimeLimit(double seconds)
{
    m_timeLimit = seconds;
    return *this;
}

Printer& Printer::LogFolder(const std::string& dir)
{
    m_logFolder = dir;
    return *this;
}

// Sends nothing when silent or for an incomplete command. Status requests take the listed answers
// in turn, and the last one repeats once the list runs out: with two answers, the third request
// gets the second. Other commands that expect an answer get m_answerLen ANSWER_BYTE bytes when
// that length is set.
Reply Printer::DefaultReply(const Command& cmd, size_t& statusIndex) const
{
    Reply reply;
    if (m_silent || !cmd.complete) {
        return reply;
    }
    if (cmd.IsStatusRequest()) {
        const StatusAnswer answer = m_statuses.empty()
                                        ? StatusAnswer::Ready()
                                        : m_statuses[std::min(statusIndex, m_statuses.size() - 1)];
        ++statusIndex;
        reply.answer = answer.Bytes();
    } else if (m_answerLen > 0 && cmd.IsAnswered()) {
        reply.answer.assign(m_answerLen, ANSWER_BYTE);
    }
    return reply;
}

Result Printer::Run(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    if (argv.empty()) {
        return Result();
    }
    // Everything the child needs is built before the fork.
    std::vector<std::string> args = argv;
    std::vector<std::string> envs = MergeEnvironment(env);
    std::vector<char*> cargs = CStrings(args);
    std::vector<char*> cenv = CStrings(envs);
    // As in a shell, a name without a slash is looked up in PATH.
    const bool searchPath = argv[0].find('/') == std::string::npos;
    return Execute([&]() {
        if (searchPath) {
            execvpe(cargs[0], cargs.data(), cenv.data());
        } else {
            execve(cargs[0], cargs.data(), cenv.data());
        }
        // Reached only if exec fails; 127 is the shell's code for a command that cannot run.
        const char msg[] = "simulated printer: cannot run the program\n";
        ssize_t ignored = write(2, msg, sizeof(msg) - 1);
        (void)ignored;
        _exit(127);
    });
}

Result Printer::Run(const std::function<int()>& fn)
{
    return Execute([&fn]() {
        // With SIGPIPE ignored, writing to a closed output pipe gives fn a write error instead of
        // killing the child.
        signal(SIGPIPE, SIG_IGN);
        clearerr(stdout);
        const int rc = fn();
        // _exit skips stdio cleanup, so buffered output has to be flushed here.
        fflush(stdout);
        // Only the low byte of an exit status reaches waitpid, so the value is masked to 0..255.
        _exit(rc & 0xFF);
    });
}

Result Printer::Execute(const std::function<void()>& childBody)
{
    Result result;
    const double start = Now();
    const double deadline = start + m_timeLimit;

    int out[2];
    int bc[2] = {-1, -1};
    // O_CLOEXEC keeps these descriptors out of the exec'd program. The child copies the ones it
    // needs onto 0, 1 and 3, and dup2 clears the flag on those copies.
    if (pipe2(out, O_CLOEXEC) != 0) {
        return result;
    }
    if (!m_noBackChannel && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, bc) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    const std::string input = m_inputPath.empty() ? "/dev/null" : m_inputPath;
    const int inFd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    // O_APPEND together with the starting size lets the stream read back later be only what this
    // run added to the file.
    const int fileFd = m_outputPath.empty() ? -1 : open(m_outputPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    struct stat fileStat;
    const off_t fileStart = fileFd >= 0 && fstat(fileFd, &fileStat) == 0 ? fileStat.st_size : 0;
    if (!m_outputPath.empty() && fileFd < 0) {
        close(out[0]);
        close(out[1]);
        if (bc[0] >= 0) {
            close(bc[0]);
            close(bc[1]);
        }
        if (inFd >= 0) {
            close(inFd);
        }
        return result;
    }
    const char* logFolder = m_logFolder.empty() ? nullptr : m_logFolder.c_str();
    // The bind mount needs its mount point. Made only in a /tmp of our own:
    // the machine's log folder belongs to the jobs of the print server.
    if (logFolder != nullptr && getenv("TARVO_PRIVATE_TMP") != nullptr) {
        mkdir("/tmp/vltk_log", 0755);
    }

    // Flushing before the fork stops buffered output from being written twice, once by each
    // process.
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child gets a new mount namespace, made private so the bind mount does not reach the
        // rest of the machine. The log folder is then mounted over /tmp/vltk_log for this child
        // only. This needs privileges (see CanPrivateLog); on failure the child exits with 126.
        if (logFolder != nullptr &&
            (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             mount(logFolder, "/tmp/vltk_log", nullptr, MS_BIND, nullptr) != 0)) {
            const char msg[] = "simulated printer: cannot give the program its own log folder\n";
            ssize_t ignored = write(2, msg, sizeof(msg) - 1);
            (void)ignored;
            _exit(126);
        }
        // Move our ends above 10 first, so that no dup2 below closes one.
        close(out[0]);
        if (bc[0] >= 0) {
            close(bc[0]);
        }
        // F_DUPFD 10 gives copies numbered 10 or above, so no dup2 onto 0, 1 or 3 can replace a
        // descriptor still needed. Without it, a pipe end sitting at 3 would be lost by the dup2
        // for the back channel.
        const int o = fcntl(fileFd >= 0 ? fileFd : out[1], F_DUPFD, 10);
        const int b = bc[1] >= 0 ? fcntl(bc[1], F_DUPFD, 10) : -1;
        const int i = inFd >= 0 ? fcntl(inFd, F_DUPFD, 10) : -1;
        if (i >= 0) {
            dup2(i, 0);
            close(i);
        }
        dup2(o, 1);
        close(o);
        if (b >= 0) {
            dup2(b, BACK_CHANNEL_FD);
            close(b);
            fcntl(BACK_CHANNEL_FD, F_SETFL, fcntl(BACK_CHANNEL_FD, F_GETFL) | O_NONBLOCK);
        } else if (m_noChannelDescriptors) {
            close(BACK_CHANNEL_FD);
            close(BACK_CHANNEL_FD + 1);
        } else {
            // Without a back channel, descriptors 3 and 4 still exist but give end-of-file on
            // read. null is kept open if it landed on 3 or 4 itself.
            const int null = open("/dev/null", O_RDWR);
            dup2(null, BACK_CHANNEL_FD);
            dup2(null, BACK_CHANNEL_FD + 1);
            if (null > BACK_CHANNEL_FD + 1) {
                close(null);
            }
        }
        childBody();
        _exit(127);
    }

    // The parent drops the child's ends, so end of stream shows as soon as the child closes its
    // output.
    close(out[1]);
    if (bc[1] >= 0) {
        close(bc[1]);
    }
    if (inFd >= 0) {
        close(inFd);
    }
    if (fileFd >= 0) {
        close(fileFd);
    }
    if (pid < 0) {
        close(out[0]);
        if (bc[0] >= 0) {
            close(bc[0]);
        }
        return result;
    }
    // The callback gets the pid before any output is read, for example so that it can signal the
    // child.
    if (m_started) {
        m_started(pid);
    }
    int outFd = out[0];
    // Nothing comes through the pipe when the stream goes to a file.
    if (!m_outputPath.empty()) {
        close(outFd);
        outFd = -1;
    }
    int bcFd = bc[0];
    if (m_closedBackChannel && bcFd >= 0) {
        close(bcFd);
        bcFd = -1;
    }
    // Non-blocking reads let the loop drain what is there and then go back to poll and the
    // schedule.
    fcntl(outFd, F_SETFL, fcntl(outFd, F_GETFL) | O_NONBLOCK);

    StreamDecoder decoder(RWBitmapSize(m_model));
    Schedule schedule;
    double channelFree = start; // answers go out one after the other
    size_t statusIndex = 0;
    for (const auto& timed : m_timedSignals) {
        // Timed signals count from the start of the run.
        schedule.Add({start + timed.first, Action::Signal, {}, 0, timed.second});
    }

    // Carries out every action due by now. A Write credits only the bytes actually sent to the
    // command's answered count. MSG_DONTWAIT means that whatever does not fit in the socket is not
    // sent.
    auto runDue = [&](double now) {
        while (schedule.Due(now)) {
            Action a = schedule.Take();
            switch (a.what) {
            case Action::Write:
                if (bcFd >= 0 && !a.bytes.empty()) {
                    const ssize_t n = send(bcFd, a.bytes.data(), a.bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (n > 0) {
                        decoder.Commands()[a.command].answered += static_cast<size_t>(n);
                    }
                }
                break;
            case Action::CloseChannel:
                if (bcFd >= 0) {
                    close(bcFd);
                    bcFd = -1;
                }
                break;
            case Action::Signal:
                kill(pid, a.signal);
                break;
            case Action::CloseOutput:
                if (outFd >= 0) {
                    close(outFd);
                    outFd = -1;
                }
                break;
            }
        }
    };

    // Builds the reply to a newly decoded command and queues its pieces, signal and closes.
    auto react = [&](size_t index, double now) {
        const Command& cmd = decoder.Commands()[index];
        if (cmd.IsStatusRequest()) {
            ++result.statusQueries;
        }
        Reply reply = DefaultReply(cmd, statusIndex);
        if (m_hook) {
            m_hook(cmd, reply);
        }
        if (reply.signal != 0) {
            schedule.Add({now + reply.signalDelayMs / 1000.0, Action::Signal, {}, index, reply.signal});
        }
        if (reply.closeOutput) {
            schedule.Add({now, Action::CloseOutput, {}, index, 0});
        }
        // Answers never overlap: each one starts after its own delay and after the previous
        // answer's last piece. With 40 bytes, pieces {10, 5} and a 2 ms gap, 10 bytes go at at, 5
        // at at+2 ms and the remaining 25 at at+4 ms.
        double at = std::max(now + reply.delayMs / 1000.0, channelFree);
        size_t sent = 0;
        for (size_t k = 0; k <= reply.pieces.size() && sent < reply.answer.size(); ++k) {
            const size_t left = reply.answer.size() - sent;
            const size_t len = k < reply.pieces.size() ? std::min(reply.pieces[k], left) : left;
            if (k > 0) {
                at += reply.gapMs / 1000.0;
            }
            schedule.Add({at, Action::Write,
                          std::vector<uint8_t>(reply.answer.begin() + static_cast<std::ptrdiff_t>(sent),
                                               reply.answer.begin() + static_cast<std::ptrdiff_t>(sent + len)),
                          index, 0});
            sent += len;
        }
        // channelFree records when the last piece is queued; it does not account for transmit
        // time.
        channelFree = at;
        if (reply.closeBackChannel) {
            schedule.Add({at, Action::CloseChannel, {}, index, 0});
        }
    };

    // Read the stream as it comes and answer each whole command.
    std::vector<uint8_t> chunk(1 << 16);
    while (outFd >= 0) {
        double now = Now();
        runDue(now);
        if (outFd < 0) {
            break;
        }
        // Once the deadline passes, the child is killed with SIGKILL and the result is marked
        // timedOut.
        if (now >= deadline) {
            kill(pid, SIGKILL);
            result.timedOut = true;
            break;
        }
        struct pollfd pfd = {outFd, POLLIN, 0};
        // Wakes for new output, the next scheduled action or the deadline, whichever comes first.
        poll(&pfd, 1, MsUntil(std::min(schedule.Next(deadline), deadline), now));
        bool eof = false;
        // Drains every byte available now. The commands each read completes get their replies
        // timed just after decoding.
        for (;;) {
            const ssize_t n = read(outFd, chunk.data(), chunk.size());
            if (n > 0) {
                result.stream.insert(result.stream.end(), chunk.begin(), chunk.begin() + n);
                const size_t before = decoder.Commands().size();
                decoder.Feed(chunk.data(), static_cast<size_t>(n));
                const double t = Now();
                for (size_t k = before; k < decoder.Commands().size(); ++k) {
                    react(k, t);
                }
                continue;
            }
            if (n == 0) {
                eof = true;
            } else if (errno == EINTR) {
                continue;
            } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                eof = true;
            }
            break;
        }
        if (eof) {
            close(outFd);
            outFd = -1;
        }
    }

    // Wait for the program to end; answers still due keep going out.
    int status = 0;
    // After the stream ends, due answers and signals keep running while the loop polls for the
    // child's exit at most every 10 ms.
    for (;;) {
        const double now = Now();
        runDue(now);
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // Any waitpid error other than EINTR, such as no child left, ends the wait.
        if (done == pid || (done < 0 && errno != EINTR)) {
            break;
        }
        if (now >= deadline) {
            kill(pid, SIGKILL);
            result.timedOut = true;
            waitpid(pid, &status, 0);
            break;
        }
        poll(nullptr, 0, std::min(10, MsUntil(std::min(schedule.Next(deadline), deadline), now)));
    }
    if (outFd >= 0) {
        close(outFd);
    }
    if (bcFd >= 0) {
        close(bcFd);
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.termSignal = WTERMSIG(status);
    }
    // With an output file, the stream is read back from where this run began and decoded only now,
    // so commands sent there get no replies during the run.
    if (!m_outputPath.empty()) {
        const std::string all = ReadFile(m_outputPath);
        if (all.size() > static_cast<size_t>(fileStart)) {
            result.stream.assign(all.begin() + fileStart, all.end());
            decoder.Feed(result.stream.data(), result.stream.size());
        }
    }
    decoder.Finish();
    result.seconds = Now() - start;
    // The commands are moved out after every Write has updated its answered count.
    result.commands = std::move(decoder.Commands());
    if (!m_savePath.empty()) {
        WriteFile(m_savePath, result.stream);
    }
    return result;
}

// Takes a model by name, case-insensitively, or by its number; the first matching row wins.
bool ParseModel(const char* text, printer_t& model)
{
    for (const ModelRow& row : AllModels()) {
        if (strcasecmp(text, row.name) == 0 || atoi(text) == static_cast<int>(row.model)) {
            model = row.model;
            return true;
        }
    }
    return false;
}

// Maps comma-separated words to presets in order, so "ready,busy" gives two answers. Any unknown
// word fails, including the empty word from an empty list or a doubled comma, and answers parsed
// before the failure stay in out.
bool ParseStatuses(const std::string& list, std::vector<StatusAnswer>& out)
{
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = list.find(',', start);
        const std::string word = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (word == "ready") {
            out.push_back(StatusAnswer::Ready());
        } else if (word == "busy") {
            out.push_back(StatusAnswer::Busy());
        } else if (word == "busy2") {
            out.push_back(StatusAnswer::Busy(0x4D000A01));
        } else if (word == "nobuf") {
            out.push_back(StatusAnswer::NoBuffer());
        } else if (word == "error") {
            out.push_back(StatusAnswer::Failed());
        } else if (word == "warning") {
            out.push_back(StatusAnswer::Warned());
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

// Private log folders need unshare and mount, and this tests for them by the effective user being
// root.
bool CanPrivateLog()
{
    return geteuid() == 0;
}

// If mkdtemp fails, m_path stays empty and the destructor removes nothing.
TempDir::TempDir(const std::string& base)
{
    std::string tmpl = base + "/tarvo-test-XXXXXX";
    if (mkdtemp(&tmpl[0]) != nullptr) {
        m_path = tmpl;
    }
}

TempDir::~TempDir()
{
    if (!m_path.empty()) {
        std::error_code ignored;
        // Removes the whole tree, ignoring errors.
        std::filesystem::remove_all(m_path, ignored);
    }
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Retries after EINTR and short writes. A write of zero bytes counts as a failure, so the loop
// cannot spin forever.
bool WriteAll(int fd, const uint8_t* p, size_t len)
{
    while (len > 0) {
        const ssize_t n = write(fd, p, len);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace sim
