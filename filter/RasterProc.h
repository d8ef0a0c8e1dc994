// The job driver: runs one print job from the scheduler's arguments to the
// end of the document. It opens the raster stream and the queue's PPD, has
// the job settings read, and drives the pages through the model's renderer
// and card printer. One per process.
#ifndef TARVO_RASTERPROC_H
#define TARVO_RASTERPROC_H

#include <cups/ppd.h>
#include <cups/raster.h>

#include <memory>

#include "Command/CmdHandler.h"
#include "Image/ximage.h"
#include "Job/JobInfo.h"
#include "Printer/CardPrinter.h"
#include "Render/Render.h"
#include "Status/StatusHandler.h"

class RasterProc {
public:
    static RasterProc* s_instance;
    // The job's cancel flag, 0 while the job runs.
    static volatile int* s_Cancel;

    // The one job driver of the process, made on the first call with the
    // program's arguments and the cancel flag; null when it cannot be made.
    static RasterProc* CreateInstance(int argc, char** argv, volatile int* sCancel);
    ~RasterProc();
    RasterProc(const RasterProc&) = delete;
    RasterProc& operator=(const RasterProc&) = delete;

    // Runs the whole job; true when a page was taken and the last page was
    // processed and ended well.
    bool Process();
    // Whether the job went wrong in a way the scheduler should hear of:
    // the start of document failed, no page came, a page failed, or the
    // front left alone at the end could not be printed.
    bool JobFailed() const;

private:
    RasterProc(int argc, char** argv);

    // Runs one step of the job; false when the step fails or runs out of
    // memory, which is logged.
    template <class Step>
    bool Guarded(Step step);

    bool StartDoc();
    bool StartPage();
    bool PageProc();
    bool EndPage();
    void EndDoc();
    void CloseInput();

    bool CheckArgc();
    bool OpenPageStream();
    bool GetPPD();
    void InitializeSetting(const char* OptionSettings);
    // The page's pixels as an image of its own; null when the page cannot
    // be taken.
    std::unique_ptr<xImage> CreatePageImage();
    std::unique_ptr<xImage> ReadPageImage(unsigned size);
    // Whether the page header describes a page this filter can take,
    // before any buffer is sized from it.
    bool CheckPageHeader();
    std::unique_ptr<CardPrinter> CreatePrinter();
    std::unique_ptr<Render> CreateRender();
    void LogPageHeader();
    bool IsCancelled() const { return s_Cancel && *s_Cancel != 0; }

    int m_fd;
    cups_raster_t* m_ras;
    cups_page_header2_t m_header;
    ppd_file_t* m_ppd;
    int m_page;
    JobInfo m_jobInfo;
    StatusHandler m_statHandler;
    std::unique_ptr<CardPrinter> m_pPrinter;
    int m_argc;
    char** m_argv;
    std::unique_ptr<CmdHandler> m_pCmdHandler;

    bool m_isDocStarted;
    bool m_isPageFailed;
    bool m_isLoneFrontFailed;
};

#endif
