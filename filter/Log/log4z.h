// Logging kit of the filter: a process-wide logger manager with up to 20
// loggers. Every line is written synchronously by the thread that logs it to
// "<path><name>.log" and is on the disk when the log call returns. Nothing is
// ever written to standard output (the printer data) or standard error.
// The filter logs through FILTER_LOG on the main logger only.
#ifndef TARVO_LOG_LOG4Z_H
#define TARVO_LOG_LOG4Z_H

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace log4z {

typedef int LoggerId;

const LoggerId LOG4Z_INVALID_LOGGER_ID = -1;
const LoggerId LOG4Z_MAIN_LOGGER_ID = 0;
const char* const LOG4Z_MAIN_LOGGER_KEY = "Main";
const int LOG4Z_LOGGER_MAX = 20;
const int LOG4Z_LOG_BUF_SIZE = 8192;
const int LOG4Z_LOG_QUEUE_LIMIT_SIZE = 20000;
const int LOG4Z_ALL_SYNCHRONOUS_OUTPUT = 1;
const char* const LOG4Z_DEFAULT_PATH = "./log/";
const int LOG4Z_DEFAULT_LEVEL = 1;
const int LOG4Z_DEFAULT_DISPLAY = 1;
const int LOG4Z_DEFAULT_OUTFILE = 1;
const int LOG4Z_DEFAULT_MONTHDIR = 0;
const int LOG4Z_DEFAULT_LIMITSIZE = 100;
const int LOG4Z_DEFAULT_SHOWSUFFIX = 1;
const int LOG4Z_FORCE_RESERVE_FILE_COUNT = 1;

enum ENUM_LOG_LEVEL {
    LOG_LEVEL_TRACE = 0,
    LOG_LEVEL_DEBUG,
    LOG_LEVEL_INFO,
    LOG_LEVEL_WARN,
    LOG_LEVEL_ERROR,
    LOG_LEVEL_ALARM,
    LOG_LEVEL_FATAL,
};

// Kind of a record: a log line, or a change of one logger setting.
enum LogDataType {
    LDT_GENERAL = 0,
    LDT_ENABLE_LOGGER,
    LDT_SET_LOGGER_NAME,
    LDT_SET_LOGGER_PATH,
    LDT_SET_LOGGER_LEVEL,
    LDT_SET_LOGGER_FILELINE,
    LDT_SET_LOGGER_DISPLAY,
    LDT_SET_LOGGER_OUTFILE,
    LDT_SET_LOGGER_LIMITSIZE,
    LDT_SET_LOGGER_MONTHDIR,
    LDT_SET_LOGGER_RESERVETIME,
};

// One log record: one heap block, the text area of LOG4Z_LOG_BUF_SIZE bytes
// lies behind the fields, starting at _content.
struct LogData {
    LoggerId _id;
    int _type;
    int _typeval;
    int _level;
    time_t _time;
    unsigned int _precise;
    unsigned int _threadID;
    int _contentLen;
    char _content[1];
};

class ILog4zManager {
public:
    virtual ~ILog4zManager() {}

    virtual bool config(const char* configPath) = 0;
    virtual bool configFromString(const char* configContent) = 0;
    virtual LoggerId createLogger(const char* key) = 0;
    virtual bool start() = 0;
    virtual bool stop() = 0;
    virtual LoggerId findLogger(const char* key) = 0;
    virtual bool prePushLog(LoggerId id, int level) = 0;
    virtual bool pushLog(LogData* pLog, const char* file, int line) = 0;
    virtual bool enableLogger(LoggerId id, bool enable) = 0;
    virtual bool setLoggerName(LoggerId id, const char* name) = 0;
    virtual bool setLoggerPath(LoggerId id, const char* path) = 0;
    virtual bool setLoggerLevel(LoggerId id, int level) = 0;
    virtual bool setLoggerFileLine(LoggerId id, bool enable) = 0;
    virtual bool setLoggerDisplay(LoggerId id, bool enable) = 0;
    virtual bool setLoggerOutFile(LoggerId id, bool enable) = 0;
    virtual bool setLoggerLimitsize(LoggerId id, unsigned int limitsize) = 0;
    virtual bool setLoggerMonthdir(LoggerId id, bool enable) = 0;
    virtual bool setLoggerReserveTime(LoggerId id, time_t sec) = 0;
    virtual bool setAutoUpdate(int interval) = 0;
    virtual bool updateConfig() = 0;
    virtual bool isLoggerEnable(LoggerId id) = 0;
    virtual unsigned long long getStatusTotalWriteCount() = 0;
    virtual unsigned long long getStatusTotalWriteBytes() = 0;
    virtual unsigned long long getStatusTotalPushQueue() = 0;
    virtual unsigned long long getStatusTotalPopQueue() = 0;
    virtual unsigned int getStatusActiveLoggers() = 0;
    virtual LogData* makeLogData(LoggerId id, int level) = 0;
    virtual void freeLogData(LogData* log) = 0;

    static ILog4zManager* getInstance();
    static ILog4zManager& getRef() { return *getInstance(); }
    static ILog4zManager* getPtr() { return getInstance(); }
};

// Empties the log file <folder><fileName> (creating it empty when missing)
// when the folder exists and is safe to write in: a real directory, not a
// symbolic link, owned by this user or by root and writable by nobody else.
// The file must be a regular file with no other hard link, never a symbolic
// link. Returns true when the file is now empty; a missing or unsafe folder
// or file changes nothing.
bool emptyLogFile(const char* folder, const char* fileName);

} // namespace log4z

// printf-style log call on the main logger, with the call site's file and line.
// Below the logger's level, before start and after stop the arguments are not
// even formatted.
#define FILTER_LOG(level, fmt, ...) FILTER_LOG_AT(__FILE__, __LINE__, level, fmt, ##__VA_ARGS__)

// The same with a given source position: a helper that logs on behalf of its
// caller writes the caller's file and line.
#define FILTER_LOG_AT(file, line, level, fmt, ...)                                         \
    do {                                                                                   \
        if (log4z::ILog4zManager::getPtr()->prePushLog(log4z::LOG4Z_MAIN_LOGGER_ID, level)) { \
            log4z::LogData* __pLog =                                                       \
                log4z::ILog4zManager::getPtr()->makeLogData(log4z::LOG4Z_MAIN_LOGGER_ID, level); \
            if (__pLog) {                                                                  \
                int __room = log4z::LOG4Z_LOG_BUF_SIZE - __pLog->_contentLen;              \
                int __count = snprintf(__pLog->_content + __pLog->_contentLen, __room,     \
                                       fmt, ##__VA_ARGS__);                                \
                if (__count < 0) __count = 0;                                              \
                if (__count > __room) __count = __room;                                    \
                __pLog->_contentLen += __count;                                            \
                log4z::ILog4zManager::getPtr()->pushLog(__pLog, file, line);               \
            }                                                                              \
        }                                                                                  \
    } while (0)

// A call site to log from, for the helpers that log on behalf of their caller.
struct LogSite {
    const char* file;
    int line;
};

// The level names without the namespace, as every caller writes them.
using log4z::LOG_LEVEL_TRACE;
using log4z::LOG_LEVEL_DEBUG;
using log4z::LOG_LEVEL_INFO;
using log4z::LOG_LEVEL_WARN;
using log4z::LOG_LEVEL_ERROR;
using log4z::LOG_LEVEL_ALARM;
using log4z::LOG_LEVEL_FATAL;

#endif
