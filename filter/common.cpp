/*
 * Byte-buffer helpers: freeMem releases a new[] buffer and nulls its pointer, and ByteToUint packs
 * bytes big-endian.
 */
#include "common.h"

void freeMem(byte** ppBuf)
{
    if (ppBuf == nullptr || *ppBuf == nullptr) {
        return;
    }
    delete[] *ppBuf;
    *ppBuf = nullptr;
}

uint32_t ByteToUint(const byte* pBytes, int len)
{
    if (pBytes == nullptr || len <= 0) {
        return 0;
    }
    // For example, {0x12, 0x34} with len 2 gives 0x1234.
    const int n = len < 4 ? len : 4;
    uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
        value += static_cast<uint32_t>(pBytes[i]) << (8 * (n - 1 - i));
    }
    return value;
}
