// Drives the process-wide logger manager through the commands given on the
// command line, one process per scenario, so that every scenario starts with
// a fresh manager. What the calls return goes to the report file named by the
// first argument: standard output and standard error must stay silent.
//
//   log4z_probe REPORT COMMAND [ARG...] [COMMAND [ARG...]]...
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include "Log/log4z.h"

namespace {

FILE* g_report = nullptr;
// It is reset after the first logText call in main, so the "count" command reports only the
// formatting done for later commands.
int g_evaluated = 0;  // log arguments that were formatted

// Each report line ends with a newline and is flushed at once, so the report file holds every line
// written before the probe ends.
void report(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vfprintf(g_report, fmt, ap);
    va_end(ap);
    fputc('\n', g_report);
    fflush(g_report);
}

log4z::ILog4zManager* mgr()
{
    return log4z::ILog4zManager::getInstance();
}

// It counts each time the log arguments are actually evaluated, which lets "count" show whether a
// FILTER_LOG call below the logger's level still formats its arguments.
const char* counted(const char* text)
{
    ++g_evaluated;
    return text;
}

unsigned int tid()
{
    // This is the kernel thread id from the gettid system call, so lines logged by worker threads
    // can be matched against "tid" and "maintid" reports.
    return static_cast<unsigned int>(syscall(SYS_gettid));
}

long long nowMs()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    // Seconds are widened to long long before the multiplication, so the millisecond count cannot
    // overflow where long is 32 bits.
    return tv.tv_sec * 1000LL + tv.tv_usec / 1000;
}

// The one FILTER_LOG site of the probe; its line is reported as "logline".
int logText(int level, const char* text)
{
    // __LINE__ must stay on the same line as FILTER_LOG so that the number returned, reported as
    // "logline", is the line the macro records for this site.
    const int line = __LINE__; FILTER_LOG(level, "%s", counted(text));
    return line;
}

// A record for any logger and any source file name ("-" for none).
void pushRaw(log4z::LoggerId id, int level, const char* file, int line, const char* text)
{
    // The manager's pre-check is passed first; when it refuses the level or logger, no record is
    // made and nothing is pushed.
    if (!mgr()->prePushLog(id, level)) return;
    log4z::LogData* pLog = mgr()->makeLogData(id, level);
    if (!pLog) return;
    // snprintf returns the length the text would need, which can exceed the space left; clamping
    // keeps _contentLen within LOG4Z_LOG_BUF_SIZE. For example, with 10 bytes of room and a
    // 15-character text, count is 15 and is cut to 10.
    int room = log4z::LOG4Z_LOG_BUF_SIZE - pLog->_contentLen;
    int count = snprintf(pLog->_content + pLog->_contentLen, room, "%s", text);
    if (count > room) count = room;
    pLog->_contentLen += count;
    // A file argument of "-" becomes a null file name, so a record with no source file can be
    // pushed.
    mgr()->pushLog(pLog, strcmp(file, "-") == 0 ? nullptr : file, line);
}

std::string readFile(const char* path)
{
    std::string text;
    FILE* f = fopen(path, "rb");
    if (!f) return text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
    fclose(f);
    return text;
}

// Settings are chosen by name; an unknown name returns false, which the caller reports as 0.
bool set(const std::string& what, int id, long value)
{
    if (what == "level") return mgr()->setLoggerLevel(id, static_cast<int>(value));
    if (what == "fileline") return mgr()->setLoggerFileLine(id, value != 0);
    if (what == "display") return mgr()->setLoggerDisplay(id, value != 0);
    if (what == "outfile") return mgr()->setLoggerOutFile(id, value != 0);
    if (what == "monthdir") return mgr()->setLoggerMonthdir(id, value != 0);
    if (what == "limitsize") return mgr()->setLoggerLimitsize(id, static_cast<unsigned int>(value));
    if (what == "reserve") return mgr()->setLoggerReserveTime(id, static_cast<time_t>(value));
    if (what == "enable") return mgr()->enableLogger(id, value != 0);
    return false;
}

// Sets the zone so that the local time is 23:59:59 and a bit, logs, waits
// past midnight and logs again.
void midnight()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    // When more than 0.3 s of the current second has passed, the probe sleeps until 50 ms into the
    // next second, so the first log lands early in a second.
    if (tv.tv_usec > 300000) {
        usleep(static_cast<useconds_t>(1000000 - tv.tv_usec + 50000));
        gettimeofday(&tv, nullptr);
    }
    // The offset is chosen so that the current second becomes 23:59:59 local time. For example, at
    // UTC 10:00:00 (36000 s), the offset is 36000 - 86399 = -50399. That is below -43200, so 86400
    // is added to give 36001, the zone "MDN+10:00:01", and local time 36000 - 36001 = -1, which is
    // 23:59:59.
    long offset = static_cast<long>(tv.tv_sec % 86400) - 86399;  // local = UTC - offset
    if (offset < -43200) offset += 86400;
    long a = offset < 0 ? -offset : offset;
    char zone[64];
    snprintf(zone, sizeof(zone), "MDN%c%ld:%02ld:%02ld", offset < 0 ? '-' : '+', a / 3600, (a % 3600) / 60,
             a % 60);
    setenv("TZ", zone, 1);
    // tzset makes the C library's local-time functions read the new TZ before the next log.
    tzset();
    logText(LOG_LEVEL_DEBUG, "before midnight");
    // Waiting one full second moves local time past midnight, so the second line falls on the next
    // day.
    usleep(1000000);
    logText(LOG_LEVEL_DEBUG, "after midnight");
    report("midnight %s", zone);
}

// Lines from several threads while the settings and counters are touched.
void threads(int count, int lines, const char* path)
{
    std::vector<std::thread> workers;
    for (int t = 0; t < count; ++t) {
        // The workers log while the main thread below keeps changing the display, level and path
        // of logger 0 and reading the counters, so these calls run concurrently.
        workers.emplace_back([t, lines]() {
            for (int i = 0; i < lines; ++i) FILTER_LOG(LOG_LEVEL_DEBUG, "thread %d line %d tid %u", t, i, tid());
        });
    }
    unsigned long long seen = 0;
    for (int i = 0; i < 50; ++i) {
        mgr()->setLoggerDisplay(0, i % 2 == 0);
        mgr()->setLoggerLevel(0, LOG_LEVEL_DEBUG);
        mgr()->setLoggerPath(0, path);
        seen += mgr()->getStatusTotalWriteCount() + mgr()->getStatusActiveLoggers();
        usleep(1000);
    }
    for (std::thread& w : workers) w.join();
    // Only whether any counter was nonzero is reported, which keeps the report the same from run
    // to run.
    report("threads %d", seen > 0 ? 1 : 0);
}

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 means the report file was not given or could not be opened.
    if (argc < 2) return 2;
    g_report = fopen(argv[1], "w");
    if (!g_report) return 2;
    // This call is made only to learn the log site's line number; the text "never" is passed at
    // level -1000.
    report("logline %d", logText(-1000, "never"));
    report("maintid %u", tid());
    g_evaluated = 0;

    // The arg lambda advances i, so each command consumes exactly its own arguments before the
    // next command is read.
    for (int i = 2; i < argc;) {
        std::string cmd = argv[i++];
        // Arguments of the command; a missing one ends the probe with 3.
        auto arg = [&]() -> const char* {
            if (i >= argc) exit(3);
            return argv[i++];
        };
        if (cmd == "umask") {
            // The mask argument is parsed as octal, so "022" means 022.
            umask(static_cast<mode_t>(strtol(arg(), nullptr, 8)));
        } else if (cmd == "path") {
            // The id is read in its own statement because the evaluation order of function
            // arguments is unspecified, and two arg() calls in one call expression could take the
            // arguments in either order.
            int id = atoi(arg());
            report("path %d", mgr()->setLoggerPath(id, arg()));
        } else if (cmd == "name") {
            int id = atoi(arg());
            report("name %d", mgr()->setLoggerName(id, arg()));
        } else if (cmd == "set") {
            std::string what = arg();
            int id = atoi(arg());
            report("set %s %d", what.c_str(), set(what, id, atol(arg())));
        } else if (cmd == "start") {
            long long t0 = nowMs();
            bool ok = mgr()->start();
            // The report gives start's result and how many milliseconds the call took.
            report("start %d %lld", ok, nowMs() - t0);
        } else if (cmd == "stop") {
            report("stop %d", mgr()->stop());
        } else if (cmd == "log") {
            int level = atoi(arg());
            logText(level, arg());
        } else if (cmd == "logn") {
            int level = atoi(arg());
            logText(level, std::string(static_cast<size_t>(atoi(arg())), 'a').c_str());
        } else if (cmd == "logfill") {
            // A text that leaves the given room in the record after it.
            int room = atoi(arg());
            unsigned int digits = static_cast<unsigned int>(snprintf(nullptr, 0, "%u", tid()));
            // The text length is the buffer size minus this header size and the requested room.
            // For example, a five-digit thread id gives a header of 42, so room 10 gives a length
            // of LOG4Z_LOG_BUF_SIZE - 52.
            int head = 37 + static_cast<int>(digits < 4 ? 4 : digits);
            int len = log4z::LOG4Z_LOG_BUF_SIZE - head - room;
            logText(LOG_LEVEL_DEBUG, std::string(static_cast<size_t>(len), 'a').c_str());
            report("logfill %d %d", room, len);
        } else if (cmd == "logid") {
            int id = atoi(arg());
            int level = atoi(arg());
            pushRaw(id, level, __FILE__, __LINE__, arg());
        } else if (cmd == "push") {
            int level = atoi(arg());
            const char* file = arg();
            int line = atoi(arg());
            pushRaw(log4z::LOG4Z_MAIN_LOGGER_ID, level, file, line, arg());
        } else if (cmd == "alllevels") {
            // One line per level on every logger, text "L<level>".
            for (int id = 0; id < log4z::LOG4Z_LOGGER_MAX; ++id) {
                // This pushes one record for each level from TRACE to FATAL on each of the
                // LOG4Z_LOGGER_MAX logger ids.
                for (int level = LOG_LEVEL_TRACE; level <= LOG_LEVEL_FATAL; ++level) {
                    char text[16];
                    snprintf(text, sizeof(text), "L%d", level);
                    pushRaw(id, level, "all.cpp", 1, text);
                }
            }
        } else if (cmd == "count") {
            report("evaluated %d", g_evaluated);
        } else if (cmd == "status") {
            report("status %llu %llu %llu %llu %u", mgr()->getStatusTotalWriteCount(),
                   mgr()->getStatusTotalWriteBytes(), mgr()->getStatusTotalPushQueue(),
                   mgr()->getStatusTotalPopQueue(), mgr()->getStatusActiveLoggers());
        } else if (cmd == "tid") {
            report("tid %u", tid());
        } else if (cmd == "clock") {
            timeval tv;
            gettimeofday(&tv, nullptr);
            report("clock %lld %ld", static_cast<long long>(tv.tv_sec), static_cast<long>(tv.tv_usec));
        } else if (cmd == "config") {
            report("config %d", mgr()->config(arg()));
        } else if (cmd == "configstr") {
            // The file's contents, not its path, are passed to configFromString; a missing file
            // gives an empty string.
            report("configstr %d", mgr()->configFromString(readFile(arg()).c_str()));
        } else if (cmd == "update") {
            report("update %d", mgr()->updateConfig());
        } else if (cmd == "autoupdate") {
            report("autoupdate %d", mgr()->setAutoUpdate(atoi(arg())));
        } else if (cmd == "create") {
            const char* key = arg();
            report("create %d", mgr()->createLogger(key));
        } else if (cmd == "find") {
            const char* key = arg();
            report("find %d", mgr()->findLogger(key));
        } else if (cmd == "enabled") {
            int id = atoi(arg());
            report("enabled %d", mgr()->isLoggerEnable(id));
        } else if (cmd == "sleep") {
            usleep(static_cast<useconds_t>(atoi(arg())) * 1000);
        } else if (cmd == "copy") {
            const char* from = arg();
            const char* to = arg();
            std::string text = readFile(from);
            // The copy is written beside the target and then renamed over it, so a reader of the
            // target never sees a half-written file.
            std::string tmp = std::string(to) + ".new";
            FILE* f = fopen(tmp.c_str(), "wb");
            if (f) {
                fwrite(text.data(), 1, text.size(), f);
                fclose(f);
                rename(tmp.c_str(), to);
            }
        } else if (cmd == "waitfile") {
            // Logs a line every 100 ms until the file exists.
            const char* path = arg();
            long long deadline = nowMs() + atoi(arg());
            struct stat st;
            bool found = false;
            // The loop ends as soon as the file exists or the deadline passes, and found records
            // which of the two happened.
            while (!(found = stat(path, &st) == 0) && nowMs() < deadline) {
                logText(LOG_LEVEL_ERROR, "waiting");
                usleep(100000);
            }
            report("waitfile %d", found);
        } else if (cmd == "empty") {
            const char* folder = arg();
            report("empty %d", log4z::emptyLogFile(folder, arg()));
        } else if (cmd == "threads") {
            int count = atoi(arg());
            int lines = atoi(arg());
            threads(count, lines, arg());
        } else if (cmd == "midnight") {
            midnight();
        } else {
            // An unknown command ends the probe with status 4.
            return 4;
        }
    }
    fclose(g_report);
    return 0;
}
