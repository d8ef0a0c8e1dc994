// One printer command: an owned, zero-filled byte buffer. An empty Cmd
// (no buffer) is how a command maker reports that building failed.
#ifndef TARVO_COMMAND_CMD_H
#define TARVO_COMMAND_CMD_H

#include <cstdint>

#include "common.h"

class Cmd {
public:
    explicit Cmd(int32_t len);
    Cmd(const Cmd& other);
    Cmd(Cmd&& other) noexcept;
    ~Cmd();
    Cmd& operator=(const Cmd&) = delete;
    Cmd& operator=(Cmd&&) = delete;

    // The byte at index, clamped to the buffer: below 0 gives the first
    // byte, at or past the end the last one. Only a non-empty Cmd is indexed.
    byte& operator[](int32_t index);

    operator byte*() const { return m_pCmd; }
    byte* Data() const { return m_pCmd; }
    int32_t GetLen() const { return m_len; }
    bool IsEmpty() const { return m_pCmd == nullptr; }

private:
    byte* m_pCmd;
    int32_t m_len;
};

#endif
