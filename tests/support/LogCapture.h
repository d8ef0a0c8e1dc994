// Points the filter's main logger at a private folder, so that a test can
// read what code under test logged without touching the shared log file.
#ifndef TARVO_TESTS_SUPPORT_LOGCAPTURE_H
#define TARVO_TESTS_SUPPORT_LOGCAPTURE_H

#include <string>

#include "SimPrinter.h"

namespace sim {

class LogCapture {
public:
    // Call in the process that logs (the child of Printer::Run).
    void Start() const;
    void Stop() const;
    // Everything logged into the folder; empty when nothing was written.
    std::string Text() const;
    // Whether any log file was written (the logging kit may be a stub).
    bool Written() const;

private:
    TempDir m_dir;
};

} // namespace sim

#endif
