// Helpers of the logging kit's tests: a private temporary folder, a runner
// for a program (the probe or the filter) with its output caught in files,
// and the reading of log files line by line.
#ifndef TARVO_TESTS_LOG_TEST_UTIL_H
#define TARVO_TESTS_LOG_TEST_UTIL_H

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace logtest {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

inline mode_t modeOf(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// A folder of its own under /tmp (mode 0700), removed with its contents.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/log4z_test.XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made ? made : "";
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct ProbeRun {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
    std::vector<std::string> report;

    // Words of the n-th report line that begins with key (key itself left out).
    std::vector<std::string> get(const std::string& key, int n = 0) const
    {
        for (const std::string& line : report) {
            std::istringstream words(line);
            std::string first;
            words >> first;
            if (first != key || n-- > 0) continue;
            std::vector<std::string> rest;
            for (std::string w; words >> w;) rest.push_back(w);
            return rest;
        }
        return {};
    }
    std::string value(const std::string& key, int n = 0) const
    {
        std::vector<std::string> words = get(key, n);
        return words.empty() ? std::string() : words[0];
    }
};

struct RunOptions {
    std::string cwd;
    std::vector<std::string> env;  // NAME=value
    int umaskValue = -1;
};

// Runs argv with standard input from /dev/null and standard output and
// error caught in files of dir; the report file, when the program writes
// one, is dir/report.
inline ProbeRun runProgram(const std::string& dir, const std::vector<std::string>& argv, const RunOptions& opt = {})
{
    ProbeRun run;
    std::string outPath = dir + "/run.out";
    std::string errPath = dir + "/run.err";
    std::string reportPath = dir + "/report";
    unlink(reportPath.c_str());
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (!opt.cwd.empty() && chdir(opt.cwd.c_str()) != 0) _exit(126);
        for (const std::string& e : opt.env) putenv(strdup(e.c_str()));
        if (opt.umaskValue >= 0) umask(static_cast<mode_t>(opt.umaskValue));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    std::istringstream lines(readFile(reportPath));
    for (std::string line; std::getline(lines, line);) run.report.push_back(line);
    return run;
}

// The lines of a log file, each without its CR LF. A line end other than
// CR LF, or a last line without one, fails the test.
inline std::vector<std::string> logLines(const std::string& path)
{
    std::string text = readFile(path);
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t lf = text.find('\n', begin);
        if (lf == std::string::npos) {
            ADD_FAILURE() << path << ": last line without CR LF: " << text.substr(begin, 80);
            break;
        }
        if (lf == begin || text[lf - 1] != '\r') {
            ADD_FAILURE() << path << ": line without CR before LF at byte " << lf;
        }
        std::string line = text.substr(begin, lf - begin);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find('\r') != std::string::npos) ADD_FAILURE() << path << ": stray CR in " << line;
        lines.push_back(line);
        begin = lf + 1;
    }
    return lines;
}

// The parts of a log line: head fields, level word, and what follows.
struct LogLine {
    bool ok = false;
    std::string stamp;  // "YYYY-MM-DD HH:MM:SS.mmm"
    std::string tid;    // as written, without the brackets
    std::string word;
    std::string rest;   // text and source position
};

inline LogLine parseLine(const std::string& line)
{
    LogLine parsed;
    // 23 characters of date and time, a blank, "[", digits, "] ", word, blank.
    if (line.size() < 33 || line[23] != ' ' || line[24] != '[') return parsed;
    size_t close = line.find(']', 25);
    if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != ' ') return parsed;
    size_t wordEnd = line.find(' ', close + 2);
    if (wordEnd == std::string::npos) return parsed;
    parsed.stamp = line.substr(0, 23);
    parsed.tid = line.substr(25, close - 25);
    parsed.word = line.substr(close + 2, wordEnd - close - 2);
    parsed.rest = line.substr(wordEnd + 1);
    const char* shape = "dddd-dd-dd dd:dd:dd.ddd";
    for (size_t i = 0; i < 23; ++i) {
        bool digit = parsed.stamp[i] >= '0' && parsed.stamp[i] <= '9';
        if ((shape[i] == 'd') != digit || (shape[i] != 'd' && parsed.stamp[i] != shape[i])) return parsed;
    }
    if (parsed.tid.empty() || parsed.tid.find_first_not_of("0123456789") != std::string::npos) return parsed;
    parsed.ok = true;
    return parsed;
}

// Local time of (sec, usec) as a line head writes it, in the zone now set.
inline std::string stampOf(long long sec, long usec)
{
    time_t t = static_cast<time_t>(sec);
    tm local;
    localtime_r(&t, &local);
    char buf[64];
    snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d.%03ld", local.tm_year + 1900, local.tm_mon + 1,
             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, usec / 1000);
    return buf;
}

const char* const STARTED_LINE = "-----------------  log4z thread started!   ----------------------------";

} // namespace logtest

#endif
