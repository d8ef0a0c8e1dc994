/*
 * Supplies PPD files to tests and opens them through libcups. Fixture PPDs are built as text by
 * PpdText, written by WritePpd into a TempDir and opened by Ppd, which can mark the defaults and
 * then the job options on the opened file. TempDir makes a unique folder under TMPDIR or /tmp and
 * deletes the whole tree when it is destroyed, so fixture files written into it go away with it.
 */
#include "PpdFixture.h"

#include <cups/cups.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <ftw.h>
#include <unistd.h>

#ifndef TARVO_PPD_DIR
#error "TARVO_PPD_DIR must name the repository's ppd folder"
#endif

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace ppdfixture {

std::string ShippedPpd(const std::string& file)
{
    return std::string(TARVO_PPD_DIR) + "/" + file;
}

TempDir::TempDir()
{
    const char* base = getenv("TMPDIR");
    // An empty TMPDIR counts as unset; mkdtemp replaces the six X with a unique suffix.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarvo-test-XXXXXX";
    // mkdtemp rewrites its argument in place, so the pattern is copied into a writable,
    // NUL-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = buffer.data();
}

namespace {
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}
} // namespace

TempDir::~TempDir()
{
    // FTW_DEPTH visits a folder's contents before the folder itself, so remove finds each folder
    // already empty; FTW_PHYS removes symbolic links rather than following them out of the tree.
    nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string PpdText(int modelNumber, const std::vector<Option>& options)
{
    std::ostringstream text;
    text << "*PPD-Adobe: \"4.3\"\n"
         << "*FormatVersion: \"4.3\"\n"
         << "*LanguageVersion: English\n"
         << "*LanguageEncoding: ISOLatin1\n"
         << "*ModelName: \"Fixture\"\n"
         << "*NickName: \"Fixture\"\n"
         << "*cupsModelNumber: " << modelNumber << "\n";
    for (const Option& option : options) {
        std::string def = option.defaultChoice;
        // An option with no choices and no default gets a default line with an empty value.
        if (def.empty() && !option.choices.empty()) {
            def = option.choices.front().name;
        }
        text << "*OpenUI *" << option.keyword << "/" << option.keyword << ": PickOne\n"
             << "*Default" << option.keyword << ": " << def << "\n";
        for (const Choice& choice : option.choices) {
            text << "*" << option.keyword << " " << choice.name << "/" << choice.name << ": \"" << choice.code
                 << "\"\n";
        }
        text << "*CloseUI: *" << option.keyword << "\n";
    }
    return text.str();
}

std::string WritePpd(const TempDir& dir, int modelNumber, const std::vector<Option>& options)
{
    // The counter gives each call in the process a new name, fixture1.ppd, fixture2.ppd and so on,
    // even across different folders.
    static int s_count = 0;
    std::string path = dir.File("fixture" + std::to_string(++s_count) + ".ppd");
    // The temporary stream is closed at the end of this statement, so the file is written out
    // before its path is returned.
    std::ofstream(path) << PpdText(modelNumber, options);
    return path;
}

Ppd::Ppd(const std::string& path, bool mark, const std::string& jobOptions)
    : m_ppd(ppdOpenFile(path.c_str()))
{
    if (!m_ppd) {
        int line = 0;
        ppd_status_t status = ppdLastError(&line);
        throw std::runtime_error(path + ": " + ppdErrorString(status) + " on line " + std::to_string(line));
    }
    if (mark) {
        // Defaults are marked first, so the job options marked next override them.
        ppdMarkDefaults(m_ppd);
        cups_option_t* parsed = nullptr;
        int count = cupsParseOptions(jobOptions.c_str(), 0, &parsed);
        if (count > 0) {
            cupsMarkOptions(m_ppd, count, parsed);
            cupsFreeOptions(count, parsed);
        }
    }
}

Ppd::~Ppd()
{
    ppdClose(m_ppd);
}

} // namespace ppdfixture
