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

// Results of compressing and inflating a block (those of zlib's calls; the
// block routines of utilities.h add their own checks to the same list).
enum TBlockResult : uint8_t {
  brLengthMismatch = 1,  // the source is not the length the caller expects
  brNoMemory = 2,        // no room for the output
  brCodecNoMemory = 3,   // no memory for the codec itself
  brNoRoom = 4,          // the output does not fit / more data than room
  brDamaged = 5,         // compression: a stream error; inflation: damaged data
  brEmptyOutput = 6,     // compression: nothing came out; inflation: not a stored stream
  brNotZlibStream = 7,   // compression: the output is not a zlib stream
  brOther = 99,
};

// Compresses source into a zlib stream in output (sized to the stream).
// Results: 0 ok, brNoMemory, brCodecNoMemory, brNoRoom, brDamaged, brOther.
uint8_t CodecCompress(const uint8_t* source, size_t length, CodecLevel level, TArrayOfByte& output);
// Inflates one zlib stream into output (room for capacity bytes); produced
// receives the count written.  Results: 0 ok, brCodecNoMemory, brNoRoom,
// brDamaged, brOther.
uint8_t CodecDecompress(const uint8_t* source, size_t length, uint8_t* output, size_t capacity, size_t& produced);
// Inflates the one zlib stream that begins at source, where the stream's
// end is not known: bytes after it are not looked at.  consumed receives
// the stream's length, produced the count written (at most capacity).
// The stream's own checksum is verified.  Results as CodecDecompress.
uint8_t CodecDecompressPrefix(const uint8_t* source, size_t length, uint8_t* output, size_t capacity, size_t& produced,
                              size_t& consumed);
// CRC-32 as zlib's crc32 started from 0.
uint32_t CodecCrc32(const uint8_t* data, size_t length);

}  // namespace engine
