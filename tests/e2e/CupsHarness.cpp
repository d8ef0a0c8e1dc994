/*
 * Runs real CUPS programs for the end-to-end tests, forking each with an adjusted environment and
 * collecting its exit status and output in memory. CupsFilter and Cupsd each build a private
 * ServerBin with MakeServerBin and write their own configuration into their folder, recording in
 * m_ready whether every step worked. A Cupsd must be constructed and then started before queues
 * are added or jobs submitted. Client calls reach the daemon through CUPS_SERVER set to its socket
 * file, and Stop, also run by the destructor, ends it with SIGTERM and falls back to SIGKILL.
 */
#include "CupsHarness.h"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Read by Environment, so every child starts from this process's own environment.
extern char** environ;

namespace e2e {

namespace {

// The system's CUPS program folder, whose filters and backends are linked into each private
// ServerBin.
const char STOCK_SERVERBIN[] = "/usr/lib/cups";
// URI scheme of the test backend. AddQueue builds queue URIs with it and MakeServerBin installs
// the backend under this name, so the two must agree.
const char BACKEND_SCHEME[] = "tarvotest";

double Now()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string ReadFd(int fd)
{
    std::string text;
    // The child wrote through a duplicate of this descriptor, which shares its offset and leaves
    // it at the end; without the rewind nothing would be read.
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof(buf))) > 0) {
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

bool WriteText(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // Success needs the stream still good after closing, which catches write failures, and the
    // chmod, which sets the mode exactly whatever the umask.
    return static_cast<bool>(out) && chmod(path.c_str(), mode) == 0;
}

// Copies a program in as root's, mode 0755, as CUPS wants its programs.
bool InstallProgram(const std::string& from, const std::string& to)
{
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    return !ec && chown(to.c_str(), 0, 0) == 0 && chmod(to.c_str(), 0755) == 0;
}

uid_t LpUid(gid_t* gid = nullptr)
{
    struct passwd* pw = getpwnam("lp");
    if (!pw) {
        return static_cast<uid_t>(-1);
    }
    if (gid) {
        *gid = pw->pw_gid;
    }
    return pw->pw_uid;
}

std::vector<std::string> Environment(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        env.emplace_back(*e);
    }
    for (const std::string& entry : extra) {
        // The key keeps its '=' so that an entry for A replaces A=... but not AB=...; for example,
        // an extra CUPS_SERVER=/x drops the inherited CUPS_SERVER entry first.
        const std::string key = entry.substr(0, entry.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&key](const std::string& e) { return e.compare(0, key.size(), key) == 0; }),
                  env.end());
        env.push_back(entry);
    }
    return env;
}

std::vector<char*> CStrings(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings) {
        // The pointers point into the strings' own storage, so strings must stay alive and
        // unchanged until exec; the final null ends the array as exec requires.
        out.push_back(&s[0]);
    }
    out.push_back(nullptr);
    return out;
}

} // namespace

Ran RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env, double timeLimit)
{
    Ran ran;
    if (argv.empty()) {
        // An empty command, like any setup failure below, returns status -1 and empty output.
        return ran;
    }
    std::vector<std::string> args = argv;
    std::vector<std::string> envs = Environment(env);
    std::vector<char*> cargs = CStrings(args);
    std::vector<char*> cenv = CStrings(envs);
    // In-memory files are used instead of pipes because the parent reads nothing until the child
    // ends, so a pipe could fill and stall the child. The dup2 copies on descriptors 0 to 2 stay
    // open across exec.
    const int out = memfd_create("out", MFD_CLOEXEC);
    const int err = memfd_create("err", MFD_CLOEXEC);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || err < 0 || in < 0) {
        return ran;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execvpe(cargs[0], cargs.data(), cenv.data());
        // Reached only when exec failed. 127 is the shell's not-found status, and _exit skips
        // flushing the stdio buffers copied from the parent.
        _exit(127);
    }
    int status = 0;
    if (pid > 0) {
        const double deadline = Now() + timeLimit;
        for (;;) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid || (done < 0 && errno != EINTR)) {
                break;
            }
            if (Now() > deadline) {
                // Past the time limit the child is killed and reaped, and status -1 keeps
                // ran.status at -1.
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                status = -1;
                break;
            }
            poll(nullptr, 0, 10);
        }
        // A child ended by a signal also leaves ran.status at -1.
        if (status != -1 && WIFEXITED(status)) {
            ran.status = WEXITSTATUS(status);
        }
    }
    // Output is read only after the child is gone, so it is complete.
    ran.out = ReadFd(out);
    ran.err = ReadFd(err);
    close(out);
    close(err);
    close(in);
    return ran;
}

bool MakeFolder(const std::string& path, uid_t owner)
{
    // An existing folder is accepted. Its mode is set again because mkdir's mode is cut by the
    // umask, and gid -1 leaves the group unchanged.
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        return false;
    }
    return chmod(path.c_str(), 0755) == 0 && chown(path.c_str(), owner, static_cast<gid_t>(-1)) == 0;
}

bool MakeServerBin(const std::string& folder, const std::string& filter, const std::string& backend)
{
    const std::string sb = folder + "/sb";
    if (!MakeFolder(sb)) {
        return false;
    }
    // filter/ and backend/ hold links to the stock programs and ours; the
    // other folders are the stock ones.
    for (const char* sub : {"filter", "backend"}) {
        const std::string dir = sb + "/" + sub;
        if (!MakeFolder(dir)) {
            return false;
        }
        const std::string stock = std::string(STOCK_SERVERBIN) + "/" + sub;
        DIR* d = opendir(stock.c_str());
        if (!d) {
            return false;
        }
        while (struct dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') {
                symlink((stock + "/" + e->d_name).c_str(), (dir + "/" + e->d_name).c_str());
            }
        }
        closedir(d);
    }
    for (const char* sub : {"cgi-bin", "daemon", "driver", "monitor", "notifier"}) {
        symlink((std::string(STOCK_SERVERBIN) + "/" + sub).c_str(), (sb + "/" + sub).c_str());
    }
    const std::string ours = sb + "/filter/rastertotarvo";
    // Removes any link to a stock rastertotarvo first; copy_file would otherwise write through
    // that link into the system's file.
    unlink(ours.c_str());
    return InstallProgram(filter, ours) &&
           (backend.empty() || InstallProgram(backend, sb + "/backend/" + BACKEND_SCHEME));
}

CupsFilter::CupsFilter(const std::string& folder) : m_folder(folder)
{
    // m_ready is true only when the folder, the ServerBin and a cups-files.conf pointing at it
    // were all made; Run does not check it.
    m_ready = MakeFolder(folder) && MakeServerBin(folder, TARVO_FILTER_PROGRAM, "") &&
              WriteText(folder + "/cups-files.conf", "ServerBin " + folder + "/sb\n");
}

Ran CupsFilter::Run(const std::string& ppd, const std::string& file, const std::vector<std::string>& options) const
{
    // -c makes cupsfilter use the private cups-files.conf and so the private ServerBin, -m names
    // the final type wanted, and -e runs the PPD's filter lines.
    std::vector<std::string> argv = {"cupsfilter", "-c", m_folder + "/cups-files.conf", "-p", ppd,
                                     "-m", "printer/tarvo", "-e"};
    for (const std::string& o : options) {
        argv.push_back("-o");
        argv.push_back(o);
    }
    argv.push_back(file);
    return RunCommand(argv);
}

Cupsd::Cupsd(const std::string& folder, const std::vector<std::string>& env)
    : m_folder(folder), m_socket(folder + "/cups.sock"), m_env(env)
{
    gid_t lpGid = 0;
    const uid_t lp = LpUid(&lpGid);
    // Every early return leaves m_ready false, so Start refuses to run.
    if (lp == static_cast<uid_t>(-1) || !MakeFolder(folder)) {
        return;
    }
    for (const char* sub : {"conf", "cache", "state", "log", "spool", "printers"}) {
        if (!MakeFolder(folder + "/" + sub)) {
            return;
        }
    }
    // The spool as cupsd keeps it: its group may enter, its temp folder is
    // shared like /tmp.
    const std::string spool = folder + "/spool";
    // The mkdir of tmp does not tolerate EEXIST, so a second layout in the same folder stops here.
    // Mode 01770 makes tmp sticky and group-writable, and the chmod calls repeat the modes because
    // mkdir's are cut by the umask.
    if (mkdir((spool + "/tmp").c_str(), 01770) != 0 || chown(spool.c_str(), 0, lpGid) != 0 ||
        chmod(spool.c_str(), 0710) != 0 || chown((spool + "/tmp").c_str(), 0, lpGid) != 0 ||
        chmod((spool + "/tmp").c_str(), 01770) != 0) {
        return;
    }
    if (!MakeServerBin(folder, TARVO_FILTER_PROGRAM, TARVO_BACKEND_PROGRAM)) {
        return;
    }
    // Every path the scheduler uses lies under folder, and it runs its filters and backends as lp.
    std::string files = "ServerRoot " + folder + "/conf\n"
                        "ServerBin " + folder + "/sb\n"
                        "RequestRoot " + spool + "\n"
                        "TempDir " + spool + "/tmp\n"
                        "CacheDir " + folder + "/cache\n"
                        "StateDir " + folder + "/state\n"
                        "ErrorLog " + folder + "/log/error_log\n"
                        "AccessLog " + folder + "/log/access_log\n"
                        "PageLog " + folder + "/log/page_log\n"
                        "Printcap " + folder + "/printcap\n"
                        "User lp\nGroup lp\nSystemGroup root\n";
    for (const std::string& entry : env) {
        const size_t eq = entry.find('=');
        files += "SetEnv " + entry.substr(0, eq) + " " + entry.substr(eq + 1) + "\n";
    }
    // The scheduler listens only on the socket file, and local clients may make any request
    // without authentication.
    const std::string daemon = "LogLevel debug\n"
                               "Listen " + m_socket + "\n"
                               "Browsing No\nWebInterface No\nDefaultAuthType None\n"
                               "IdleExitTimeout 0\nMaxLogSize 0\n"
                               "<Location />\n  Order allow,deny\n  Allow @LOCAL\n</Location>\n"
                               "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    m_ready = WriteText(folder + "/conf/cups-files.conf", files) && WriteText(folder + "/conf/cupsd.conf", daemon);
}

Cupsd::~Cupsd()
{
    Stop();
}

bool Cupsd::Start()
{
    if (!m_ready) {
        return false;
    }
    // -f keeps cupsd in the foreground, so m_pid is the daemon itself and Stop can signal and reap
    // it.
    std::vector<std::string> args = {"cupsd", "-f", "-c", m_folder + "/conf/cupsd.conf", "-s",
                                     m_folder + "/conf/cups-files.conf"};
    std::vector<std::string> envs = Environment({});
    std::vector<char*> cargs = CStrings(args);
    std::vector<char*> cenv = CStrings(envs);
    const std::string log = m_folder + "/log/cupsd.out";
    m_pid = fork();
    if (m_pid == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execvpe(cargs[0], cargs.data(), cenv.data());
        _exit(127);
    }
    if (m_pid < 0) {
        return false;
    }
    // Ready once the scheduler answers on its socket.
    const double deadline = Now() + 20.0;
    while (Now() < deadline) {
        // A scheduler that has already exited, for example on a bad configuration, fails the start
        // at once and is marked not running so that Stop leaves it alone.
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        const Ran r = RunCommand({"lpstat", "-r"}, ClientEnv(), 5.0);
        if (r.out.find("is running") != std::string::npos && r.out.find("not") == std::string::npos) {
            return true;
        }
        poll(nullptr, 0, 50);
    }
    // On timeout the daemon may still be running; Stop, also called by the destructor, ends it.
    return false;
}

void Cupsd::Stop()
{
    if (m_pid <= 0) {
        return;
    }
    // SIGTERM goes first and SIGKILL after 10 seconds; either way the child is reaped.
    kill(m_pid, SIGTERM);
    const double deadline = Now() + 10.0;
    while (waitpid(m_pid, nullptr, WNOHANG) != m_pid) {
        if (Now() > deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            break;
        }
        poll(nullptr, 0, 20);
    }
    m_pid = -1;
}

std::vector<std::string> Cupsd::ClientEnv() const
{
    // CUPS_SERVER set to a socket path sends the CUPS client programs and library calls to this
    // daemon.
    return {"CUPS_SERVER=" + m_socket};
}

std::string Cupsd::PrinterFolder(const std::string& queue) const
{
    return m_folder + "/printers/" + queue;
}

bool Cupsd::AddQueue(const std::string& name, const std::string& ppd, const std::string& query)
{
    // The backend runs as lp and writes the job stream here, so lp owns the folder.
    if (!MakeFolder(PrinterFolder(name), LpUid())) {
        return false;
    }
    // For example, queue q with query answer=8 gives tarvotest:<folder>/printers/q?answer=8.
    const std::string uri = std::string(BACKEND_SCHEME) + ":" + PrinterFolder(name) + (query.empty() ? "" : "?" + query);
    // -E enables the queue and lets it accept jobs; success is judged only by lpadmin's exit
    // status.
    return RunCommand({"lpadmin", "-p", name, "-E", "-v", uri, "-P", ppd}, ClientEnv()).status == 0;
}

std::string Cupsd::Stream(const std::string& queue, int job) const
{
    return Slurp(PrinterFolder(queue) + "/job-" + std::to_string(job) + ".bin");
}

std::string Cupsd::Listing(const std::string& queue, int job) const
{
    return Slurp(PrinterFolder(queue) + "/job-" + std::to_string(job) + ".txt");
}

int Cupsd::Submit(const std::string& queue, const std::string& file, const std::vector<std::string>& options)
{
    std::vector<std::string> argv = {"lp", "-d", queue};
    for (const std::string& o : options) {
        argv.push_back("-o");
        argv.push_back(o);
    }
    argv.push_back(file);
    const Ran r = RunCommand(argv, ClientEnv());
    // lp reports, for example, "request id is q-12 (1 file(s))", from which 12 is read; a nonzero
    // exit or a missing line gives -1.
    const std::string mark = "request id is " + queue + "-";
    const size_t at = r.out.find(mark);
    if (r.status != 0 || at == std::string::npos) {
        return -1;
    }
    return atoi(r.out.c_str() + at + mark.size());
}

bool Cupsd::Cancel(const std::string& queue, int job)
{
    return RunCommand({"cancel", queue + "-" + std::to_string(job)}, ClientEnv()).status == 0;
}

ipp_jstate_t Cupsd::State(int job, std::string* reasons) const
{
    http_t* http = httpConnect2(m_socket.c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000,
                                nullptr);
    if (!http) {
        // 0 is no valid job state, since those run from 3 to 9, so it marks that no answer came.
        return static_cast<ipp_jstate_t>(0);
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "root");
    ipp_t* response = cupsDoRequest(http, request, "/jobs");
    ipp_jstate_t state = static_cast<ipp_jstate_t>(0);
    if (response) {
        ipp_attribute_t* attr = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
        if (attr) {
            state = static_cast<ipp_jstate_t>(ippGetInteger(attr, 0));
        }
        attr = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD);
        // reasons is cleared only when an answer came, and then holds the reason keywords joined
        // by commas.
        if (reasons) {
            reasons->clear();
            for (int i = 0; attr && i < ippGetCount(attr); ++i) {
                *reasons += (i ? "," : "") + std::string(ippGetString(attr, i, nullptr));
            }
        }
        ippDelete(response);
    }
    httpClose(http);
    return state;
}

ipp_jstate_t Cupsd::WaitDone(int job, double seconds, std::string* reasons) const
{
    const double deadline = Now() + seconds;
    ipp_jstate_t state = State(job, reasons);
    // Keeps polling every 50 ms while the state is unknown (0), pending or processing. When the
    // time runs out, the last state is returned even if it is still one of these.
    while ((state == 0 || state == IPP_JSTATE_PENDING || state == IPP_JSTATE_PROCESSING) && Now() < deadline) {
        poll(nullptr, 0, 50);
        state = State(job, reasons);
    }
    return state;
}

std::string Cupsd::ErrorLog() const
{
    return Slurp(m_folder + "/log/error_log");
}

} // namespace e2e
