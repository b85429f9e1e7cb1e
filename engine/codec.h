// The one-shot codec behind every stored block and segment: zlib-format
// deflate and inflate of whole buffers and the CRC-32 of every checksum.
// Backed by libdeflate where the build has it (several times faster than
// zlib, and its streams are ordinary zlib streams), else by zlib; tests can
// switch between the two at run time to prove that each reads what the
// other wrote.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/format.h"

namespace engine {

enum class CodecBackend { Libdeflate, Zlib };

// The backend in use is libdeflate when the build has it; a build without
// it keeps zlib whatever is asked.  Switching is for tests and must not
// happen while an operation runs.
void SetCodecBackend(CodecBackend backend);

// Compression levels the level codes stand for.
enum class CodecLevel { Default, Fastest, Best, Stored };

// Compresses source into a zlib stream in output (sized to the stream).
// Results as zlib's: 0 ok, 2 no memory for the output, 3 no memory for the
// compressor, 4 output does not fit, 99 other.
uint8_t CodecCompress(const uint8_t* source, size_t length, CodecLevel level, TArrayOfByte& output);
// Inflates one zlib stream into output (room for capacity bytes); produced
// receives the count written.  Results as zlib's: 0 ok, 3 no memory,
// 4 more data than room, 5 damaged stream.
uint8_t CodecDecompress(const uint8_t* source, size_t length, uint8_t* output, size_t capacity, size_t& produced);
// CRC-32 as zlib's crc32 started from 0.
uint32_t CodecCrc32(const uint8_t* data, size_t length);

}  // namespace engine
