// Entry point of the CUPS raster filter rastertotarvo.
#include <csignal>
#include <cstring>

#include <sys/stat.h>

#include "Log/log4z.h"

namespace {

volatile sig_atomic_t Canceled = 0;

// SIGTERM only marks the job as cancelled; the job notices it between steps.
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

    // Logging of the job: every job starts the shared log file afresh. The
    // folder and file that logging creates get the mask 022 whatever the
    // scheduler's mask is, so the log stays readable and private to write.
    mode_t oldMask = umask(022);
    log4z::emptyLogFile("/tmp/vltk_log/", "cp.log");
    log4z::ILog4zManager::getInstance()->setLoggerPath(log4z::LOG4Z_MAIN_LOGGER_ID, "/tmp/vltk_log/");
    log4z::ILog4zManager::getInstance()->setLoggerName(log4z::LOG4Z_MAIN_LOGGER_ID, "cp");
    log4z::ILog4zManager::getInstance()->start();
    umask(oldMask);

    log4z::ILog4zManager::getInstance()->stop();
    return 0;
}
