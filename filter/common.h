// Small byte helpers shared by the printer link and the job driver.
#ifndef TARVO_COMMON_H
#define TARVO_COMMON_H

#include <cstdint>

typedef unsigned char byte;

// Frees a byte buffer made with new[] and clears the pointer; a null
// pointer is left alone.
void freeMem(byte** ppBuf);

// The first len bytes (at most four) read as a big-endian unsigned value.
uint32_t ByteToUint(const byte* pBytes, int len);

#endif
