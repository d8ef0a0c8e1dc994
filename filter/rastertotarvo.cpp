// Entry point of the CUPS raster filter rastertotarvo.
#include <csignal>
#include <cstring>

#include "Log/log4z.h"

namespace {

volatile sig_atomic_t Canceled = 0;

void CancelJob(int)
{
    Canceled = 1;
}

} // namespace

int main(int, char**)
{
    Canceled = 0;

    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = CancelJob;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    log4z::ILog4zManager::getInstance()->setLoggerPath(log4z::LOG4Z_MAIN_LOGGER_ID, "/tmp/vltk_log/");
    log4z::ILog4zManager::getInstance()->setLoggerName(log4z::LOG4Z_MAIN_LOGGER_ID, "cp");
    log4z::ILog4zManager::getInstance()->start();
    FILTER_LOG(LOG_LEVEL_DEBUG, "rastertotarvo started");
    log4z::ILog4zManager::getInstance()->stop();
    return 0;
}
