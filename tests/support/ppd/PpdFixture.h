// PPD fixtures for tests: the shipped PPDs and small PPDs written on the fly,
// opened and marked through libcups the way the job driver does it.
#ifndef TARVO_TESTS_SUPPORT_PPD_PPDFIXTURE_H
#define TARVO_TESTS_SUPPORT_PPD_PPDFIXTURE_H

#include <cups/ppd.h>

#include <string>
#include <vector>

namespace ppdfixture {

// Path of a PPD shipped in the repository's ppd/ folder ("tavik.ppd").
std::string ShippedPpd(const std::string& file);

// A private temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// One option of a written PPD: its choices as name and code string, and the
// name of its default choice (the first choice when empty).
struct Choice {
    std::string name;
    std::string code;
};
struct Option {
    std::string keyword;
    std::vector<Choice> choices;
    std::string defaultChoice;
};

// Text of a PPD that libcups reads, with the model number and options given.
std::string PpdText(int modelNumber, const std::vector<Option>& options);

// An open PPD, closed on destruction.
class Ppd {
public:
    // Opens the file; with mark, marks its defaults and then the job options
    // ("Key=Choice Key2=Choice", cupsParseOptions syntax).
    explicit Ppd(const std::string& path, bool mark = true, const std::string& jobOptions = "");
    ~Ppd();
    Ppd(const Ppd&) = delete;
    Ppd& operator=(const Ppd&) = delete;
    ppd_file_t* get() const { return m_ppd; }

private:
    ppd_file_t* m_ppd;
};

// Writes PpdText into a file of the folder and returns its path.
std::string WritePpd(const TempDir& dir, int modelNumber, const std::vector<Option>& options);

} // namespace ppdfixture

#endif
