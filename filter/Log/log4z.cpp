// Placeholder manager: takes no lines until the full kit replaces it.
#include "Log/log4z.h"

namespace log4z {
namespace {

class NullManager : public ILog4zManager {
public:
    bool config(const char*) override { return false; }
    bool configFromString(const char*) override { return false; }
    LoggerId createLogger(const char*) override { return LOG4Z_INVALID_LOGGER_ID; }
    bool start() override { return true; }
    bool stop() override { return true; }
    LoggerId findLogger(const char*) override { return LOG4Z_INVALID_LOGGER_ID; }
    bool prePushLog(LoggerId, int) override { return false; }
    bool pushLog(LogData*, const char*, int) override { return false; }
    bool enableLogger(LoggerId, bool) override { return false; }
    bool setLoggerName(LoggerId, const char*) override { return true; }
    bool setLoggerPath(LoggerId, const char*) override { return true; }
    bool setLoggerLevel(LoggerId, int) override { return true; }
    bool setLoggerFileLine(LoggerId, bool) override { return true; }
    bool setLoggerDisplay(LoggerId, bool) override { return true; }
    bool setLoggerOutFile(LoggerId, bool) override { return true; }
    bool setLoggerLimitsize(LoggerId, unsigned int) override { return true; }
    bool setLoggerMonthdir(LoggerId, bool) override { return true; }
    bool setLoggerReserveTime(LoggerId, time_t) override { return true; }
    bool setAutoUpdate(int) override { return true; }
    bool updateConfig() override { return false; }
    bool isLoggerEnable(LoggerId) override { return false; }
    unsigned long long getStatusTotalWriteCount() override { return 0; }
    unsigned long long getStatusTotalWriteBytes() override { return 0; }
    unsigned long long getStatusTotalPushQueue() override { return 0; }
    unsigned long long getStatusTotalPopQueue() override { return 0; }
    unsigned int getStatusActiveLoggers() override { return 0; }
    LogData* makeLogData(LoggerId, int) override { return nullptr; }
    void freeLogData(LogData*) override {}
};

} // namespace

ILog4zManager* ILog4zManager::getInstance()
{
    static NullManager s_manager;
    return &s_manager;
}

} // namespace log4z
