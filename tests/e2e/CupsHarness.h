// Real CUPS around the filter for end-to-end tests: cupsfilter with a
// private ServerBin, and a private cupsd with its own folders, listening on
// a socket file only, with queues whose backend plays the printer. The
// system's CUPS is never touched. Needs root: the scheduler runs filters
// and backends as lp, and refuses programs that root does not own.
#ifndef TARVO_TESTS_E2E_CUPSHARNESS_H
#define TARVO_TESTS_E2E_CUPSHARNESS_H

#include <cups/ipp.h>

#include <string>
#include <vector>

#include <sys/types.h>

namespace e2e {

struct Ran {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs a program (found on PATH when it has no slash) with env entries
// added, and waits at most timeLimit seconds for it.
Ran RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               double timeLimit = 120.0);

// Makes a folder of mode 0755 (others must read it: filters run as lp).
bool MakeFolder(const std::string& path, uid_t owner = 0);

// A ServerBin in folder/sb: the stock filters and backends linked in, the
// filter and the test backend copied in, root-owned, mode 0755.
bool MakeServerBin(const std::string& folder, const std::string& filter, const std::string& backend);

// cupsfilter -e with the PPD's filter lines and a ServerBin of our own.
class CupsFilter {
public:
    explicit CupsFilter(const std::string& folder);
    bool Ready() const { return m_ready; }
    // Runs the chain from the file to the printer: the command stream is
    // the result's out.
    Ran Run(const std::string& ppd, const std::string& file, const std::vector<std::string>& options) const;

private:
    std::string m_folder;
    bool m_ready = false;
};

class Cupsd {
public:
    // Lays out the scheduler's folders in folder, which must be empty; env
    // entries NAME=value reach every filter and backend.
    Cupsd(const std::string& folder, const std::vector<std::string>& env);
    ~Cupsd();
    Cupsd(const Cupsd&) = delete;
    Cupsd& operator=(const Cupsd&) = delete;

    // Starts cupsd and waits until it answers.
    bool Start();
    void Stop();
    const std::string& Socket() const { return m_socket; }

    // A queue with the PPD whose backend is the test printer answering as
    // the query says ("answer=8&status=busy,ready"); its stream lands in
    // PrinterFolder(name).
    bool AddQueue(const std::string& name, const std::string& ppd, const std::string& query = "");
    std::string PrinterFolder(const std::string& queue) const;
    // The stream the test printer received for the job, and its listing
    // once the stream ended.
    std::string Stream(const std::string& queue, int job) const;
    std::string Listing(const std::string& queue, int job) const;

    // lp -d queue -o ... file; the job id, or -1.
    int Submit(const std::string& queue, const std::string& file, const std::vector<std::string>& options);
    // cancel queue-job.
    bool Cancel(const std::string& queue, int job);
    ipp_jstate_t State(int job, std::string* reasons = nullptr) const;
    // Waits until the job has left the pending and processing states.
    ipp_jstate_t WaitDone(int job, double seconds, std::string* reasons = nullptr) const;
    std::string ErrorLog() const;

private:
    std::vector<std::string> ClientEnv() const;

    std::string m_folder;
    std::string m_socket;
    std::vector<std::string> m_env;
    bool m_ready = false;
    pid_t m_pid = -1;
};

} // namespace e2e

#endif
