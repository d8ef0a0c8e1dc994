// Logging kit of the filter: logger manager, line format, file output, the
// manager's thread and the configuration text.
#include "Log/log4z.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace log4z {
namespace {

// Level words, written with the lengths of LOG_STRING_LEN: the INFO and WARN
// words have 8 characters and no padding blank.
const char* const LOG_STRING[] = {
    "LOG_TRACE", "LOG_DEBUG", "LOG_INFO", "LOG_WARN", "LOG_ERROR", "LOG_ALARM", "LOG_FATAL",
};
// Each length matches its word, so writeString copies the word without its terminator: "LOG_INFO"
// is 8 bytes.
const int LOG_STRING_LEN[] = {9, 9, 8, 8, 9, 9, 9};

// A level outside the table takes the word of the nearest level.
int levelIndex(int level)
{
    if (level < LOG_LEVEL_TRACE) return LOG_LEVEL_TRACE;
    if (level > LOG_LEVEL_FATAL) return LOG_LEVEL_FATAL;
    return level;
}

// Size of one record: the fields and the whole text area behind them.
const size_t LOG_DATA_SIZE = offsetof(LogData, _content) + LOG4Z_LOG_BUF_SIZE;
// The most records the free pool keeps. Records freed beyond this count go back to the heap.
const size_t LOG_DATA_POOL_MAX = 200;
// Buffer size of a log file name, ".log" included.
const int LOG_FILE_NAME_SIZE = 500;

// Line head cache of each logging thread: the local date of its last record
// and the time_t of that day's local midnight.
thread_local tm g_tt = {};
// Starting at 0 forces a date conversion on each thread's first record.
thread_local time_t g_curDayTime = 0;

unsigned int getThreadID()
{
    // The kernel's id of the calling thread, written into every line head.
    return static_cast<unsigned int>(syscall(SYS_gettid));
}

void sleepMillisecond(unsigned int ms)
{
    // usleep takes microseconds. Callers in this file pass 50, or at most 100 from slowDown.
    usleep(ms * 1000);
}

long long nowMillisecond()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    // Milliseconds since the epoch, used for the semaphore deadlines.
    return static_cast<long long>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

// Local midnight of the day of t; the day's broken-down date goes to *day.
time_t localMidnight(time_t t, tm* day)
{
    // The time of day is cleared and tm_isdst is set to -1, so mktime decides for itself whether
    // daylight saving applies at that midnight.
    localtime_r(&t, day);
    day->tm_hour = 0;
    day->tm_min = 0;
    day->tm_sec = 0;
    day->tm_isdst = -1;
    return mktime(day);
}

// A value that threads share without a lock but that the settings table can
// still copy (the configuration text builds LoggerInfo values).
template <typename T>
class Shared {
public:
    Shared(T v = T()) : _v(v) {}
    // std::atomic cannot be copied, so the copy constructor loads the other value and builds a new
    // atomic from it. Each copy is one load and one store, not a single atomic step over both
    // objects.
    Shared(const Shared& other) : _v(other._v.load()) {}
    Shared& operator=(const Shared& other)
    {
        _v.store(other._v.load());
        return *this;
    }
    Shared& operator=(T v)
    {
        _v.store(v);
        return *this;
    }
    operator T() const { return _v.load(); }

private:
    std::atomic<T> _v;
};

// ---------------------------------------------------------------------------
// Bounded writer of the line head and the source position.

const char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes into a fixed buffer and drops whatever does not fit. It never writes a terminator;
// callers track the length with getCurrentLen.
class Log4zStream {
public:
    // A zero or negative length gives a stream that accepts nothing.
    Log4zStream(char* buf, int len) : _begin(buf), _end(buf + (len > 0 ? len : 0)), _cur(buf) {}

    int getCurrentLen() const { return static_cast<int>(_cur - _begin); }

    Log4zStream& writeChar(char ch)
    {
        // writeChar always keeps the last byte free, while writeString may fill it.
        if (_end - _cur >= 2) *_cur++ = ch;
        return *this;
    }

    Log4zStream& writeString(const char* text, size_t len)
    {
        size_t room = static_cast<size_t>(_end - _cur);
        // Text longer than the room left is cut to fit, never refused.
        if (len > room) len = room;
        if (len > 0) {
            memcpy(_cur, text, len);
            _cur += len;
        }
        return *this;
    }

    Log4zStream& writeULongLong(unsigned long long value, int width = 0)
    {
        // A number is written only when more than 64 bytes remain, so it appears whole or not at
        // all, never cut.
        if (_end - _cur <= 64) return *this;
        char digits[32];
        char* p = digits + sizeof(digits);
        // Writes two digits per step from the pair table, starting with the lowest pair. For 1234
        // it writes "34", then "12" through the steps below. A single leading digit writes only
        // its low character.
        while (value >= 100) {
            unsigned int pair = static_cast<unsigned int>(value % 100) * 2;
            value /= 100;
            *--p = DIGIT_PAIRS[pair + 1];
            *--p = DIGIT_PAIRS[pair];
        }
        unsigned int pair = static_cast<unsigned int>(value) * 2;
        *--p = DIGIT_PAIRS[pair + 1];
        if (value >= 10) *--p = DIGIT_PAIRS[pair];
        // Zero padding is capped at 24 digits, so it stays inside digits[32]. Example: month 3
        // with width 2 gives "03".
        if (width > 24) width = 24;
        while (digits + sizeof(digits) - p < width) *--p = '0';
        return writeString(p, static_cast<size_t>(digits + sizeof(digits) - p));
    }

    Log4zStream& writeLongLong(long long value, int width = 0)
    {
        if (value < 0) {
            writeChar('-');
            // Negating in unsigned arithmetic gives the magnitude even for LLONG_MIN, which has no
            // positive long long.
            return writeULongLong(0ULL - static_cast<unsigned long long>(value), width);
        }
        return writeULongLong(static_cast<unsigned long long>(value), width);
    }

    Log4zStream& operator<<(const char* text) { return writeString(text, strlen(text)); }
    Log4zStream& operator<<(const std::string& text) { return writeString(text.data(), text.size()); }
    Log4zStream& operator<<(int value) { return writeLongLong(value); }
    Log4zStream& operator<<(bool value) { return value ? writeString("true", 4) : writeString("false", 5); }

private:
    char* _begin;
    char* _end;
    char* _cur;
};

// ---------------------------------------------------------------------------
// Locks, semaphore and thread.

class LockHelper {
public:
    // Default attributes make a non-recursive mutex. Code that holds _logLock must not call a
    // method that takes it again; this is why openLogger and closeLogger expect the caller to hold
    // it.
    LockHelper() { pthread_mutex_init(&_crit, nullptr); }
    virtual ~LockHelper() { pthread_mutex_destroy(&_crit); }
    LockHelper(const LockHelper&) = delete;
    LockHelper& operator=(const LockHelper&) = delete;
    void lock() { pthread_mutex_lock(&_crit); }
    void unLock() { pthread_mutex_unlock(&_crit); }

private:
    pthread_mutex_t _crit;
};

class AutoLock {
public:
    // Locks for the scope of the object and unlocks on every exit path, including early returns.
    explicit AutoLock(LockHelper& lk) : _lock(lk) { _lock.lock(); }
    ~AutoLock() { _lock.unLock(); }
    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;

private:
    LockHelper& _lock;
};

class SemHelper {
public:
    SemHelper() : _semid(), _isCreate(false) {}
    virtual ~SemHelper()
    {
        if (_isCreate) {
            _isCreate = false;
            sem_destroy(&_semid);
        }
    }
    SemHelper(const SemHelper&) = delete;
    SemHelper& operator=(const SemHelper&) = delete;

    // create may be called again: a semaphore made earlier is destroyed before the new one is
    // initialised.
    bool create(int initcount)
    {
        if (_isCreate) {
            _isCreate = false;
            sem_destroy(&_semid);
        }
        if (initcount < 0) initcount = 0;
        // pshared 0 shares the semaphore between the threads of this process only.
        if (sem_init(&_semid, 0, static_cast<unsigned int>(initcount)) != 0) return false;
        _isCreate = true;
        return true;
    }

    bool wait(int timeout)
    {
        // A timeout of 0 or less waits without limit and retries when a signal interrupts the
        // wait.
        if (timeout <= 0) {
            while (sem_wait(&_semid) != 0) {
                if (errno != EINTR) return false;
            }
            return true;
        }
        // A positive timeout is handled by polling every 50 ms, so the wait can run about one poll
        // past the deadline.
        long long deadline = nowMillisecond() + timeout;
        for (;;) {
            sleepMillisecond(50);
            if (sem_trywait(&_semid) == 0) return true;
            int err = errno;
            // The deadline is checked after each attempt, so a post that arrives during the last
            // poll still counts.
            if (nowMillisecond() > deadline) return false;
            if (err != EAGAIN && err != EINTR) return false;
        }
    }

    bool post() { return sem_post(&_semid) == 0; }

private:
    sem_t _semid;
    bool _isCreate;
};

class ThreadHelper {
public:
    ThreadHelper() : _phtreadID() {}
    virtual ~ThreadHelper() {}
    virtual void run() = 0;
    bool start();
    // Joins the thread. It is meaningful only after start succeeded.
    bool wait() { return pthread_join(_phtreadID, nullptr) == 0; }

private:
    pthread_t _phtreadID;
};

void* threadProc(void* pParam)
{
    // Trampoline for pthread_create: the thread runs the object's run and ends when run returns.
    static_cast<ThreadHelper*>(pParam)->run();
    return nullptr;
}

bool ThreadHelper::start()
{
    return pthread_create(&_phtreadID, nullptr, threadProc, this) == 0;
}

// ---------------------------------------------------------------------------
// Files.

// Opens a log folder for use as the base of openat: a real directory (a
// symbolic link is refused, trailing slashes would follow one), owned by this
// user or by root and writable by neither group nor others, so that no other
// local user can plant a link or a file in it.
int openSafeFolder(const char* folder)
{
    // Strips trailing slashes but keeps a lone "/".
    std::string dir(folder);
    while (dir.size() > 1 && dir[dir.size() - 1] == '/') dir.erase(dir.size() - 1);
    // An empty folder name means the current directory.
    if (dir.empty()) dir = ".";
    // O_NOFOLLOW refuses a symbolic link as the last component, and O_DIRECTORY refuses anything
    // that is not a directory.
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    // fstat on the open descriptor checks the very directory that was opened, not whatever the
    // path might name later.
    bool safe = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) &&
                (st.st_uid == geteuid() || st.st_uid == 0) &&
                (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (!safe) {
        close(fd);
        return -1;
    }
    return fd;
}

// Opens fileName inside a safe folder; the result must be a regular file
// with one link only, so that a hard link planted in the folder never makes
// the kit write into or empty another file.
int openSafeFile(const char* folder, const char* fileName, int flags)
{
    int dirFd = openSafeFolder(folder);
    if (dirFd < 0) return -1;
    // The mode 0666 is reduced by the umask. O_NONBLOCK keeps the open from hanging on a FIFO,
    // which the regular-file check below then refuses.
    int fd = openat(dirFd, fileName, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    // The folder descriptor is needed only for openat and is closed right after.
    close(dirFd);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
        close(fd);
        return -1;
    }
    return fd;
}

bool isDirectory(const std::string& path)
{
    // Unlike openSafeFolder, this follows symbolic links.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Makes every missing folder of the chain; the first mkdir that fails ends it.
void createRecursionDir(std::string path)
{
    for (char& ch : path) {
        // Backslashes become slashes, so either separator splits the chain.
        if (ch == '\\') ch = '/';
    }
    if (path.empty() || path[path.size() - 1] != '/') path += '/';
    // Tries each prefix that ends before a slash: "a/b/" tries "a", then "a/b". An absolute path
    // skips its empty first prefix.
    for (size_t pos = path.find('/'); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        std::string part = path.substr(0, pos);
        if (part.empty() || isDirectory(part)) continue;
        // New folders get 0777 reduced by the umask.
        if (mkdir(part.c_str(), 0777) != 0) return;
    }
}

class Log4zFileHandler {
public:
    Log4zFileHandler() : _file(nullptr) {}

    bool isOpen() const { return _file != nullptr; }

    // Opens a file for reading (the configuration file); true on success.
    bool open(const char* path, const char* mode)
    {
        // Any file already open in this handler is closed first.
        close();
        _file = fopen(path, mode);
        return _file != nullptr;
    }

    // Opens a log file for appending, safely (see openSafeFolder); returns
    // its size in bytes, or -1 when it cannot or must not be opened.
    long openAppend(const std::string& folder, const char* fileName)
    {
        close();
        int fd = openSafeFile(folder.c_str(), fileName, O_WRONLY | O_APPEND | O_CREAT);
        if (fd < 0) return -1;
        // fdopen takes over the descriptor on success. On failure the descriptor is closed by
        // hand.
        _file = fdopen(fd, "ab");
        if (!_file) {
            ::close(fd);
            return -1;
        }
        // The size is measured by seeking to the end.
        if (fseek(_file, 0, SEEK_END) != 0) {
            close();
            return -1;
        }
        long size = ftell(_file);
        // Seeking back does not change where writes land, because the descriptor is in append
        // mode.
        fseek(_file, 0, SEEK_SET);
        return size;
    }

    // Writes the bytes; a short write closes the file.
    void write(const char* data, size_t len)
    {
        if (!_file) return;
        // After a short write the handler is closed, so later writes do nothing until the file is
        // opened again.
        if (fwrite(data, 1, len, _file) != len) close();
    }

    void flush()
    {
        if (_file) fflush(_file);
    }

    // Puts the file's bytes on the disk and out of the page cache, then
    // closes it: the line must leave the stdio buffer before the first sync.
    void close()
    {
        if (!_file) return;
        fflush(_file);
        int fd = fileno(_file);
        fsync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        fsync(fd);
        fclose(_file);
        _file = nullptr;
    }

    std::string readContent()
    {
        std::string content;
        if (!_file) return content;
        char buf[8192];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), _file)) > 0) content.append(buf, n);
        return content;
    }

    static bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0; }

private:
    FILE* _file;
};

// ---------------------------------------------------------------------------
// Settings of one logger. Settings that lines read without the lock are
// shared values; the texts, the file and its state are guarded by _logLock.

struct LoggerInfo {
    std::string _key;
    std::string _name;
    std::string _path;
    // The lowest level that is written; lower levels are dropped.
    Shared<int> _level;
    Shared<bool> _display;
    Shared<bool> _outfile;
    Shared<bool> _monthdir;
    // Size limit in megabytes. openLogger reopens the file once more than this has been written.
    Shared<unsigned int> _limitsize;
    Shared<bool> _enable;
    Shared<bool> _fileLine;
    // Seconds that listed files must be older than before they can be removed. 0 turns removal
    // off.
    Shared<time_t> _logReserveTime;
    // Local midnight of the day the current file belongs to.
    time_t _curFileCreateDay;
    // Bytes in the current file, including those present when it was opened.
    unsigned int _curWriteLen;
    Log4zFileHandler _handle;
    // Each file path with the time it was opened, oldest first, used by the reserve rule in
    // openLogger.
    std::list<std::pair<time_t, std::string>> _historyLogs;

    // A default LoggerInfo is disabled. A section of the configuration text, or createLogger,
    // enables the logger explicitly.
    LoggerInfo()
        : _path(LOG4Z_DEFAULT_PATH), _level(LOG4Z_DEFAULT_LEVEL), _display(LOG4Z_DEFAULT_DISPLAY != 0),
          _outfile(LOG4Z_DEFAULT_OUTFILE != 0), _monthdir(LOG4Z_DEFAULT_MONTHDIR != 0),
          _limitsize(LOG4Z_DEFAULT_LIMITSIZE), _enable(false), _fileLine(LOG4Z_DEFAULT_SHOWSUFFIX != 0),
          _logReserveTime(0), _curFileCreateDay(0), _curWriteLen(0)
    {
    }
};

// Strips the characters of extIgnore and CR, LF, TAB and blank from both
// ends, after a leading UTF-8 byte order mark.
void trimLogConfig(std::string& str, std::string extIgnore = std::string())
{
    if (str.empty()) return;
    // The standard blanks are trimmed in addition to extIgnore. extIgnore is taken by value, so
    // appending to it does not touch the caller's string.
    extIgnore += "\r\n\t ";
    size_t begin = 0;
    // The byte order mark is three bytes and is skipped only at the very start.
    if (str.size() >= 3 && static_cast<unsigned char>(str[0]) == 0xEF &&
        static_cast<unsigned char>(str[1]) == 0xBB && static_cast<unsigned char>(str[2]) == 0xBF) {
        begin = 3;
    }
    size_t first = str.find_first_not_of(extIgnore, begin);
    if (first == std::string::npos) {
        str.clear();
        return;
    }
    size_t last = str.find_last_not_of(extIgnore);
    str = str.substr(first, last - first + 1);
}

std::string toLower(std::string text)
{
    for (char& ch : text) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    return text;
}

// An optional sign and the leading digits; none gives 0.
long long readDecimal(const std::string& text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    unsigned long long value = 0;
    // Reading stops at the first non-digit: "12MB" gives 12.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    return static_cast<long long>(negative ? 0ULL - value : value);
}

bool configFlag(const std::string& value)
{
    // Values arrive lower-cased. Anything except "false" or "0", including an empty value, counts
    // as true.
    return !(value == "false" || value == "0");
}

// One line of a configuration text: a section line, a key = value line of
// the current section, or something that is skipped without a word.
void parseConfigLine(const std::string& line, std::string& curSection,
                     std::map<std::string, LoggerInfo>& outInfo)
{
    std::string key = line;
    std::string value;
    // Only the first '=' splits the line; any later '=' stays in the value.
    size_t pos = line.find('=');
    if (pos != std::string::npos) {
        key = line.substr(0, pos);
        value = line.substr(pos + 1);
    }
    // A line that starts with '=' has an empty key and is skipped.
    if (key.empty()) return;
    trimLogConfig(key);
    trimLogConfig(value);
    if (key.empty() || key[0] == '#') return;

    if (key[0] == '[') {
        // "[main]" matches the main logger in any case. Other section names keep their case as the
        // logger key.
        trimLogConfig(key, "[]");
        curSection = toLower(key) == "main" ? std::string(LOG4Z_MAIN_LOGGER_KEY) : key;
        // A section that appears again keeps the settings gathered for it so far.
        if (outInfo.find(curSection) == outInfo.end()) {
            LoggerInfo info;
            info._enable = true;
            info._key = curSection;
            info._name = curSection;
            outInfo.insert(std::make_pair(curSection, info));
        }
        return;
    }

    std::map<std::string, LoggerInfo>::iterator it = outInfo.find(curSection);
    // Keys that come before any section line have no logger and are skipped.
    if (it == outInfo.end()) return;
    LoggerInfo& info = it->second;
    key = toLower(key);
    // Path and name keep their case; every other value is lower-cased below.
    if (key == "path") {
        info._path = value;
        return;
    }
    if (key == "name") {
        info._name = value;
        return;
    }
    value = toLower(value);
    if (key == "level") {
        // An unknown level word leaves the level unchanged.
        if (value == "trace" || value == "all") info._level = LOG_LEVEL_TRACE;
        else if (value == "debug") info._level = LOG_LEVEL_DEBUG;
        else if (value == "info") info._level = LOG_LEVEL_INFO;
        else if (value == "warn" || value == "warning") info._level = LOG_LEVEL_WARN;
        else if (value == "error") info._level = LOG_LEVEL_ERROR;
        else if (value == "alarm") info._level = LOG_LEVEL_ALARM;
        else if (value == "fatal") info._level = LOG_LEVEL_FATAL;
    } else if (key == "display") {
        info._display = configFlag(value);
    } else if (key == "outfile") {
        info._outfile = configFlag(value);
    } else if (key == "monthdir") {
        info._monthdir = configFlag(value);
    } else if (key == "fileline") {
        info._fileLine = configFlag(value);
    } else if (key == "enable") {
        info._enable = configFlag(value);
    } else if (key == "limitsize") {
        info._limitsize = static_cast<unsigned int>(readDecimal(value));
    } else if (key == "reserve") {
        // Reserve seconds are cut to int before they are stored.
        info._logReserveTime = static_cast<int>(readDecimal(value));
    }
}

// ---------------------------------------------------------------------------
// The manager.

class LogerManager : public ThreadHelper, public ILog4zManager {
public:
    LogerManager();
    ~LogerManager() override;

    bool config(const char* configPath) override;
    bool configFromString(const char* configContent) override;
    LoggerId createLogger(const char* key) override;
    bool start() override;
    bool stop() override;
    LoggerId findLogger(const char* key) override;
    bool prePushLog(LoggerId id, int level) override;
    bool pushLog(LogData* pLog, const char* file, int line) override;
    bool enableLogger(LoggerId id, bool enable) override;
    bool setLoggerName(LoggerId id, const char* name) override;
    bool setLoggerPath(LoggerId id, const char* path) override;
    bool setLoggerLevel(LoggerId id, int level) override;
    bool setLoggerFileLine(LoggerId id, bool enable) override;
    bool setLoggerDisplay(LoggerId id, bool enable) override;
    bool setLoggerOutFile(LoggerId id, bool enable) override;
    bool setLoggerLimitsize(LoggerId id, unsigned int limitsize) override;
    bool setLoggerMonthdir(LoggerId id, bool enable) override;
    bool setLoggerReserveTime(LoggerId id, time_t sec) override;
    bool setAutoUpdate(int interval) override;
    bool updateConfig() override;
    bool isLoggerEnable(LoggerId id) override;
    unsigned long long getStatusTotalWriteCount() override { return _ullStatusTotalWriteFileCount; }
    unsigned long long getStatusTotalWriteBytes() override { return _ullStatusTotalWriteFileBytes; }
    unsigned long long getStatusTotalPushQueue() override { return _ullStatusTotalPushLog; }
    unsigned long long getStatusTotalPopQueue() override { return _ullStatusTotalPopLog; }
    unsigned int getStatusActiveLoggers() override;
    LogData* makeLogData(LoggerId id, int level) override;
    void freeLogData(LogData* log) override;

    bool openLogger(LogData* pLog);
    bool closeLogger(LoggerId id);

protected:
    void run() override;

private:
    // Ids above _lastId are not yet published by createLogger and count as unknown.
    bool inRange(LoggerId id) const { return id >= 0 && id <= _lastId; }
    // The console display shows nothing: no line may reach a console.
    void showColorText(const char*, int) {}
    bool configFromStringImpl(const std::string& content, bool isUpdate);
    bool hotChange(LoggerId id, LogDataType ldt, int num, const std::string& text);
    bool onHotChange(LoggerId id, LogDataType ldt, int num, const std::string& text);
    bool popLog(LogData*& log);
    void handleQueued(LogData* pLog, int* needFlush);
    void slowDown();

    // Set by the thread itself in run and cleared by stop. Log calls are refused while it is
    // false.
    std::atomic<bool> _runing;
    SemHelper _semaphore;
    std::atomic<int> _hotUpdateInterval;
    std::atomic<unsigned int> _checksum;
    std::string _configFile;
    std::map<std::string, LoggerId> _ids;
    std::atomic<LoggerId> _lastId;
    // Settings indexed by LoggerId. Only ids from 0 to _lastId are in use.
    LoggerInfo _loggers[LOG4Z_LOGGER_MAX];
    char _chunk1[256];
    LockHelper _logLock;
    std::deque<LogData*> _logs;
    std::atomic<size_t> _logsCount;  // size of _logs, for reads without the lock
    std::atomic<unsigned long long> _ullStatusTotalPushLog;
    char _chunk2[256];
    LockHelper _freeLock;
    std::vector<LogData*> _freeLogDatas;
    char _chunk3[256];
    std::deque<LogData*> _logsCache;
    std::atomic<unsigned long long> _ullStatusTotalPopLog;
    std::atomic<unsigned long long> _ullStatusTotalWriteFileCount;
    std::atomic<unsigned long long> _ullStatusTotalWriteFileBytes;
};

LogerManager::LogerManager()
    : _runing(false), _hotUpdateInterval(0), _checksum(0), _lastId(LOG4Z_MAIN_LOGGER_ID), _chunk1(),
      _logsCount(0), _ullStatusTotalPushLog(0), _chunk2(), _chunk3(), _ullStatusTotalPopLog(0),
      _ullStatusTotalWriteFileCount(0), _ullStatusTotalWriteFileBytes(0)
{
    // The main logger exists from construction and needs no configuration.
    _ids[LOG4Z_MAIN_LOGGER_KEY] = LOG4Z_MAIN_LOGGER_ID;
    LoggerInfo& main = _loggers[LOG4Z_MAIN_LOGGER_ID];
    main._enable = true;
    main._key = LOG4Z_MAIN_LOGGER_KEY;
    main._name = LOG4Z_MAIN_LOGGER_KEY;
    // The pool never grows past its limit, so returning a record never allocates.
    _freeLogDatas.reserve(LOG_DATA_POOL_MAX);
}

LogerManager::~LogerManager()
{
    // stop joins the thread before the files are closed below.
    if (_runing) stop();
    for (int i = LOG4Z_LOGGER_MAX - 1; i >= 0; --i) {
        _loggers[i]._historyLogs.clear();
        _loggers[i]._handle.close();
    }
    // Records still queued at exit are not written.
    for (LogData* p : _logs) free(p);
    for (LogData* p : _logsCache) free(p);
    for (LogData* p : _freeLogDatas) free(p);
}

// ---- Log call ---------------------------------------------------------------

bool LogerManager::prePushLog(LoggerId id, int level)
{
    // Checked before any formatting, so a dropped line costs no record.
    if (!inRange(id) || !_runing || !_loggers[id]._enable) return false;
    if (level < _loggers[id]._level) return false;
    slowDown();
    return true;
}

LogData* LogerManager::makeLogData(LoggerId id, int level)
{
    LogData* pLog = nullptr;
    {
        // Reuses a pooled record when there is one. Only the pool is guarded by _freeLock.
        AutoLock l(_freeLock);
        if (!_freeLogDatas.empty()) {
            pLog = _freeLogDatas.back();
            _freeLogDatas.pop_back();
        }
    }
    if (!pLog) {
        // Without memory for a record the line is dropped.
        pLog = static_cast<LogData*>(calloc(1, LOG_DATA_SIZE));
        if (!pLog) return nullptr;
    }
    pLog->_id = id;
    pLog->_level = level;
    pLog->_type = LDT_GENERAL;
    pLog->_typeval = 0;
    pLog->_contentLen = 0;
    timeval tv;
    gettimeofday(&tv, nullptr);
    pLog->_time = tv.tv_sec;
    // The millisecond part of the time, written after the seconds.
    pLog->_precise = static_cast<unsigned int>(tv.tv_usec / 1000);
    pLog->_threadID = getThreadID();

    // The local date is converted once a day per thread; the time of day is
    // counted from the cached midnight. The kit converts times only under
    // _logLock: the C library guards its zone data with a lock of its own,
    // which a race detector cannot see.
    if (pLog->_time < g_curDayTime || pLog->_time - g_curDayTime > 86399) {
        AutoLock l(_logLock);
        g_curDayTime = localMidnight(pLog->_time, &g_tt);
    }
    long long sec = static_cast<long long>(pLog->_time - g_curDayTime);
    int word = levelIndex(level);
    Log4zStream ls(pLog->_content, LOG4Z_LOG_BUF_SIZE);
    // The date fields come from this thread's cached broken-down day.
    ls.writeULongLong(static_cast<unsigned long long>(g_tt.tm_year + 1900), 4);
    ls.writeChar('-');
    ls.writeULongLong(static_cast<unsigned long long>(g_tt.tm_mon + 1), 2);
    ls.writeChar('-');
    ls.writeULongLong(static_cast<unsigned long long>(g_tt.tm_mday), 2);
    ls.writeChar(' ');
    ls.writeULongLong(static_cast<unsigned long long>(sec / 3600), 2);
    ls.writeChar(':');
    ls.writeULongLong(static_cast<unsigned long long>((sec % 3600) / 60), 2);
    ls.writeChar(':');
    ls.writeULongLong(static_cast<unsigned long long>(sec % 60), 2);
    ls.writeChar('.');
    ls.writeULongLong(pLog->_precise, 3);
    ls.writeChar(' ');
    ls.writeChar('[');
    // The thread id is padded to at least 4 digits.
    ls.writeULongLong(pLog->_threadID, 4);
    ls.writeChar(']');
    ls.writeChar(' ');
    ls.writeString(LOG_STRING[word], static_cast<size_t>(LOG_STRING_LEN[word]));
    ls.writeChar(' ');
    // The head's length. The caller appends the message text after it.
    pLog->_contentLen = ls.getCurrentLen();
    return pLog;
}

void LogerManager::freeLogData(LogData* log)
{
    if (!log) return;
    {
        AutoLock l(_freeLock);
        // The pool keeps at most LOG_DATA_POOL_MAX records; any beyond that are freed.
        if (_freeLogDatas.size() < LOG_DATA_POOL_MAX) {
            _freeLogDatas.push_back(log);
            return;
        }
    }
    free(log);
}

bool LogerManager::pushLog(LogData* pLog, const char* file, int line)
{
    if (!pLog) return false;
    LoggerId id = pLog->_id;
    // Checked again, because settings may change between prePushLog and this call. A refused
    // record is returned to the pool.
    if (!inRange(id) || !_runing || !_loggers[id]._enable || pLog->_level < _loggers[id]._level) {
        freeLogData(pLog);
        return false;
    }
    LoggerInfo& logger = _loggers[id];
    // A length outside the buffer, set by the caller's writing, is clamped before anything is
    // appended.
    if (pLog->_contentLen < 0) pLog->_contentLen = 0;
    if (pLog->_contentLen > LOG4Z_LOG_BUF_SIZE) pLog->_contentLen = LOG4Z_LOG_BUF_SIZE;

    // Source position: the base name of the file and the line number.
    if (logger._fileLine && file) {
        // base ends up just after the last '/' or '\\', so only the file's base name is written.
        const char* base = file;
        for (const char* p = file; *p; ++p) {
            if (*p == '/' || *p == '\\') base = p + 1;
        }
        Log4zStream ss(pLog->_content + pLog->_contentLen, LOG4Z_LOG_BUF_SIZE - pLog->_contentLen);
        ss.writeChar(' ');
        ss.writeString(base, strlen(base));
        ss.writeChar(':');
        ss.writeULongLong(static_cast<unsigned int>(line));
        pLog->_contentLen += ss.getCurrentLen();
    }

    // A line is at most 8191 bytes, CR LF included.
    if (pLog->_contentLen > LOG4Z_LOG_BUF_SIZE - 3) pLog->_contentLen = LOG4Z_LOG_BUF_SIZE - 3;
    char* end = pLog->_content + pLog->_contentLen;
    end[0] = '\r';
    end[1] = '\n';
    end[2] = '\0';
    pLog->_contentLen += 2;

    // The line is written in the calling thread under _logLock, not queued. For every line the
    // file is opened, the line is appended, and the file is closed again.
    if (logger._outfile) {
        AutoLock l(_logLock);
        if (openLogger(pLog)) {
            if (pLog->_contentLen > 0 && logger._handle.isOpen()) {
                logger._handle.write(pLog->_content, static_cast<size_t>(pLog->_contentLen));
            }
            // The length counts toward the size limit even when the write closed the handler.
            logger._curWriteLen += static_cast<unsigned int>(pLog->_contentLen);
            // Closing after each line flushes and syncs the file, so every line reaches the disk
            // before the call returns.
            closeLogger(id);
            _ullStatusTotalWriteFileCount++;
            _ullStatusTotalWriteFileBytes += static_cast<unsigned long long>(pLog->_contentLen);
        }
    }
    freeLogData(pLog);
    return true;
}

// ---- File output (with _logLock held) ----------------------------------------

bool LogerManager::openLogger(LogData* pLog)
{
    LoggerId id = pLog->_id;
    if (!inRange(id)) return false;
    LoggerInfo& logger = _loggers[id];
    if (!logger._enable || !logger._outfile || pLog->_level < logger._level) return false;

    // Same day means the record's time is within 86400 seconds after the file's midnight.
    bool sameday = pLog->_time >= logger._curFileCreateDay && pLog->_time - logger._curFileCreateDay <= 86399;
    // The limit is converted from megabytes to bytes: 100 means more than 104857600 bytes.
    bool needChangeFile = logger._curWriteLen > static_cast<unsigned int>(logger._limitsize * 1024U * 1024U);
    if (!sameday || needChangeFile) {
        // On a new day or past the limit, the file is closed and opened again below with its size
        // counted afresh.
        logger._handle.close();
    } else if (logger._handle.isOpen()) {
        return true;
    }

    tm day;
    logger._curWriteLen = 0;
    logger._curFileCreateDay = localMidnight(pLog->_time, &day);

    std::string folder = logger._path;
    if (logger._monthdir) {
        tm t;
        localtime_r(&pLog->_time, &t);
        char month[32];
        // With monthdir set, files go into a subfolder named from the record's year and month.
        snprintf(month, sizeof(month), "%04d_%02d/", t.tm_year + 1900, t.tm_mon + 1);
        folder += month;
    }
    // Missing folders are created. If that fails, the open below fails too.
    if (!isDirectory(folder)) createRecursionDir(folder);

    // A name that does not fit the file name area opens no file: never a cut name.
    char name[LOG_FILE_NAME_SIZE];
    int nameLen = snprintf(name, sizeof(name), "%s.log", logger._name.c_str());
    long size = -1;
    if (nameLen >= 0 && nameLen < LOG_FILE_NAME_SIZE) size = logger._handle.openAppend(folder, name);
    if (size < 0) {
        // A failed open turns file output off for this logger. Later lines stop trying until
        // outfile is set again.
        logger._outfile = false;
        return false;
    }
    // The size starts from the existing bytes, so the limit includes what earlier runs wrote.
    logger._curWriteLen = static_cast<unsigned int>(size);

    if (logger._logReserveTime > 0) {
        std::string path = folder + name;
        time_t now = time(nullptr);
        time_t reserve = logger._logReserveTime;
        // Files are removed only while more than LOG4Z_FORCE_RESERVE_FILE_COUNT are listed and the
        // oldest is older than the reserve time, so that many of the newest always stay.
        if (logger._historyLogs.size() > static_cast<size_t>(LOG4Z_FORCE_RESERVE_FILE_COUNT)) {
            while (logger._historyLogs.size() > static_cast<size_t>(LOG4Z_FORCE_RESERVE_FILE_COUNT) &&
                   now - logger._historyLogs.front().first > reserve) {
                Log4zFileHandler::removeFile(logger._historyLogs.front().second);
                logger._historyLogs.pop_front();
            }
        }
        // A path is not listed twice in a row: reopening the same file does not add it again.
        if (logger._historyLogs.empty() || logger._historyLogs.back().second != path) {
            logger._historyLogs.push_back(std::make_pair(now, path));
        }
    }
    return true;
}

bool LogerManager::closeLogger(LoggerId id)
{
    if (!inRange(id) || !_loggers[id]._handle.isOpen()) return false;
    _loggers[id]._handle.close();
    return true;
}

// ---- Settings -------------------------------------------------------------------

LoggerId LogerManager::createLogger(const char* key)
{
    if (!key) return LOG4Z_INVALID_LOGGER_ID;
    std::string copyKey = key;
    // The key is trimmed, so keys that differ only in surrounding blanks name the same logger.
    trimLogConfig(copyKey);
    AutoLock l(_logLock);
    std::map<std::string, LoggerId>::iterator it = _ids.find(copyKey);
    if (it != _ids.end()) return it->second;
    // Ids run from 0 to LOG4Z_LOGGER_MAX - 1. When they are used up, no logger is created.
    if (_lastId + 1 >= LOG4Z_LOGGER_MAX) return LOG4Z_INVALID_LOGGER_ID;
    LoggerId newId = _lastId + 1;
    _ids[copyKey] = newId;
    LoggerInfo& logger = _loggers[newId];
    logger._enable = true;
    logger._key = copyKey;
    logger._name = copyKey;
    // Published last, so that a line never sees a half-made logger.
    _lastId = newId;
    return newId;
}

LoggerId LogerManager::findLogger(const char* key)
{
    if (!key) return LOG4Z_INVALID_LOGGER_ID;
    AutoLock l(_logLock);
    std::map<std::string, LoggerId>::iterator it = _ids.find(key);
    return it == _ids.end() ? LOG4Z_INVALID_LOGGER_ID : it->second;
}

bool LogerManager::hotChange(LoggerId id, LogDataType ldt, int num, const std::string& text)
{
    // The text must fit in a record's buffer.
    if (!inRange(id) || text.size() >= static_cast<size_t>(LOG4Z_LOG_BUF_SIZE)) return false;
    return onHotChange(id, ldt, num, text);
}

bool LogerManager::onHotChange(LoggerId id, LogDataType ldt, int num, const std::string& text)
{
    if (!inRange(id)) return false;
    LoggerInfo& logger = _loggers[id];
    switch (ldt) {
    case LDT_ENABLE_LOGGER: logger._enable = num != 0; break;
    case LDT_SET_LOGGER_NAME: {
        // Name and path are changed under _logLock, because openLogger reads them under that lock.
        AutoLock l(_logLock);
        logger._name = text;
        break;
    }
    case LDT_SET_LOGGER_PATH: {
        AutoLock l(_logLock);
        logger._path = text;
        break;
    }
    case LDT_SET_LOGGER_LEVEL: logger._level = num; break;
    case LDT_SET_LOGGER_FILELINE: logger._fileLine = num != 0; break;
    case LDT_SET_LOGGER_DISPLAY: logger._display = num != 0; break;
    case LDT_SET_LOGGER_OUTFILE: logger._outfile = num != 0; break;
    case LDT_SET_LOGGER_LIMITSIZE: logger._limitsize = static_cast<unsigned int>(num); break;
    case LDT_SET_LOGGER_MONTHDIR: logger._monthdir = num != 0; break;
    // A negative reserve time is stored as 0, which turns removal off.
    case LDT_SET_LOGGER_RESERVETIME: logger._logReserveTime = num < 0 ? 0 : num; break;
    default: break;
    }
    return true;
}

bool LogerManager::enableLogger(LoggerId id, bool enable)
{
    if (!inRange(id)) return false;
    // Enabling is set directly. Disabling goes through hotChange, which also applies it at once,
    // because hotChange calls onHotChange directly.
    if (enable) {
        _loggers[id]._enable = true;
        return true;
    }
    return hotChange(id, LDT_ENABLE_LOGGER, 0, std::string());
}

bool LogerManager::setLoggerName(LoggerId id, const char* name)
{
    if (!inRange(id) || !name || !*name) return false;
    return hotChange(id, LDT_SET_LOGGER_NAME, 0, name);
}

bool LogerManager::setLoggerPath(LoggerId id, const char* path)
{
    if (!inRange(id) || !path || !*path) return false;
    std::string copyPath = path;
    char last = copyPath[copyPath.size() - 1];
    // A trailing separator is added, so the path joins directly with the file name in openLogger.
    if (last != '/' && last != '\\') copyPath += '/';
    return hotChange(id, LDT_SET_LOGGER_PATH, 0, copyPath);
}

bool LogerManager::setLoggerLevel(LoggerId id, int level)
{
    if (!inRange(id)) return false;
    // Lowering the level is set directly. Raising it goes through hotChange, which also applies at
    // once.
    if (level <= _loggers[id]._level) {
        _loggers[id]._level = level;
        return true;
    }
    return hotChange(id, LDT_SET_LOGGER_LEVEL, level, std::string());
}

bool LogerManager::setLoggerFileLine(LoggerId id, bool enable)
{
    if (!inRange(id)) return false;
    return hotChange(id, LDT_SET_LOGGER_FILELINE, enable, std::string());
}

bool LogerManager::setLoggerDisplay(LoggerId id, bool enable)
{
    if (!inRange(id)) return false;
    return hotChange(id, LDT_SET_LOGGER_DISPLAY, enable, std::string());
}

bool LogerManager::setLoggerOutFile(LoggerId id, bool enable)
{
    if (!inRange(id)) return false;
    return hotChange(id, LDT_SET_LOGGER_OUTFILE, enable, std::string());
}

bool LogerManager::setLoggerLimitsize(LoggerId id, unsigned int limitsize)
{
    if (!inRange(id)) return false;
    // 0 means no limit and is stored as the largest unsigned value. It passes through int, and
    // onHotChange casts it back.
    if (limitsize == 0) limitsize = 0xFFFFFFFFU;
    return hotChange(id, LDT_SET_LOGGER_LIMITSIZE, static_cast<int>(limitsize), std::string());
}

bool LogerManager::setLoggerMonthdir(LoggerId id, bool enable)
{
    if (!inRange(id)) return false;
    return hotChange(id, LDT_SET_LOGGER_MONTHDIR, enable, std::string());
}

bool LogerManager::setLoggerReserveTime(LoggerId id, time_t sec)
{
    if (!inRange(id)) return false;
    // The seconds are cut to int for the record's number field.
    return hotChange(id, LDT_SET_LOGGER_RESERVETIME, static_cast<int>(sec), std::string());
}

bool LogerManager::isLoggerEnable(LoggerId id)
{
    if (!inRange(id)) return false;
    return _loggers[id]._enable;
}

unsigned int LogerManager::getStatusActiveLoggers()
{
    unsigned int count = 0;
    // Counts enabled loggers among the ids published so far.
    for (LoggerId i = 0; i <= _lastId; ++i) {
        if (_loggers[i]._enable) ++count;
    }
    return count;
}

// ---- Configuration text ---------------------------------------------------------

bool LogerManager::configFromStringImpl(const std::string& content, bool isUpdate)
{
    // An unchanged text (same byte sum) is not applied again.
    unsigned int sum = 0;
    // Any text with the same byte sum as the last one applied counts as unchanged. The exchange
    // stores the new sum either way.
    for (unsigned char ch : content) sum += ch;
    if (_checksum.exchange(sum) == sum) return true;

    std::map<std::string, LoggerInfo> loggerMap;
    std::string curSection;
    size_t begin = 0;
    for (size_t i = 0; i <= content.size(); ++i) {
        // i == content.size() handles a last line that has no line end. CR LF pairs produce an
        // empty line, which parseConfigLine skips.
        if (i == content.size() || content[i] == '\r' || content[i] == '\n') {
            parseConfigLine(content.substr(begin, i - begin), curSection, loggerMap);
            begin = i + 1;
        }
    }

    for (std::map<std::string, LoggerInfo>::iterator it = loggerMap.begin(); it != loggerMap.end(); ++it) {
        const LoggerInfo& info = it->second;
        LoggerId id = findLogger(info._key.c_str());
        if (id == LOG4Z_INVALID_LOGGER_ID) {
            // An update only changes loggers that already exist. A first configuration also
            // creates them.
            if (isUpdate) continue;
            id = createLogger(info._key.c_str());
            if (id == LOG4Z_INVALID_LOGGER_ID) continue;
        }
        // Each setting is applied through the public setters, so the same checks hold as for
        // direct calls.
        enableLogger(id, info._enable);
        setLoggerName(id, info._name.c_str());
        setLoggerPath(id, info._path.c_str());
        setLoggerLevel(id, info._level);
        setLoggerFileLine(id, info._fileLine);
        setLoggerDisplay(id, info._display);
        setLoggerOutFile(id, info._outfile);
        setLoggerLimitsize(id, info._limitsize);
        setLoggerMonthdir(id, info._monthdir);
        setLoggerReserveTime(id, info._logReserveTime);
    }
    return true;
}

bool LogerManager::config(const char* configPath)
{
    if (!configPath) return false;
    {
        AutoLock l(_logLock);
        // Only the first path is kept. A second call to config fails, and updateConfig rereads the
        // first path.
        if (!_configFile.empty()) return false;
        _configFile = configPath;
    }
    Log4zFileHandler f;
    if (!f.open(configPath, "rb")) return false;
    std::string content = f.readContent();
    f.close();
    // Passing c_str ends the text at its first NUL byte.
    return configFromStringImpl(content.c_str(), false);
}

bool LogerManager::configFromString(const char* configContent)
{
    if (!configContent) return false;
    return configFromStringImpl(configContent, false);
}

bool LogerManager::updateConfig()
{
    std::string path;
    {
        AutoLock l(_logLock);
        path = _configFile;
    }
    if (path.empty()) return false;
    Log4zFileHandler f;
    if (!f.open(path.c_str(), "rb")) return false;
    std::string content = f.readContent();
    f.close();
    return configFromStringImpl(content.c_str(), true);
}

bool LogerManager::setAutoUpdate(int interval)
{
    // 0 turns periodic rereading off. Any other value is the number of seconds between rereads in
    // run.
    _hotUpdateInterval = interval;
    return true;
}

// ---- Thread, queue, start and stop ----------------------------------------------

// Start-up line of the manager's thread, on the main logger of the
// process-wide instance, carrying the source position of the statement.
#define LOG4Z_STARTUP_LINE(fill)                                                            \
    do {                                                                                    \
        if (ILog4zManager::getPtr()->prePushLog(LOG4Z_MAIN_LOGGER_ID, LOG_LEVEL_ALARM)) {    \
            LogData* __pLog = ILog4zManager::getPtr()->makeLogData(LOG4Z_MAIN_LOGGER_ID,     \
                                                                   LOG_LEVEL_ALARM);         \
            if (__pLog) {                                                                   \
                Log4zStream __ss(__pLog->_content + __pLog->_contentLen,                    \
                                 LOG4Z_LOG_BUF_SIZE - __pLog->_contentLen);                 \
                __ss << fill;                                                               \
                __pLog->_contentLen += __ss.getCurrentLen();                                \
                ILog4zManager::getPtr()->pushLog(__pLog, __FILE__, __LINE__);               \
            }                                                                               \
        }                                                                                   \
    } while (0)

bool LogerManager::start()
{
    if (_runing) return false;
    // The semaphore is reset to 0 before the thread starts.
    _semaphore.create(0);
    if (!ThreadHelper::start()) return false;
    // start waits up to 3 s for run to post after its start-up lines. It returns false if the
    // thread started but did not post in time.
    return _semaphore.wait(3000);
}

bool LogerManager::stop()
{
    // The exchange lets exactly one caller stop a running manager.
    if (!_runing.exchange(false)) return false;
    // run leaves its loop only once the queue is empty, so the join waits for that.
    ThreadHelper::wait();
    // The pool is emptied only after the thread is gone.
    AutoLock l(_freeLock);
    for (LogData* p : _freeLogDatas) free(p);
    _freeLogDatas.clear();
    return true;
}

void LogerManager::run()
{
    // The thread sets the running flag itself, before its start-up lines, so those lines pass
    // prePushLog. Calls made before this point are dropped.
    _runing = true;
    LOG4Z_STARTUP_LINE("-----------------  log4z thread started!   ----------------------------");
    for (LoggerId i = 0; i <= _lastId; ++i) {
        if (!_loggers[i]._enable) continue;
        // The strings are copied under _logLock, and the lines are built outside it, because
        // pushLog takes the same lock.
        std::string key, name, path;
        {
            AutoLock l(_logLock);
            key = _loggers[i]._key;
            name = _loggers[i]._name;
            path = _loggers[i]._path;
        }
        int level = _loggers[i]._level;
        bool display = _loggers[i]._display;
        LOG4Z_STARTUP_LINE("logger id=" << i << " key=" << key << " name=" << name << " path=" << path
                                        << " level=" << level << " display=" << display);
    }
    // Releases the wait in start.
    _semaphore.post();

    // Count of lines written to each logger since its last flush.
    int needFlush[LOG4Z_LOGGER_MAX] = {0};
    time_t lastCheckUpdate = time(nullptr);
    for (;;) {
        LogData* pLog = nullptr;
        while (popLog(pLog)) handleQueued(pLog, needFlush);

        {
            AutoLock l(_logLock);
            for (LoggerId i = 0; i <= _lastId; ++i) {
                LoggerInfo& logger = _loggers[i];
                if (logger._enable && needFlush[i] > 0) {
                    logger._handle.flush();
                    needFlush[i] = 0;
                }
                // A disabled logger loses its open file.
                if (!logger._enable && logger._handle.isOpen()) logger._handle.close();
            }
        }

        sleepMillisecond(50);

        // The loop ends only after stop cleared the flag and the queue is empty. Every logger is
        // then disabled and its file closed.
        if (!_runing && _logsCount == 0) {
            AutoLock l(_logLock);
            for (LoggerId i = 0; i <= _lastId; ++i) {
                if (_loggers[i]._enable) {
                    _loggers[i]._enable = false;
                    closeLogger(i);
                }
            }
            break;
        }

        int interval = _hotUpdateInterval;
        // Rereads the configuration file once the interval has passed since the last check.
        if (interval != 0 && time(nullptr) - lastCheckUpdate > interval) {
            ILog4zManager::getPtr()->updateConfig();
            lastCheckUpdate = time(nullptr);
        }
    }
}

bool LogerManager::popLog(LogData*& log)
{
    // Swaps the whole shared queue into the thread's own cache under one lock, then hands out
    // records without locking.
    if (_logsCache.empty() && _logsCount != 0) {
        AutoLock l(_logLock);
        if (_logs.empty()) return false;
        _logs.swap(_logsCache);
        _logsCount = 0;
    }
    if (_logsCache.empty()) return false;
    log = _logsCache.front();
    _logsCache.pop_front();
    return true;
}

// A record taken from the queue: a settings change or a line.
void LogerManager::handleQueued(LogData* pLog, int* needFlush)
{
    LoggerId id = pLog->_id;
    if (!inRange(id)) {
        freeLogData(pLog);
        return;
    }
    LoggerInfo& logger = _loggers[id];
    if (pLog->_type != LDT_GENERAL) {
        // A settings record: the change is applied and the file closed, so the next line reopens
        // it under the new name or path.
        onHotChange(id, static_cast<LogDataType>(pLog->_type), pLog->_typeval,
                    std::string(pLog->_content, static_cast<size_t>(pLog->_contentLen)));
        AutoLock l(_logLock);
        logger._handle.close();
        freeLogData(pLog);
        return;
    }
    _ullStatusTotalPopLog++;
    // Level and enable are checked again, because they may have changed while the record waited.
    if (logger._enable && pLog->_level >= logger._level) {
        if (logger._outfile) {
            AutoLock l(_logLock);
            if (openLogger(pLog)) {
                logger._handle.write(pLog->_content, static_cast<size_t>(pLog->_contentLen));
                logger._curWriteLen += static_cast<unsigned int>(pLog->_contentLen);
                needFlush[id]++;
                _ullStatusTotalWriteFileCount++;
                _ullStatusTotalWriteFileBytes += static_cast<unsigned long long>(pLog->_contentLen);
            }
        } else {
            // Without file output, the line is still counted as written.
            _ullStatusTotalWriteFileCount++;
            _ullStatusTotalWriteFileBytes += static_cast<unsigned long long>(pLog->_contentLen);
        }
    }
    freeLogData(pLog);
}

// Slows log calls down while the queue holds more than its limit.
void LogerManager::slowDown()
{
    size_t count = _logsCount;
    if (count <= static_cast<size_t>(LOG4Z_LOG_QUEUE_LIMIT_SIZE)) return;
    // The rate grows with the excess over the limit. At 1.5 times the limit the rate is 50: about
    // half the calls go on, and each of them sleeps 50 ms.
    size_t rate = (count - LOG4Z_LOG_QUEUE_LIMIT_SIZE) * 100 / LOG4Z_LOG_QUEUE_LIMIT_SIZE;
    if (rate > 100) rate = 100;
    if (static_cast<size_t>(rand() % 100) >= rate) return;
    // Above 50 the queue size is read again under the lock before sleeping.
    if (rate > 50) {
        AutoLock l(_logLock);
        count = _logs.size();
    }
    if (count > static_cast<size_t>(LOG4Z_LOG_QUEUE_LIMIT_SIZE)) sleepMillisecond(static_cast<unsigned int>(rate));
}

} // namespace

ILog4zManager* ILog4zManager::getInstance()
{
    // A function-local static: built on the first call, which C++ makes thread-safe, and destroyed
    // at exit, where its destructor stops the thread.
    static LogerManager s_manager;
    return &s_manager;
}

bool emptyLogFile(const char* folder, const char* fileName)
{
    if (!folder || !fileName || !*fileName) return false;
    // Emptied only once the file has passed the checks of openSafeFile.
    int fd = openSafeFile(folder, fileName, O_WRONLY | O_CREAT);
    if (fd < 0) return false;
    bool emptied = ftruncate(fd, 0) == 0;
    close(fd);
    return emptied;
}

} // namespace log4z
