// What the end-to-end tests share: work folders outside /tmp, the shipped
// PPDs and variants of them, and reading what the filter logged.
#ifndef TARVO_TESTS_E2E_E2ESUPPORT_H
#define TARVO_TESTS_E2E_E2ESUPPORT_H

#include <string>
#include <vector>

#include "SimPrinter.h"

namespace e2e {

// A folder of mode 0755, so that the scheduler's lp can read it, removed
// with its contents when the object goes.
class WorkDir : public sim::TempDir {
public:
    WorkDir();
};

// The PPD of a model as the repository ships it ("tavik").
std::string ShippedPpd(const std::string& model);
// A copy of it in the folder with one more ribbon choice whose code is
// given: a ribbon type without ribbon class for a code such as 3.
std::string PpdWithRibbon(const std::string& folder, const std::string& model, const std::string& choice,
                          int code);

// The sample card picture kept in the repository (a landscape PNG).
std::string SamplePicture();
// A PDF of card-sized portrait pages drawn with Ghostscript: colour, black
// text and a pure-black bar on the odd pages, black text alone on the even.
bool MakeCardPdf(const std::string& path, int pages);

// What a run with a log folder of its own logged there.
std::string LogIn(const std::string& logFolder);

size_t Count(const std::string& text, const std::string& what);
inline bool Has(const std::string& text, const std::string& what)
{
    return Count(text, what) > 0;
}

// The command names of a run without its status queries, joined by spaces.
std::string Sequence(const std::vector<sim::Command>& commands, bool withStatus = true);

} // namespace e2e

#endif
