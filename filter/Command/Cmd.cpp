#include "Command/Cmd.h"

#include <cstring>
#include <new>

Cmd::Cmd(int32_t len) : m_pCmd(nullptr), m_len(0)
{
    if (len <= 0) {
        return;
    }
    m_pCmd = new (std::nothrow) byte[len]();
    if (m_pCmd != nullptr) {
        m_len = len;
    }
}

Cmd::Cmd(const Cmd& other) : m_pCmd(nullptr), m_len(0)
{
    if (other.m_pCmd == nullptr) {
        return;
    }
    m_pCmd = new (std::nothrow) byte[other.m_len];
    if (m_pCmd != nullptr) {
        memcpy(m_pCmd, other.m_pCmd, other.m_len);
        m_len = other.m_len;
    }
}

Cmd::Cmd(Cmd&& other) noexcept : m_pCmd(other.m_pCmd), m_len(other.m_len)
{
    other.m_pCmd = nullptr;
    other.m_len = 0;
}

Cmd::~Cmd()
{
    delete[] m_pCmd;
}

byte& Cmd::operator[](int32_t index)
{
    // An empty Cmd has no byte to give; a scratch byte keeps a stray index
    // from touching memory that is not ours.
    static byte s_scratch;
    if (m_pCmd == nullptr) {
        s_scratch = 0;
        return s_scratch;
    }
    if (index < 0) {
        index = 0;
    } else if (index >= m_len) {
        index = m_len - 1;
    }
    return m_pCmd[index];
}
