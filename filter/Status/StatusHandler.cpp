/*
 * Queries the printer through the CmdHandler given to SetCmdHandler, keeps the raw 40-byte answer
 * in m_status with a structured copy in m_ptrStatus, and decodes its big-endian words with
 * ByteToUint. Check repeats GetStatus once a second and judges each answer with IsReady: the error
 * word must be the no-error value, more than one buffer must be free, and the main status must be
 * outside the busy list.
 */
#include "Status/StatusHandler.h"

#include <cstring>
#include <unistd.h>

#include "Command/CmdHandler.h"
#include "Log/log4z.h"

// The memcpy into m_ptrStatus copies exactly one answer only because the struct holds 40 single
// bytes.
static_assert(sizeof(PTR_STATUS_COMMAND) == StatusHandler::STATUS_LEN, "status answer is 40 bytes");

volatile int* StatusHandler::s_Cancel = nullptr;

namespace {

const uint32_t NO_ERROR_WORD = 0x45000000u;
const uint32_t NO_WARNING_WORD = 0x57000000u;
// Main status words of a printer that cannot take a card yet.
const uint32_t BUSY_WORDS[] = {0x4D000101u, 0x4D000A01u};

} // namespace

StatusHandler::StatusHandler() : m_pCmdHandler(nullptr)
{
    memset(m_status, 0, sizeof(m_status));
    memset(&m_ptrStatus, 0, sizeof(m_ptrStatus));
}

StatusHandler::~StatusHandler()
{
}

void StatusHandler::SetCmdHandler(CmdHandler* pCmdHandler)
{
    m_pCmdHandler = pCmdHandler;
}

bool StatusHandler::GetStatus()
{
    if (m_pCmdHandler == nullptr) {
        return false;
    }
    // len goes in as the buffer size and comes back as the number of bytes received.
    int len = STATUS_LEN;
    // Only a whole answer is decided on; bytes of an earlier answer never are.
    if (!m_pCmdHandler->GetStatus(m_status, len) || len != STATUS_LEN) {
        return false;
    }
    memcpy(&m_ptrStatus, m_status, sizeof(m_ptrStatus));
    FILTER_LOG(LOG_LEVEL_DEBUG, "Main status: 0x%08x, Remain buf: %d", MainStatus(), RemainBuf());
    FILTER_LOG(LOG_LEVEL_DEBUG, "Error status: 0x%08x, Warning: 0x%08x", ErrorStatus(), WarningStatus());
    return true;
}

bool StatusHandler::IsCancelled() const
{
    return s_Cancel != nullptr && *s_Cancel != 0;
}

bool StatusHandler::IsReady() const
{
    if (HasError() || !IsBufEnough()) {
        return false;
    }
    const uint32_t main = MainStatus();
    for (uint32_t busy : BUSY_WORDS) {
        if (main == busy) {
            return false;
        }
    }
    return true;
}

bool StatusHandler::Check()
{
    // The cancel flag is read before each one-second wait. A cancel that arrives during the wait
    // is seen only if the next answer is not ready, and even a printer that is already ready costs
    // one wait.
    while (!IsCancelled()) {
        sleep(1);
        if (!GetStatus()) {
            return false;
        }
        if (IsReady()) {
            return true;
        }
    }
    return false;
}

byte& StatusHandler::operator[](int index)
{
    // Out-of-range indexes clamp instead of failing: -3 reads byte 0, and 40 reads byte 39.
    if (index < 0) {
        index = 0;
    } else if (index >= STATUS_LEN) {
        index = STATUS_LEN - 1;
    }
    return m_status[index];
}

uint32_t StatusHandler::MainStatus() const
{
    return ByteToUint(m_ptrStatus.Stat_main, 4);
}

uint32_t StatusHandler::ErrorStatus() const
{
    return ByteToUint(m_ptrStatus.Stat_erro, 4);
}

uint32_t StatusHandler::WarningStatus() const
{
    return ByteToUint(m_ptrStatus.Stat_wrn, 4);
}

bool StatusHandler::HasError() const
{
    return ErrorStatus() != NO_ERROR_WORD;
}

bool StatusHandler::HasWarning() const
{
    return WarningStatus() != NO_WARNING_WORD;
}

int StatusHandler::RemainBuf() const
{
    return m_ptrStatus.Ptr_buff;
}

bool StatusHandler::IsBufEnough() const
{
    return m_ptrStatus.Ptr_buff > 1;
}
