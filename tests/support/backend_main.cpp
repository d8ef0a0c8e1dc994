// tarvo-test-backend: a CUPS backend that plays a card printer for tests.
// It reads the filter's command stream, splits it as the printer would,
// answers on the back channel and stores what it received. The device URI
// says where and how:
//
//     tarvotest:/FOLDER?model=Tavik&answer=8&status=busy,ready
//
// model  the printer model (default Tavik), for the stream's framing
// answer the length of the answer to every command (default 0: none)
// status the status answers, the last one repeating (default ready)
// silent 1: answer nothing at all
//
// The stream goes to FOLDER/job-ID.bin as it arrives; when it ends the
// command listing goes to FOLDER/job-ID.txt.
#include <cups/backend.h>
#include <cups/sidechannel.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "SimPrinter.h"
#include "StreamDecoder.h"

namespace {

const char SCHEME[] = "tarvotest:";

struct Setup {
    std::string folder;
    printer_t model = Tavik;
    size_t answerLen = 0;
    std::vector<sim::StatusAnswer> statuses;
    bool silent = false;
};

bool ParseUri(const char* uri, Setup& setup)
{
    if (!uri || strncmp(uri, SCHEME, sizeof(SCHEME) - 1) != 0) {
        return false;
    }
    std::string rest = uri + sizeof(SCHEME) - 1;
    const size_t query = rest.find('?');
    setup.folder = rest.substr(0, query);
    if (setup.folder.empty() || setup.folder[0] != '/') {
        return false;
    }
    if (query == std::string::npos) {
        return true;
    }
    std::string params = rest.substr(query + 1);
    size_t start = 0;
    while (start < params.size()) {
        size_t end = params.find('&', start);
        if (end == std::string::npos) {
            end = params.size();
        }
        const std::string item = params.substr(start, end - start);
        const size_t eq = item.find('=');
        const std::string key = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        if (key == "model") {
            if (!sim::ParseModel(value.c_str(), setup.model)) {
                return false;
            }
        } else if (key == "answer") {
            setup.answerLen = strtoul(value.c_str(), nullptr, 10);
        } else if (key == "status") {
            if (!sim::ParseStatuses(value, setup.statuses)) {
                return false;
            }
        } else if (key == "silent") {
            setup.silent = value == "1";
        } else {
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 1) {
        puts("direct tarvotest \"Unknown\" \"Tarvo test printer\"");
        return CUPS_BACKEND_OK;
    }
    if (argc < 6 || argc > 7) {
        fputs("Usage: tarvotest job-id user title copies options [file]\n", stderr);
        return CUPS_BACKEND_FAILED;
    }
    Setup setup;
    if (!ParseUri(getenv("DEVICE_URI"), setup)) {
        fputs("ERROR: tarvotest: bad device URI\n", stderr);
        return CUPS_BACKEND_FAILED;
    }
    const int in = argc == 7 ? open(argv[6], O_RDONLY) : 0;
    const std::string base = setup.folder + "/job-" + argv[1];
    const int store = open((base + ".bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || store < 0) {
        fputs("ERROR: tarvotest: cannot open the job or the store\n", stderr);
        return CUPS_BACKEND_FAILED;
    }

    sim::StreamDecoder decoder(sim::RWBitmapSize(setup.model));
    size_t statusIndex = 0;
    std::vector<uint8_t> chunk(1 << 16);
    for (;;) {
        const ssize_t n = read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        // Store first, so that a test sees every command that was answered.
        sim::WriteAll(store, chunk.data(), static_cast<size_t>(n));
        const size_t before = decoder.Commands().size();
        decoder.Feed(chunk.data(), static_cast<size_t>(n));
        for (size_t k = before; k < decoder.Commands().size() && !setup.silent; ++k) {
            sim::Command& cmd = decoder.Commands()[k];
            std::vector<uint8_t> answer;
            if (cmd.IsStatusRequest()) {
                const sim::StatusAnswer status =
                    setup.statuses.empty() ? sim::StatusAnswer::Ready()
                                           : setup.statuses[std::min(statusIndex, setup.statuses.size() - 1)];
                ++statusIndex;
                answer = status.Bytes();
            } else if (setup.answerLen > 0 && cmd.IsAnswered()) {
                answer.assign(setup.answerLen, 0x06);
            }
            if (!answer.empty() &&
                cupsBackChannelWrite(reinterpret_cast<const char*>(answer.data()), answer.size(), 5.0) > 0) {
                cmd.answered = answer.size();
            }
        }
    }
    decoder.Finish();
    close(store);
    if (in != 0) {
        close(in);
    }

    sim::Result listing;
    listing.commands = decoder.Commands();
    FILE* out = fopen((base + ".txt").c_str(), "w");
    if (!out) {
        return CUPS_BACKEND_FAILED;
    }
    fputs(listing.Listing().c_str(), out);
    return fclose(out) == 0 ? CUPS_BACKEND_OK : CUPS_BACKEND_FAILED;
}
