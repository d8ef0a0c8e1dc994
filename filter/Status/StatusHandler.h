// Reads the printer's 40-byte status answer and waits until the printer
// is ready to take a card.
#ifndef TARVO_STATUS_STATUSHANDLER_H
#define TARVO_STATUS_STATUSHANDLER_H

#include <cstdint>

#include "common.h"

class CmdHandler;

// The status answer as it comes from the printer; words are big-endian.
typedef struct _PTR_STATUS_COMMAND {
    byte Header[8];
    byte Chs_tmp[4];
    byte Head_tmp[4];
    byte Htr_tmp[4];
    byte Stat_main[4];
    byte Stat_sub[4];
    byte Stat_erro[4];
    byte Stat_wrn[4];
    byte Code_main;
    byte Code_sub;
    byte SPI_subcpu;
    byte Ptr_buff;
} PTR_STATUS_COMMAND;

class StatusHandler {
public:
    static const int STATUS_LEN = 40;

    // The job's cancel flag, 0 while the job runs; set by the job driver.
    static volatile int* s_Cancel;

    StatusHandler();
    ~StatusHandler();

    void SetCmdHandler(CmdHandler* pCmdHandler);

    // One status query; false when no whole answer came.
    bool GetStatus();
    // Polls once a second until the printer is ready (true), a query fails
    // or the job is cancelled (false).
    bool Check();

    byte& operator[](int index);
    operator const byte*() const { return m_status; }
    const byte* Data() const { return m_status; }
    int GetLen() const { return STATUS_LEN; }

    uint32_t MainStatus() const;
    uint32_t ErrorStatus() const;
    uint32_t WarningStatus() const;
    bool HasError() const;
    bool HasWarning() const;
    int RemainBuf() const;
    bool IsBufEnough() const;

private:
    bool IsCancelled() const;
    bool IsReady() const;

    byte m_status[STATUS_LEN];
    PTR_STATUS_COMMAND m_ptrStatus;
    CmdHandler* m_pCmdHandler;
};

#endif
