// Byte vectors for the command tests, written as the printer manuals do.
#ifndef TARVO_TESTS_FILTER_COMMAND_HEX_H
#define TARVO_TESTS_FILTER_COMMAND_HEX_H

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Command/Cmd.h"

// Vectors of bytes, compared whole with ==, so a length difference fails as surely as a wrong
// byte.
typedef std::vector<uint8_t> Bytes;

// "1B 50 01" followed by zeros up to len bytes (len 0: no padding).
inline Bytes Hex(const std::string& text, size_t len = 0)
{
    Bytes out;
    std::istringstream in(text);
    std::string word;
    // Each whitespace-separated word is read as base 16 and cast to one byte, so "1B" gives 0x1B
    // and a longer word keeps only its low byte.
    while (in >> word) {
        out.push_back(static_cast<uint8_t>(strtoul(word.c_str(), nullptr, 16)));
    }
    // Padding only lengthens: text with more bytes than len is returned whole.
    if (out.size() < len) {
        out.resize(len, 0);
    }
    return out;
}

inline Bytes Ascii(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

inline Bytes BytesOf(const Cmd& cmd)
{
    return cmd.IsEmpty() ? Bytes() : Bytes(cmd.Data(), cmd.Data() + cmd.GetLen());
}

inline std::string ToHex(const Bytes& bytes)
{
    std::string out;
    // Four chars hold two hex digits, the space and the terminator; every byte, the last included,
    // leaves a trailing space.
    char buf[4];
    for (uint8_t b : bytes) {
        snprintf(buf, sizeof(buf), "%02X ", b);
        out += buf;
    }
    return out;
}

#endif
