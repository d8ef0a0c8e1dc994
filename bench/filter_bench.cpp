// CPU time of the whole filter per card side, next to a yardstick of the
// work no filter can skip, measured in the same run:
//
//   build/bench/filter_bench [--filter PROGRAM] [--model tavik|brival]
//                            [--cards N] [--runs R] [--long N] [--work DIR]
//
// For each model the filter prints a 1-card and an N-card (default 11)
// duplex job of photo-like pages (gradients with noise) with colour
// management on, standard output to /dev/null and its log in a /tmp of its
// own (a tmpfs in a private mount namespace: needs root). User and system
// time come from the child's resource usage; per side is the N-card job's
// time less the 1-card job's, over the 2 (N - 1) sides in between, so that
// start-up and the end of the job cancel out. The one-second pause after
// each page makes a job last a second per page of wall time; it costs no
// CPU and is not counted.
//
// Yardstick: one Little CMS transform of a page of the model's size, 8-bit
// RGB to RGB with the same profiles and intent as the filter's, then the
// yellow, magenta, cyan and black planes split off and written to
// /dev/null. It runs in a thread of this program during the N-card job, one
// page after each second like the filter's pages, so that both meet the
// same machine load and the same cold caches after a pause; its figure is
// the median page's CPU time. Ratio = filter user time per side /
// yardstick time per side. Beside it, "hot" is the yardstick's least time
// over pages back to back, caches warm: the machine at its quickest, and
// its ratio, and "hot cms" the colour transform's part of that page.
//
// --long N runs one N-card job alone and prints its peak memory (ru_maxrss)
// next to that of the 1-card job: a flat figure means nothing grows per card.
// With --runs R every job and the yardstick run R times and the least time
// of each counts: other work on the machine only ever adds to a time.
#include <lcms2.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "RasterWriter.h"
#include "SimPrinter.h"

#ifndef TARVO_FILTER_PROGRAM
#error "TARVO_FILTER_PROGRAM must name the built filter"
#endif

namespace {

struct Model {
    const char* name;
    const char* ppd;
    const char* folder;
    unsigned width;
    unsigned height;
    unsigned dpi;
};

const Model kModels[] = {
    {"Tavik", "tavik.ppd", "tavik_driver/bin", 656, 1016, 300},
    {"Brival", "brival.ppd", "brival_driver/bin", 1324, 2112, 600},
};

// Distinct pages of the stream; longer jobs cycle through them.
const unsigned kPagePool = 4;
const char kJobOptions[] = "Rbn=YMCK DualSidePrinting=Duplex CMS=True";

struct Options {
    std::string filter = TARVO_FILTER_PROGRAM;
    std::string work = TARVO_BENCH_WORK;
    std::string ppdDir = TARVO_PPD_DIR;
    std::string model;
    unsigned cards = 11;
    unsigned runs = 1;
    unsigned longCards = 0;
};

struct Usage {
    double userMs = 0;
    double sysMs = 0;
    long maxRssKb = 0;
    bool ok = false;
};

double Ms(const timeval& tv)
{
    return tv.tv_sec * 1e3 + tv.tv_usec / 1e3;
}

bool CopyFile(const std::string& from, const std::string& to)
{
    FILE* in = fopen(from.c_str(), "rb");
    if (!in) {
        return false;
    }
    FILE* out = fopen(to.c_str(), "wb");
    bool ok = out != nullptr;
    char buf[65536];
    size_t n;
    while (ok && (n = fread(buf, 1, sizeof(buf), in)) > 0) {
        ok = fwrite(buf, 1, n, out) == n;
    }
    fclose(in);
    if (out) {
        ok = fclose(out) == 0 && ok;
    }
    return ok;
}

bool MakeDirs(const std::string& path)
{
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '/') {
            const std::string part = path.substr(0, at);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return true;
}

// sRGB.icc and cms.icc of the model folder: Ghostscript's sRGB and Adobe
// RGB (1998) profiles where installed, else the like made by Little CMS.
bool MakeProfiles(const std::string& dir)
{
    const std::string in = dir + "/sRGB.icc";
    const std::string out = dir + "/cms.icc";
    const char gs[] = "/usr/share/color/icc/ghostscript/";
    if (CopyFile(std::string(gs) + "srgb.icc", in) && CopyFile(std::string(gs) + "a98.icc", out)) {
        return true;
    }
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE adobe = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    const bool ok = srgb && adobe && cmsSaveProfileToFile(srgb, in.c_str()) && cmsSaveProfileToFile(adobe, out.c_str());
    if (srgb) {
        cmsCloseProfile(srgb);
    }
    if (adobe) {
        cmsCloseProfile(adobe);
    }
    return ok;
}

// The stream's sync word, and the pages (header and pixels) to cycle.
struct PageStream {
    std::vector<uint8_t> bytes;
    size_t pageLen = 0;
    unsigned pages = 0;
    std::vector<sim::RasterPage> pool;
};

bool MakeStream(const Model& m, PageStream& s)
{
    for (unsigned p = 0; p < kPagePool; ++p) {
        s.pool.push_back(sim::PhotoPage(m.width, m.height, m.dpi, m.dpi, 11 + p));
    }
    s.bytes = sim::RasterStream(s.pool);
    s.pages = kPagePool;
    const size_t expected = sizeof(cups_page_header2_t) + static_cast<size_t>(m.width) * 3 * m.height;
    if (s.bytes.size() != 4 + kPagePool * expected) {
        return false;
    }
    s.pageLen = expected;
    return true;
}

// Runs the filter on a raster stream from `input`, as a child of the
// calling process, and gives its resource usage.
Usage RunFilter(const Options& o, const Model& m, int input)
{
    Usage u;
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const std::string ppd = "PPD=" + o.ppdDir + "/" + m.ppd;
    const std::string root = "RASTERTOTARVO_CONFIG_ROOT=" + o.work + "/config";
    std::vector<std::string> args = {o.filter, "1", "bench", "filter_bench", "1", kJobOptions};
    std::vector<std::string> env = {ppd, root, "PATH=/usr/bin:/bin", "LANG=C"};
    std::vector<char*> argv, envp;
    for (std::string& a : args) {
        argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);
    for (std::string& e : env) {
        envp.push_back(&e[0]);
    }
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // The log folder "/tmp/vltk_log/" of this job is its own.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tarvo-bench", "/tmp", "tmpfs", 0, "mode=1777") != 0) {
            const char msg[] = "filter_bench: cannot give the filter a /tmp of its own (needs root)\n";
            ssize_t ignored = write(2, msg, sizeof(msg) - 1);
            (void)ignored;
            _exit(126);
        }
        dup2(input, 0);
        dup2(devNull, 1);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(devNull);
    if (pid < 0) {
        return u;
    }
    int status = 0;
    rusage ru;
    memset(&ru, 0, sizeof(ru));
    const pid_t got = wait4(pid, &status, 0, &ru);
    if (got != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "filter_bench: %s: the job failed (status %d)\n", m.name, status);
        return u;
    }
    u.userMs = Ms(ru.ru_utime);
    u.sysMs = Ms(ru.ru_stime);
    u.maxRssKb = ru.ru_maxrss;
    u.ok = true;
    return u;
}

// The filter is started by a small process forked before this one holds
// its pages: a child's peak memory counts what it held before its exec,
// and a copy of this process would count the pages held here.
class Spawner {
public:
    bool Start(const Options& o)
    {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) {
            return false;
        }
        m_pid = fork();
        if (m_pid == 0) {
            close(sv[0]);
            Serve(o, sv[1]);
            _exit(0);
        }
        close(sv[1]);
        m_socket = sv[0];
        return m_pid > 0;
    }
    ~Spawner()
    {
        if (m_socket >= 0) {
            close(m_socket);
        }
        if (m_pid > 0) {
            waitpid(m_pid, nullptr, 0);
        }
    }

    // Starts a job on the model's filter reading from `input` (which goes
    // to the spawner); Finish gives its usage once the input is closed.
    bool Begin(size_t model, int input)
    {
        Request r(static_cast<char>(model));
        cmsghdr* c = CMSG_FIRSTHDR(&r.msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        memcpy(CMSG_DATA(c), &input, sizeof(int));
        return sendmsg(m_socket, &r.msg, 0) == 1;
    }
    Usage Finish()
    {
        Usage u;
        if (recv(m_socket, &u, sizeof(u), 0) != static_cast<ssize_t>(sizeof(u))) {
            u.ok = false;
        }
        return u;
    }

private:
    // A request: the model's number, and the job's input as a descriptor.
    struct Request {
        explicit Request(char model) : byte(model)
        {
            memset(control, 0, sizeof(control));
            memset(&msg, 0, sizeof(msg));
            iov.iov_base = &byte;
            iov.iov_len = 1;
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof(control);
        }
        Request(const Request&) = delete;
        Request& operator=(const Request&) = delete;

        char byte;
        iovec iov;
        char control[CMSG_SPACE(sizeof(int))];
        msghdr msg;
    };

    static void Serve(const Options& o, int sock)
    {
        for (;;) {
            Request r(0);
            if (recvmsg(sock, &r.msg, 0) != 1) {
                return;
            }
            cmsghdr* c = CMSG_FIRSTHDR(&r.msg);
            const size_t model = static_cast<unsigned char>(r.byte);
            if (!c || c->cmsg_type != SCM_RIGHTS || model >= sizeof(kModels) / sizeof(kModels[0])) {
                return;
            }
            int input;
            memcpy(&input, CMSG_DATA(c), sizeof(int));
            const Usage u = RunFilter(o, kModels[model], input);
            close(input);
            if (send(sock, &u, sizeof(u), 0) != static_cast<ssize_t>(sizeof(u))) {
                return;
            }
        }
    }

    pid_t m_pid = -1;
    int m_socket = -1;
};

// One job of `cards` duplex cards: the pages go down a pipe to the filter.
Usage RunJob(Spawner& spawner, size_t model, const PageStream& s, unsigned cards)
{
    Usage u;
    int pipeFd[2];
    if (pipe2(pipeFd, O_CLOEXEC) != 0) {
        return u;
    }
    const bool begun = spawner.Begin(model, pipeFd[0]);
    close(pipeFd[0]);
    const int out = pipeFd[1];
    bool ok = begun && sim::WriteAll(out, s.bytes.data(), 4);
    for (unsigned p = 0; ok && p < 2 * cards; ++p) {
        ok = sim::WriteAll(out, s.bytes.data() + 4 + (p % s.pages) * s.pageLen, s.pageLen);
    }
    close(out);
    if (!begun) {
        return u;
    }
    u = spawner.Finish();
    if (!ok) {
        u.ok = false;
    }
    if (!u.ok) {
        fprintf(stderr, "filter_bench: %s: the %u-card job failed\n", kModels[model].name, cards);
    }
    return u;
}

// The least of each figure over the runs, and the largest peak memory.
void Merge(Usage& best, const Usage& u)
{
    if (!best.ok) {
        best = u;
        return;
    }
    best.userMs = std::min(best.userMs, u.userMs);
    best.sysMs = std::min(best.sysMs, u.sysMs);
    best.maxRssKb = std::max(best.maxRssKb, u.maxRssKb);
}

// The thread's own CPU clock: its resource usage counts in clock ticks.
double ThreadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The work no filter can skip, one page at a time: the colour transform of
// the page into a buffer of the image's padded rows, the yellow, magenta,
// cyan and black planes split off, and the planes written out.
class Yardstick {
public:
    Yardstick(const Options& o, const Model& m, const PageStream& s)
        : m_width(m.width), m_height(m.height), m_pool(s.pool)
    {
        const std::string dir = o.work + "/config/" + m.folder;
        cmsHPROFILE in = cmsOpenProfileFromFile((dir + "/sRGB.icc").c_str(), "r");
        cmsHPROFILE out = cmsOpenProfileFromFile((dir + "/cms.icc").c_str(), "r");
        if (in && out) {
            m_transform = cmsCreateTransform(in, TYPE_BGR_8, out, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
        }
        if (in) {
            cmsCloseProfile(in);
        }
        if (out) {
            cmsCloseProfile(out);
        }
        m_pitch = (static_cast<size_t>(m.width) * 3 + 3) / 4 * 4;
        m_plane = (static_cast<size_t>(m.width) + 3) / 4 * 4;
        m_rgb.assign(m_pitch * m_height, 1);
        for (std::vector<uint8_t>& p : m_planes) {
            p.assign(m_plane * m_height, 1);
        }
        m_sink = fopen("/dev/null", "wb");
    }
    ~Yardstick()
    {
        if (m_transform) {
            cmsDeleteTransform(m_transform);
        }
        if (m_sink) {
            fclose(m_sink);
        }
    }
    bool Ok() const { return m_transform && m_sink; }
    // The colour transform's part of the last page.
    double LastTransformMs() const { return m_lastTransformMs; }

    // CPU milliseconds of this thread for page k of the pool. The page is
    // first copied, untimed, into the image buffer, as the filter's page
    // arrives fresh from its input; it is converted there in place.
    double Page(unsigned k)
    {
        const sim::RasterPage& page = m_pool[k % m_pool.size()];
        const size_t srcLine = page.header.cupsBytesPerLine;
        for (size_t y = 0; y < m_height; ++y) {
            memcpy(m_rgb.data() + y * m_pitch, page.pixels.data() + y * srcLine, srcLine);
        }
        const double t0 = ThreadCpuMs();
        for (size_t y = 0; y < m_height; ++y) {
            uint8_t* row = m_rgb.data() + y * m_pitch;
            cmsDoTransform(m_transform, row, row, m_width);
        }
        m_lastTransformMs = ThreadCpuMs() - t0;
        for (size_t y = 0; y < m_height; ++y) {
            const uint8_t* __restrict px = m_rgb.data() + y * m_pitch;
            uint8_t* __restrict yellow = m_planes[0].data() + y * m_plane;
            uint8_t* __restrict magenta = m_planes[1].data() + y * m_plane;
            uint8_t* __restrict cyan = m_planes[2].data() + y * m_plane;
            uint8_t* __restrict black = m_planes[3].data() + y * m_plane;
            for (size_t x = 0; x < m_width; ++x, px += 3) {
                yellow[x] = static_cast<uint8_t>(255 - px[0]);
                magenta[x] = static_cast<uint8_t>(255 - px[1]);
                cyan[x] = static_cast<uint8_t>(255 - px[2]);
                black[x] = (px[0] | px[1] | px[2]) == 0 ? 255 : 0;
            }
        }
        for (const std::vector<uint8_t>& p : m_planes) {
            fwrite(p.data(), 1, p.size(), m_sink);
        }
        fflush(m_sink);
        return ThreadCpuMs() - t0;
    }

private:
    unsigned m_width;
    size_t m_height;
    const std::vector<sim::RasterPage>& m_pool;
    cmsHTRANSFORM m_transform = nullptr;
    size_t m_pitch = 0;
    size_t m_plane = 0;
    std::vector<uint8_t> m_rgb;
    std::vector<uint8_t> m_planes[4];
    FILE* m_sink = nullptr;
    double m_lastTransformMs = 0;
};

// The least time of the yardstick's page over rounds back to back: the
// machine at its quickest, caches warm.
double HotYardstickMs(Yardstick& y, double& transformMs)
{
    double best = 0;
    for (unsigned k = 0; k < 24; ++k) {
        const double t = y.Page(k);
        if (k == 0 || t < best) {
            best = t;
            transformMs = y.LastTransformMs();
        }
    }
    return best;
}

// The yardstick's page in the filter's rhythm and in the same seconds: one
// page after each second while the job runs. The median counts.
class PacedYardstick {
public:
    explicit PacedYardstick(Yardstick& y) : m_yard(y), m_thread([this]() { Run(); }) {}
    double Stop()
    {
        m_done = true;
        m_thread.join();
        std::vector<double> t = m_times;
        std::sort(t.begin(), t.end());
        return t.empty() ? 0 : t[t.size() / 2];
    }

private:
    void Run()
    {
        for (unsigned k = 0; !m_done; ++k) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (!m_done) {
                m_times.push_back(m_yard.Page(k));
            }
        }
    }

    Yardstick& m_yard;
    std::atomic<bool> m_done{false};
    std::vector<double> m_times;
    std::thread m_thread;
};

// Other work on the machine makes times longer: the load tells how busy it was.
void PrintLoad(const char* when)
{
    double load[3];
    if (getloadavg(load, 3) == 3) {
        printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
    }
}

int Usage_()
{
    fputs("usage: filter_bench [--filter PROGRAM] [--model tavik|brival] [--cards N] [--runs R]\n"
          "                    [--long N] [--work DIR]\n",
          stderr);
    return 2;
}

bool ParseCount(const char* text, unsigned low, unsigned& out)
{
    char* end = nullptr;
    const unsigned long v = strtoul(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > 100000) {
        return false;
    }
    out = static_cast<unsigned>(v);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) {
            return Usage_();
        }
        ++i;
        if (a == "--filter") {
            o.filter = v;
        } else if (a == "--work") {
            o.work = v;
        } else if (a == "--model") {
            o.model = v;
        } else if (a == "--cards") {
            if (!ParseCount(v, 2, o.cards)) {
                return Usage_();
            }
        } else if (a == "--runs") {
            if (!ParseCount(v, 1, o.runs)) {
                return Usage_();
            }
        } else if (a == "--long") {
            if (!ParseCount(v, 1, o.longCards)) {
                return Usage_();
            }
        } else {
            return Usage_();
        }
    }
    if (geteuid() != 0) {
        fputs("filter_bench: needs root, to give the filter's log a /tmp of its own\n", stderr);
        return 77;
    }
    if (access(o.filter.c_str(), X_OK) != 0) {
        fprintf(stderr, "filter_bench: no filter program %s\n", o.filter.c_str());
        return 1;
    }
    signal(SIGPIPE, SIG_IGN);
    if (o.longCards > 0) {
        printf("filter %s\njob: %s; peak memory of a 1-card and a %u-card job\n", o.filter.c_str(), kJobOptions,
               o.longCards);
    } else {
        printf("filter %s\njob: %s; per side = (%u-card job - 1-card job) / %u sides; least of %u run(s)\n",
               o.filter.c_str(), kJobOptions, o.cards, 2 * (o.cards - 1), o.runs);
    }
    PrintLoad("at start");
    if (o.longCards == 0) {
        printf("%-7s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n", "model", "user ms", "sys ms", "yard ms", "ratio",
               "hot ms", "hot x", "hot cms", "rss1 MB", "rssN MB", "cpuN s");
    }
    Spawner spawner;
    if (!spawner.Start(o)) {
        fputs("filter_bench: cannot start the filter's spawner\n", stderr);
        return 1;
    }
    int status = 0;
    for (size_t mi = 0; mi < sizeof(kModels) / sizeof(kModels[0]); ++mi) {
        const Model& m = kModels[mi];
        std::string lower = m.name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(tolower(c)); });
        if (!o.model.empty() && o.model != lower) {
            continue;
        }
        const std::string dir = o.work + "/config/" + m.folder;
        PageStream s;
        if (!MakeDirs(dir) || !MakeProfiles(dir) || !MakeStream(m, s)) {
            fprintf(stderr, "filter_bench: cannot make the %s inputs under %s\n", m.name, o.work.c_str());
            return 1;
        }
        Yardstick yardstick(o, m, s);
        if (!yardstick.Ok()) {
            fprintf(stderr, "filter_bench: no colour transform from the %s profiles\n", m.name);
            return 1;
        }
        Usage one, many;
        double yard = 0;
        double hot = 0;
        double hotCms = 0;
        bool ok = true;
        for (unsigned r = 0; ok && r < o.runs; ++r) {
            const Usage u1 = RunJob(spawner, mi, s, 1);
            PacedYardstick paced(yardstick);
            const Usage uN = RunJob(spawner, mi, s, o.longCards > 0 ? o.longCards : o.cards);
            const double y = paced.Stop();
            ok = u1.ok && uN.ok && y > 0;
            Merge(one, u1);
            Merge(many, uN);
            yard = r == 0 ? y : std::min(yard, y);
            double cms = 0;
            const double h = o.longCards > 0 ? 1 : HotYardstickMs(yardstick, cms);
            if (r == 0 || h < hot) {
                hot = h;
                hotCms = cms;
            }
        }
        if (o.longCards > 0) {
            if (!ok) {
                status = 1;
                continue;
            }
            printf("%-7s peak memory: 1 card %.1f MB, %u cards %.1f MB; %u-card job %.0f ms user, %.0f ms sys\n",
                   m.name, one.maxRssKb / 1024.0, o.longCards, many.maxRssKb / 1024.0, o.longCards, many.userMs,
                   many.sysMs);
            fflush(stdout);
            continue;
        }
        if (!ok) {
            status = 1;
            continue;
        }
        const double sides = 2.0 * (o.cards - 1);
        const double user = (many.userMs - one.userMs) / sides;
        const double sys = (many.sysMs - one.sysMs) / sides;
        printf("%-7s %8.1f %8.1f %8.1f %8.2f %8.1f %8.2f %8.1f %8.1f %8.1f %8.3f\n", m.name, user, sys, yard,
               user / yard, hot, user / hot, hotCms, one.maxRssKb / 1024.0, many.maxRssKb / 1024.0,
               (many.userMs + many.sysMs) / 1e3);
        fflush(stdout);
    }
    PrintLoad("at end");
    return status;
}
