// Entry point of the CUPS raster filter rastertotarvo:
//     rastertotarvo job-id user title copies options [file]
// It turns the job's raster pages into the printer's command stream on
// standard output. Diagnostics go to the log file only. The exit status is
// 1 when the job went wrong, so that the scheduler stops it for the
// operator, and 0 otherwise, a job cancelled with SIGTERM included.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>

#include <cups/cups.h>
#include <fcntl.h>
#include <unistd.h>

#include "Image/PixelBuffer.h"
#include "Log/log4z.h"
#include "RasterProc.h"

namespace {

volatile sig_atomic_t Canceled = 0;
volatile sig_atomic_t Terminated = 0;

// SIGTERM only marks the job as cancelled; the job notices it between steps.
void CancelJob(int)
{
    Canceled = 1;
    Terminated = 1;
}

// Descriptor 3 is the back channel. A job run by hand may start with it
// closed; the first file the job opened (its raster file) would then take
// it and be read as the printer's answers. Held on /dev/null, it reads as a
// back channel that the printer has closed.
void HoldBackChannel()
{
    if (fcntl(CUPS_BC_FD, F_GETFD) != -1 || errno != EBADF) {
        return;
    }
    const int fd = open("/dev/null", O_RDWR);
    if (fd >= 0 && fd != CUPS_BC_FD) {
        dup2(fd, CUPS_BC_FD);
        close(fd);
    }
}

// Any allocation that finds no memory first has the spare pixel storage
// given back and is tried again; only then does it fail.
void ReleaseSpareOrFail()
{
    if (!PixelBuffer::ReleaseSpare()) {
        throw std::bad_alloc();
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything else opens a file.
    HoldBackChannel();

    Canceled = 0;
    Terminated = 0;
    std::set_new_handler(ReleaseSpareOrFail);

    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = CancelJob;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    int status = 1;
    RasterProc* proc = nullptr;
    try {
        proc = RasterProc::CreateInstance(argc, argv, &Canceled);
        if (!proc) {
            FILTER_LOG(LOG_LEVEL_DEBUG, "Create RasterProc instance failed!!");
            return 1;
        }
        proc->Process();
        status = proc->JobFailed() ? 1 : 0;
    } catch (const std::bad_alloc&) {
        // Memory ran out even for the log line of a failed step.
        status = 1;
    }
    delete proc;
    // What is still buffered belongs to the last card.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        status = 1;
    }
    return Terminated ? 0 : status;
}
