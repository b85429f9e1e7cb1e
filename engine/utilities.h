// Small routines shared by the engine and the front ends: the stored-stream
// compression wrappers, whole-file reads and writes, file size, byte-pattern
// search, attribute and cipher texts, ratios, padding, the password test,
// folder-tree deletion and the reconstruction utility launch.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/format.h"

namespace engine {

// Compresses source (whose length must equal expectedLength) into the stored
// stream form (zlib stream, first byte 0x78 stored as 0x70).  Level codes:
// 1 fastest, 2 best, 3 stored, anything else zlib's default.  Results: 0 ok,
// or a TBlockResult (codec.h): brLengthMismatch, brNoMemory,
// brCodecNoMemory, brNoRoom, brDamaged (a stream error), brEmptyOutput,
// brNotZlibStream (first byte not 0x78), brOther.
uint8_t CompressDataBlock(const uint8_t* source, size_t sourceLength, uint32_t expectedLength, TArrayOfByte& output,
                          uint32_t& outputLength, int levelCode, bool verbose = false);
inline uint8_t CompressDataBlock(const TArrayOfByte& source, uint32_t expectedLength, TArrayOfByte& output,
                                 uint32_t& outputLength, int levelCode, bool verbose = false) {
  return CompressDataBlock(source.data(), source.size(), expectedLength, output, outputLength, levelCode, verbose);
}
// Inflates a stored stream.  decompressedLength: in the expected size, out
// zlib's count; the output keeps the expected length.  Results: 0 ok, or a
// TBlockResult (codec.h): brLengthMismatch, brNoMemory, brCodecNoMemory,
// brNoRoom, brDamaged, brEmptyOutput (first byte not 0x70), brOther.  The
// source is left as it was.
uint8_t DecompressDataBlock(uint8_t* source, size_t sourceLength, uint32_t expectedSourceLength, TArrayOfByte& output,
                            uint32_t& decompressedLength);
inline uint8_t DecompressDataBlock(TArrayOfByte& source, uint32_t expectedSourceLength, TArrayOfByte& output,
                                   uint32_t& decompressedLength) {
  return DecompressDataBlock(source.data(), source.size(), expectedSourceLength, output, decompressedLength);
}

enum TReadWholeFileResult : uint8_t {
  rwMissing = 1,
  rwCannotOpen = 2,
  rwNoLength = 3,
  rwNoMemory = 4,
  rwCannotRead = 5
};
enum TWriteWholeFileResult : uint8_t { wwCannotDelete = 1, wwCannotCreate = 2, wwCannotOpen = 3, wwCannotWrite = 4 };
// 0 or a TReadWholeFileResult.
uint8_t ReadWholeFile(const std::string& path, TArrayOfByte& output, bool verbose);
// 0 or a TWriteWholeFileResult.
uint8_t WriteWholeFile(const std::string& path, const TArrayOfByte& bytes, bool verbose);
// -1 missing, -3 size cannot be taken; lengths of 2 GiB or more are negative.
int64_t QueryFileSize(const std::string& path);
// 1 found (position in foundPosition), 0 not found.  Pattern byte 0 matches any byte.
int FindBytePattern(const uint8_t* data, int64_t dataLength, std::string_view pattern, int64_t patternLength,
                    int64_t firstPosition, int64_t endPosition, int64_t& foundPosition);
std::string AttributesToText(uint32_t attributes);
std::string CipherMethodName(uint8_t cipherCode);
uint32_t ComputeCompressionRatio(uint64_t sizeBefore, uint64_t sizeAfter);
// mode 0 right-aligned, 1 left-aligned, other modes only spaces.
std::string PadText(const std::string& text, uint8_t mode, size_t width);
// True when the password has more than 7 UTF-16 code units.
bool IsPasswordStrong(const std::string& password);
// True when the cipher's key can hold the whole password: at most 256
// UTF-16 code units.  Front ends refuse a longer one before they start.
bool IsPasswordWithinKeyLimit(const std::string& password);
uint8_t SetByteBit(uint8_t value, uint32_t bit);
bool DeleteFolderTree(const std::string& path);
enum TLaunchResult : uint8_t { luMissing = 1 };
// The reconstruction utility beside the running program (drive form).
std::string ReconstructionUtilityPath();
// Starts the utility with the parameter text (one argument) the host's way
// (platform::RunConsoleProgram): 0 started, or luMissing.
uint8_t LaunchReconstructionUtility(const std::string& parameters);

// Length of a path's folder part: up to and including its last backslash or
// ':' (0 when it has neither).
size_t FolderPartLength(std::string_view path);

// A name or path as it may be printed: every control character (U+0000 to
// U+001F and U+007F) is shown as \x and two upper-case hexadecimal digits,
// so a stored or host name cannot move the cursor, recolour or retitle the
// terminal or fake output lines.  Everything else is unchanged.
std::string EscapeControlCharacters(std::string_view text);

// The extension of the name part of a path (after its last backslash or
// slash), full stop included, lower-cased; empty when the name has none.
std::string LowerExtension(std::string_view path);

// ASCII letters folded to lower case; everything else unchanged.
std::string LowerAscii(std::string_view text);
std::u16string LowerAscii(std::u16string_view text);

}  // namespace engine
