#include "RasterProc.h"

#include <cups/cups.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Job/ModelTable.h"
#include "Log/log4z.h"
#include "common.h"

RasterProc* RasterProc::s_instance = nullptr;
volatile int* RasterProc::s_Cancel = nullptr;

namespace {

const char kLogFolder[] = "/tmp/vltk_log/";
const char kLogName[] = "cp";
const char kLogFile[] = "cp.log";

// Standard output's buffer.
const size_t kOutputBufferBytes = 64 * 1024;

// A page buffer never grows beyond this, whatever the raster header says.
const unsigned long long kMaxPageBytes = 256ull << 20;

// A header field of an enumeration type as the 32 bits the raster holds:
// a raster file may carry any number there, not only the named ones.
template <class T>
int RawField(const T& field)
{
    static_assert(sizeof(T) == sizeof(int32_t), "raster header fields are 32 bits");
    int32_t value;
    memcpy(&value, &field, sizeof(value));
    return value;
}

} // namespace

RasterProc* RasterProc::CreateInstance(int argc, char** argv, volatile int* sCancel)
{
    if (s_instance) {
        return s_instance;
    }
    s_Cancel = sCancel;
    StatusHandler::s_Cancel = sCancel;
    s_instance = new (std::nothrow) RasterProc(argc, argv);
    return s_instance;
}

// Every job on the machine shares one log file, and every job starts it
// afresh. Whatever mask the scheduler gave us, the log stays readable.
RasterProc::RasterProc(int argc, char** argv)
    : m_fd(0), m_ras(nullptr), m_ppd(nullptr), m_page(0), m_argc(argc), m_argv(argv),
      m_isDocStarted(false), m_isPageFailed(false), m_isLoneFrontFailed(false)
{
    memset(&m_header, 0, sizeof(m_header));
    const mode_t oldMask = umask(022);
    log4z::emptyLogFile(kLogFolder, kLogFile);
    log4z::ILog4zManager* manager = log4z::ILog4zManager::getInstance();
    manager->setLoggerPath(log4z::LOG4Z_MAIN_LOGGER_ID, kLogFolder);
    manager->setLoggerName(log4z::LOG4Z_MAIN_LOGGER_ID, kLogName);
    manager->start();
    umask(oldMask);
}

RasterProc::~RasterProc()
{
    m_pPrinter.reset();
    s_instance = nullptr;
    m_pCmdHandler.reset();
    // Normally the end of document has closed these already.
    CloseInput();
    log4z::ILog4zManager::getInstance()->stop();
}

// A step that runs out of memory fails with a logged reason; the job then
// ends as a failed job instead of the filter ending with an exception.
template <class Step>
bool RasterProc::Guarded(Step step)
{
    try {
        return step();
    } catch (const std::bad_alloc&) {
        // What the step held is given back by now.
        if (m_page > 0) {
            FILTER_LOG(LOG_LEVEL_ERROR, "No memory for page %d.", m_page);
        } else {
            FILTER_LOG(LOG_LEVEL_ERROR, "No memory to start the job.");
        }
        return false;
    }
}

bool RasterProc::Process()
{
    bool goOn = Guarded([this] { return StartDoc(); });
    m_isDocStarted = goOn;
    bool result = false;
    // A failed start of document still takes one page header when the
    // raster stream is open: the tests come in this order.
    while (!IsCancelled() && m_ras && cupsRasterReadHeader2(m_ras, &m_header) && goOn) {
        if (!Guarded([this] { return StartPage(); })) {
            result = false;
            m_isPageFailed = true;
            break;
        }
        goOn = Guarded([this] { return PageProc(); });
        if (!goOn) {
            *s_Cancel = 1;
            m_isPageFailed = true;
        }
        result = Guarded([this] { return EndPage(); });
        if (!result) {
            *s_Cancel = 1;
            m_isPageFailed = true;
        }
        FILTER_LOG(LOG_LEVEL_DEBUG, "******************************Finished page %d ******************************",
                   m_page);
    }
    result = result && goOn;
    if (!Guarded([this] {
            EndDoc();
            return true;
        })) {
        m_isLoneFrontFailed = true;
        CloseInput();
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "EndDoc out and finish job");
    return result;
}

bool RasterProc::JobFailed() const
{
    return !m_isDocStarted || m_page == 0 || m_isPageFailed || m_isLoneFrontFailed;
}

bool RasterProc::StartDoc()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "StartDoc method in.");
    setbuf(stderr, nullptr);
    // Panels go out in pieces of 4096 bytes; a wider buffer gathers them
    // into fewer writes. Setting it flushes whatever the stream held.
    static char s_outputBuffer[kOutputBufferBytes];
    setvbuf(stdout, s_outputBuffer, _IOFBF, sizeof(s_outputBuffer));
    if (!CheckArgc() || !OpenPageStream() || !GetPPD()) {
        return false;
    }
    InitializeSetting(m_argv[5]);
    m_jobInfo.Initialize(m_ppd, m_argv[1]);
    m_pCmdHandler.reset(new CmdHandler(m_jobInfo.Printer()));
    m_statHandler.SetCmdHandler(m_pCmdHandler.get());
    return true;
}

bool RasterProc::CheckArgc()
{
    if (m_argc != 6 && m_argc != 7) {
        FILTER_LOG(LOG_LEVEL_ERROR, "rastertotarvo job-id user title copies options [file]");
        return false;
    }
    return true;
}

bool RasterProc::OpenPageStream()
{
    if (m_argc == 7) {
        m_fd = open(m_argv[6], O_RDONLY);
        if (m_fd < 0) {
            m_fd = 0;
            FILTER_LOG(LOG_LEVEL_ERROR, "ERROR: Unable to open raster file");
            sleep(1);
            return false;
        }
    } else {
        m_fd = 0;
    }
    m_ras = cupsRasterOpen(m_fd, CUPS_RASTER_READ);
    if (!m_ras) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "cupsRasterOpen failed.");
        return false;
    }
    return true;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

bool RasterProc::GetPPD()
{
    m_ppd = ppdOpenFile(getenv("PPD"));
    if (!m_ppd) {
        FILTER_LOG(LOG_LEVEL_ERROR, "The PPD file could not be opened.");
        int line = 0;
        const ppd_status_t status = ppdLastError(&line);
        FILTER_LOG(LOG_LEVEL_DEBUG, "%s on line %d.", ppdErrorString(status), line);
        return false;
    }
    return true;
}

// The PPD's defaults first, then the job's options over them.
void RasterProc::InitializeSetting(const char* OptionSettings)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "InitializeSetting method in.");
    ppdMarkDefaults(m_ppd);
    cups_option_t* options = nullptr;
    const int count = cupsParseOptions(OptionSettings, 0, &options);
    if (count > 0) {
        cupsMarkOptions(m_ppd, count, options);
        cupsFreeOptions(count, options);
    }
}

#pragma GCC diagnostic pop

bool RasterProc::StartPage()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "StartPage method in.");
    ++m_page;
    if (IsCancelled()) {
        return false;
    }
    m_jobInfo.SetPage(m_page);
    m_jobInfo.SetHeader(&m_header);
    LogPageHeader();
    // The printer must be ready before anything of the job is sent.
    if (m_page == 1 && m_jobInfo.Bidirection() && !m_statHandler.Check()) {
        return false;
    }
    if (!m_pPrinter) {
        m_pPrinter = CreatePrinter();
        if (!m_pPrinter) {
            return false;
        }
    }
    m_pPrinter->SetJobInfo(m_jobInfo);
    m_pPrinter->SetCmdHandler(m_pCmdHandler.get());
    return true;
}

void RasterProc::LogPageHeader()
{
    const cups_page_header2_t& h = m_header;
    FILTER_LOG(LOG_LEVEL_DEBUG, "******************************Start Page %d ******************************", m_page);
    FILTER_LOG(LOG_LEVEL_DEBUG, "Duplex = %d", RawField(h.Duplex));
    FILTER_LOG(LOG_LEVEL_DEBUG, "HWResolution = [ %d %d ]", static_cast<int>(h.HWResolution[0]),
               static_cast<int>(h.HWResolution[1]));
    FILTER_LOG(LOG_LEVEL_DEBUG, "ImagingBoundingBox = [ %d %d %d %d ]", static_cast<int>(h.ImagingBoundingBox[0]),
               static_cast<int>(h.ImagingBoundingBox[1]), static_cast<int>(h.ImagingBoundingBox[2]),
               static_cast<int>(h.ImagingBoundingBox[3]));
    FILTER_LOG(LOG_LEVEL_DEBUG, "Margins = [ %d %d ]", static_cast<int>(h.Margins[0]), static_cast<int>(h.Margins[1]));
    FILTER_LOG(LOG_LEVEL_DEBUG, "ManualFeed = %d", RawField(h.ManualFeed));
    FILTER_LOG(LOG_LEVEL_DEBUG, "MediaPosition = %d", static_cast<int>(h.MediaPosition));
    FILTER_LOG(LOG_LEVEL_DEBUG, "NumCopies = %d", static_cast<int>(h.NumCopies));
    FILTER_LOG(LOG_LEVEL_DEBUG, "Orientation = %d", RawField(h.Orientation));
    FILTER_LOG(LOG_LEVEL_DEBUG, "PageSize = [ %d %d ]", static_cast<int>(h.PageSize[0]),
               static_cast<int>(h.PageSize[1]));
    FILTER_LOG(LOG_LEVEL_DEBUG, "cupsWidth = %d", static_cast<int>(h.cupsWidth));
    FILTER_LOG(LOG_LEVEL_DEBUG, "cupsHeight = %d", static_cast<int>(h.cupsHeight));
    FILTER_LOG(LOG_LEVEL_DEBUG, "cupsMediaType = %d", static_cast<int>(h.cupsMediaType));
    FILTER_LOG(LOG_LEVEL_DEBUG, "cupsBitsPerColor = %d", static_cast<int>(h.cupsBitsPerColor));
    FILTER_LOG(LOG_LEVEL_DEBUG, "cupsBitsPerPixel = %d", static_cast<int>(h.cupsBitsPerPixel));
    FILTER_LOG(LOG_LEVEL_DEBUG, "cupsBytesPerLine = %d", static_cast<int>(h.cupsBytesPerLine));
    FILTER_LOG(LOG_LEVEL_DEBUG, "cupsColorOrder = %d", RawField(h.cupsColorOrder));
    FILTER_LOG(LOG_LEVEL_DEBUG, "cupsColorSpace = %d", RawField(h.cupsColorSpace));
    FILTER_LOG(LOG_LEVEL_DEBUG, "cupsCompression = %d", static_cast<int>(h.cupsCompression));
    // The field need not be terminated.
    FILTER_LOG(LOG_LEVEL_DEBUG, "string0 = %.64s", h.cupsString[0]);
}

bool RasterProc::PageProc()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "PageProc method in.");
    std::unique_ptr<xImage> page = CreatePageImage();
    if (!page) {
        return false;
    }
    std::unique_ptr<Render> render = CreateRender();
    if (!render) {
        return false;
    }
    render->RenderPage(page.get());
    render.reset();
    FILTER_LOG(LOG_LEVEL_DEBUG, "Delete render instance.");
    // A ribbon takes the page; without one the page goes here.
    if (!m_pPrinter->SetRibbon(page)) {
        return false;
    }
    // A page cancelled while it was prepared is not printed; its ribbon and
    // page go with the card printer.
    if (IsCancelled()) {
        return false;
    }
    return m_pPrinter->Print();
}

bool RasterProc::CheckPageHeader()
{
    const cups_page_header2_t& h = m_header;
    const unsigned base = ModelOf(m_jobInfo.Printer()).baseDpi;
    if (h.cupsBitsPerColor != 8 || h.cupsBitsPerPixel != 24) {
        FILTER_LOG(LOG_LEVEL_ERROR, "Page not supported: %u bits per colour and %u bits per pixel, not 8 and 24.",
                   h.cupsBitsPerColor, h.cupsBitsPerPixel);
        return false;
    }
    const int colorOrder = RawField(h.cupsColorOrder);
    const int colorSpace = RawField(h.cupsColorSpace);
    if (colorOrder != CUPS_ORDER_CHUNKED) {
        FILTER_LOG(LOG_LEVEL_ERROR, "Page not supported: colour order %d, not chunky.", colorOrder);
        return false;
    }
    if (colorSpace != CUPS_CSPACE_RGB && colorSpace != CUPS_CSPACE_SRGB && colorSpace != CUPS_CSPACE_ADOBERGB) {
        FILTER_LOG(LOG_LEVEL_ERROR, "Page not supported: colour space %d, not RGB, sRGB or Adobe RGB.",
                   colorSpace);
        return false;
    }
    for (unsigned dpi : h.HWResolution) {
        if (dpi < base || dpi > 4 * base) {
            FILTER_LOG(LOG_LEVEL_ERROR, "Page not supported: resolution %u x %u dpi, not %u to %u dpi.",
                       h.HWResolution[0], h.HWResolution[1], base, 4 * base);
            return false;
        }
    }
    if (h.cupsWidth == 0 || h.cupsHeight == 0) {
        FILTER_LOG(LOG_LEVEL_ERROR, "Page not supported: %u x %u dots, an empty page.", h.cupsWidth, h.cupsHeight);
        return false;
    }
    const unsigned long long lineBytes = (static_cast<unsigned long long>(h.cupsWidth) * h.cupsBitsPerPixel + 7) / 8;
    if (h.cupsBytesPerLine != lineBytes) {
        FILTER_LOG(LOG_LEVEL_ERROR, "Bad page header: %u bytes per line for %u dots of %u bits, not %llu.",
                   h.cupsBytesPerLine, h.cupsWidth, h.cupsBitsPerPixel, lineBytes);
        return false;
    }
    const unsigned long long pageBytes = lineBytes * h.cupsHeight;
    if (pageBytes > kMaxPageBytes) {
        FILTER_LOG(LOG_LEVEL_ERROR, "Page too large: %u x %u dots make %llu bytes, more than %llu.", h.cupsWidth,
                   h.cupsHeight, pageBytes, kMaxPageBytes);
        return false;
    }
    return true;
}

// The page is read straight into the rows of its image.
std::unique_ptr<xImage> RasterProc::CreatePageImage()
{
    if (!CheckPageHeader()) {
        return nullptr;
    }
    const unsigned size = m_header.cupsBytesPerLine * m_header.cupsHeight;
    try {
        return ReadPageImage(size);
    } catch (const std::bad_alloc&) {
        FILTER_LOG(LOG_LEVEL_ERROR, "No memory for a page of %u bytes.", size);
        return nullptr;
    }
}

std::unique_ptr<xImage> RasterProc::ReadPageImage(unsigned size)
{
    std::unique_ptr<xImage> pPage(new xImage());
    if (pPage->CreateToFill(m_header.cupsWidth, m_header.cupsHeight, m_header.cupsBitsPerPixel)) {
        const unsigned line = m_header.cupsBytesPerLine;
        bool read = true;
        if (pPage->GetPitch() == line) {
            read = cupsRasterReadPixels(m_ras, pPage->GetBits(), size) == size;
        } else {
            for (unsigned y = 0; read && y < m_header.cupsHeight; ++y) {
                read = cupsRasterReadPixels(m_ras, pPage->GetScanLine(static_cast<int>(y)), line) == line;
            }
        }
        if (!read) {
            FILTER_LOG(LOG_LEVEL_ERROR, "cupsRasterReadPixels error.");
            return nullptr;
        }
        return pPage;
    }
    pPage.reset();
    // No image of that size: the page is read as it comes, and refused.
    std::unique_ptr<byte[]> pBuf(new (std::nothrow) byte[size]());
    if (!pBuf) {
        FILTER_LOG(LOG_LEVEL_ERROR, "No memory for a page of %u bytes.", size);
        return nullptr;
    }
    if (cupsRasterReadPixels(m_ras, pBuf.get(), size) != size) {
        FILTER_LOG(LOG_LEVEL_ERROR, "cupsRasterReadPixels error.");
        return nullptr;
    }
    std::unique_ptr<xImage> pImage(new xImage(pBuf.get(), m_header.cupsBytesPerLine, m_header.cupsWidth,
                                              m_header.cupsHeight, m_header.cupsBitsPerPixel));
    pBuf.reset();
    if (pImage->IsEmpty()) {
        FILTER_LOG(LOG_LEVEL_ERROR, "No memory for the page image.");
        return nullptr;
    }
    return pImage;
}

std::unique_ptr<CardPrinter> RasterProc::CreatePrinter()
{
    const ModelRow* row = FindModel(m_jobInfo.Printer());
    if (!row || !row->makePrinter) {
        FILTER_LOG(LOG_LEVEL_ERROR, "Create printer failed");
        return nullptr;
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "Create printer :%s", row->family);
    return row->makePrinter(m_jobInfo);
}

std::unique_ptr<Render> RasterProc::CreateRender()
{
    const ModelRow* row = FindModel(m_jobInfo.Printer());
    if (!row || !row->makeRender) {
        FILTER_LOG(LOG_LEVEL_ERROR, "Create render failed");
        return nullptr;
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "Create render :%s", row->family);
    return row->makeRender(m_jobInfo);
}

// A card is complete at every page of a simplex job and at the even pages
// of a duplex job; the printer is deleted with its ribbons and pages then.
bool RasterProc::EndPage()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "EndPage method in.");
    const bool cardEnd = m_jobInfo.IsCardEndPage();
    if (cardEnd && m_pPrinter) {
        m_pPrinter.reset();
        FILTER_LOG(LOG_LEVEL_DEBUG, "EndPage Delete printer instance.");
    }
    // A complete card goes to the printer now, not with the next one; bytes
    // that do not get there fail this card.
    if (cardEnd && !m_pCmdHandler->flushOutput()) {
        return false;
    }
    if (m_jobInfo.Bidirection()) {
        if (IsCancelled()) {
            return false;
        }
        if (cardEnd && !m_statHandler.Check()) {
            return false;
        }
    }
    if (IsCancelled()) {
        return false;
    }
    // The printer's pace: a second after every page.
    sleep(1);
    return true;
}

void RasterProc::EndDoc()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "EndDoc method in.");
    // A card printer left over holds the front of a two-sided card whose
    // back never came: it goes out as a one-sided card.
    if (m_pPrinter && !IsCancelled()) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "Only one page but selected duplex, print last page");
        if (!m_pPrinter->PrintSimplex()) {
            m_isLoneFrontFailed = true;
        }
        if (!m_pCmdHandler->flushOutput()) {
            m_isLoneFrontFailed = true;
        } else if (m_jobInfo.Bidirection()) {
            m_statHandler.Check();
        }
    }
    CloseInput();
    if (m_page == 0) {
        FILTER_LOG(LOG_LEVEL_ERROR, "No pages were found.");
    }
}

// Closes what the start of document opened: the PPD, the raster stream and
// the input file (standard input stays open).
void RasterProc::CloseInput()
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (m_ppd) {
        ppdClose(m_ppd);
        m_ppd = nullptr;
    }
#pragma GCC diagnostic pop
    if (m_ras) {
        cupsRasterClose(m_ras);
        m_ras = nullptr;
    }
    if (m_fd > 0) {
        close(m_fd);
        m_fd = 0;
    }
}
