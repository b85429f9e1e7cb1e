// Small routines shared by the engine and the front ends.
#include "engine/utilities.h"

#include <memory>
#include <new>
#include <stdexcept>

#include "engine/codec.h"
#include "platform/platform.h"

namespace engine {

namespace {

// Diagnostic and error lines of the file routines go to standard output.
void WriteLine(const std::string& text) { platform::WriteStandardOutput(text + "\n"); }

}  // namespace

// outputLength is zeroed first, so a length mismatch or a codec failure reports 0, while the
// empty-output and non-zlib cases return after it holds the output's size.
uint8_t CompressDataBlock(const uint8_t* source, size_t sourceLength, uint32_t expectedLength, TArrayOfByte& output,
                          uint32_t& outputLength, int levelCode, bool verbose) {
  outputLength = 0;
  if (sourceLength != expectedLength) {
    if (verbose)
      WriteLine("DEBUG >>> Input parameters mismatch.(" + std::to_string(sourceLength) + " / " +
                std::to_string(expectedLength) + ")");
    return brLengthMismatch;
  }
  CodecLevel level;
  switch (levelCode) {
    case 1: level = CodecLevel::Fastest; break;
    case 2: level = CodecLevel::Best; break;
    case 3: level = CodecLevel::Stored; break;
    // Any code other than 1 to 3, such as 0 or 7, selects the codec's default level.
    default: level = CodecLevel::Default; break;
  }
  // A nonzero codec result is passed through unchanged.
  if (const uint8_t result = CodecCompress(source, expectedLength, level, output)) return result;
  outputLength = uint32_t(output.size());
  if (output.empty()) return brEmptyOutput;
  // The first byte is checked as a zlib header byte before it is overwritten with the
  // stored-stream marker; DecompressDataBlock puts 0x78 back before inflating.
  if (output[0] != 0x78) return brNotZlibStream;
  output[0] = kStoredStreamFirstByte;
  return 0;
}

uint8_t DecompressDataBlock(uint8_t* source, size_t sourceLength, uint32_t expectedSourceLength, TArrayOfByte& output,
                            uint32_t& decompressedLength) {
  // The length check comes before output is cleared, so a mismatch leaves output as it was.
  if (sourceLength != expectedSourceLength) return brLengthMismatch;
  output.clear();
  // decompressedLength enters as the expected size and sets output's length. Output keeps that
  // length even when the codec produces fewer bytes.
  if (!TryResize(output, decompressedLength)) return brNoMemory;
  // An empty source has no first byte, so it cannot be a stored stream.
  if (sourceLength == 0 || source[0] != kStoredStreamFirstByte) return brEmptyOutput;
  size_t produced = 0;
  // The caller's buffer is patched to a real zlib header only for the codec call and its marker is
  // restored right after, whatever the result.
  source[0] = 0x78;
  const uint8_t result = CodecDecompress(source, sourceLength, output.data(), output.size(), produced);
  source[0] = kStoredStreamFirstByte;
  // Set to the codec's count on failure too.
  decompressedLength = uint32_t(produced);
  return result;
}

uint8_t ReadWholeFile(const std::string& path, TArrayOfByte& output, bool verbose) {
  if (!platform::FileExists(path)) {
    if (verbose) WriteLine("ERROR: File not found " + platform::DisplayPath(path) + ".");
    return rwMissing;
  }
  // After the handle is opened, every failure closes it before returning.
  std::unique_ptr<platform::File> file = platform::File::Open(path, platform::OpenMode::Read);
  if (!file) {
    if (verbose) WriteLine("ERROR: Unable to open file " + platform::DisplayPath(path) + ".");
    return rwCannotOpen;
  }
  // Lengths are 32-bit: a file of 2 GiB or more cannot be read whole.
  const int64_t size = file->SeekEnd32();
  if (size < 0) {
    if (verbose) WriteLine("ERROR: Unable to obtain file size " + platform::DisplayPath(path) + ".");
    file->Close();
    return rwNoLength;
  }
  bool allocated = true;
  try {
    output.clear();
    output.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    allocated = false;
  } catch (const std::length_error&) {
    allocated = false;
  }
  if (!allocated) {
    if (verbose) WriteLine("ERROR: Out of memory.");
    file->Close();
    return rwNoMemory;
  }
  // SeekEnd32 left the position at the end, so it must return to 0; a short read counts as
  // failure.
  if (file->Seek(0) != 0 || file->Read(output.data(), output.size()) != output.size()) {
    if (verbose) WriteLine("ERROR: Error reading file " + platform::DisplayPath(path) + ".");
    file->Close();
    return rwCannotRead;
  }
  file->Close();
  return 0;
}

uint8_t WriteWholeFile(const std::string& path, const TArrayOfByte& bytes, bool verbose) {
  // An existing file is removed first, so the new content never mixes with old bytes.
  if (platform::FileExists(path) && !platform::DeleteFile(path)) {
    if (verbose) WriteLine("ERROR:Unable to delete file " + platform::DisplayPath(path) + ".");
    return wwCannotDelete;
  }
  {
    // The file is created and closed in its own scope, then opened again for writing.
    std::unique_ptr<platform::File> created = platform::File::Create(path);
    if (!created) {
      if (verbose) WriteLine("ERROR: Unable to create file " + platform::DisplayPath(path) + ".");
      return wwCannotCreate;
    }
    created->Close();
  }
  std::unique_ptr<platform::File> file = platform::File::Open(path, platform::OpenMode::Write);
  if (!file) {
    if (verbose) WriteLine("ERROR: Unable to open file " + platform::DisplayPath(path) + ".");
    return wwCannotOpen;
  }
  // On a short write the partly written file stays in place.
  if (file->Write(bytes.data(), bytes.size()) != bytes.size()) {
    if (verbose) WriteLine("ERROR: Error while writing data to file " + platform::DisplayPath(path) + ".");
    file->Close();
    return wwCannotWrite;
  }
  file->Close();
  return 0;
}

int64_t QueryFileSize(const std::string& path) {
  if (!platform::FileExists(path)) return -1;
  std::unique_ptr<platform::File> file = platform::File::Open(path, platform::OpenMode::Read);
  if (!file) return -3;
  const int64_t size = file->SeekEnd32();
  // The handle is closed on every path (the File object closes it too).
  file->Close();
  // Only -1 from SeekEnd32 maps to -3; other negative sizes are returned as they are.
  if (size == -1) return -3;
  return size;
}

int FindBytePattern(const uint8_t* data, int64_t dataLength, std::string_view pattern, int64_t patternLength,
                    int64_t firstPosition, int64_t endPosition, int64_t& foundPosition) {
  // An empty pattern, one longer than the text given, or a negative start
  // position would make the comparison read outside its buffers.
  if (data == nullptr || patternLength <= 0 || uint64_t(patternLength) > pattern.size() || firstPosition < 0 ||
      dataLength < 0)
    return 0;
  // The last start is min(endPosition, dataLength) minus patternLength, so endPosition is
  // exclusive. Example: dataLength 10, patternLength 3, endPosition 8 gives 5, so a match covers
  // bytes 5 to 7 at most.
  int64_t lastPosition = endPosition - patternLength;
  if (dataLength - patternLength < lastPosition) lastPosition = dataLength - patternLength;
  // Rejects a start that leaves no room for the pattern, e.g. firstPosition 8 with patternLength 3
  // in 10 bytes.
  if (firstPosition + patternLength > dataLength || lastPosition > dataLength || lastPosition < firstPosition ||
      firstPosition > dataLength)
    return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(pattern.data());
  for (int64_t position = firstPosition; position <= lastPosition; ++position) {
    int64_t k = 0;
    while (k < patternLength && (bytes[k] == 0 || bytes[k] == data[position + k])) ++k;
    if (k == patternLength) {
      // The lowest match is returned; foundPosition is left untouched when nothing matches.
      foundPosition = position;
      return 1;
    }
  }
  return 0;
}

std::string AttributesToText(uint32_t attributes) {
  switch (attributes) {
    case 1:
    case 17: return "r---";
    case 2:
    case 18:
    case 8210: return "--h-";
    case 4:
    case 20:
    case 8212: return "---s";
    case 6:
    case 22:
    case 8214:
    case 9238: return "--hs";
    case 16:
    case 128:
    case 8208: return "----";
    case 19:
    case 8211: return "r-h-";
    case 21: return "r--s";
    case 32:
    case 48:
    case 8224: return "-a--";
    case 33:
    case 8225: return "ra--";
    case 34:
    case 50:
    case 8226: return "-ah-";
    case 35: return "rah-";
    case 36: return "-a-s";
    case 38:
    case 8230: return "-ahs";
    case 39:
    case 55:
    case 8231: return "rahs";
    case 2066: return "-h-c";
    // Only the listed values have a text; any other, such as 0 or 5, gives "U:" and its decimal
    // value, e.g. "U:5".
    default: return "U:" + std::to_string(attributes);
  }
}

std::string CipherMethodName(uint8_t cipherCode) {
  switch (cipherCode) {
    // Code 0 gives an empty name, and every code above 1 gives "Unknown".
    case 0: return "";
    case 1: return "RC4";
    default: return "Unknown";
  }
}

uint32_t ComputeCompressionRatio(uint64_t sizeBefore, uint64_t sizeAfter) {
  if (sizeBefore == 0) return 100;
  // Truncated percentage of after over before: 1000 to 250 gives 25, and 100 to 150 gives 150.
  return uint32_t(sizeAfter * 100 / sizeBefore);
}

std::string PadText(const std::string& text, uint8_t mode, size_t width) {
  // Text at or over width is returned whole, never cut.
  if (text.size() >= width) return text;
  std::string result(width, ' ');
  // For "ab" at width 5: mode 0 gives "   ab", mode 1 "ab   ", any other mode five spaces.
  if (mode == 0)
    result.replace(width - text.size(), text.size(), text);
  else if (mode == 1)
    result.replace(0, text.size(), text);
  return result;
}

// More than 7 means at least 8 UTF-16 code units, not bytes.
bool IsPasswordStrong(const std::string& password) { return platform::Utf16Length(password) > 7; }

bool IsPasswordWithinKeyLimit(const std::string& password) { return platform::Utf16Length(password) <= 256; }

// The bit number is taken modulo 32, so bit 33 sets bit 1 (0 becomes 2), and bits 8 to 31 are lost
// in the cast back to a byte, leaving value unchanged.
uint8_t SetByteBit(uint8_t value, uint32_t bit) { return uint8_t(uint32_t(value) | (uint32_t(1) << (bit % 32))); }

bool DeleteFolderTree(const std::string& path) {
  // The path must fit 254 characters (a 256-unit buffer with its double
  // terminator); longer paths are refused rather than cut.
  try {
    if (path.empty() || platform::Utf16Length(path) > 254) return false;
    // The tree goes to the trash rather than being erased. Success needs neither a folder nor a
    // file left at path, and any exception from the platform calls gives false.
    if (!platform::MoveToTrash(path)) return false;
    return !platform::DirectoryExists(path) && !platform::FileExists(path);
  } catch (...) {
    return false;
  }
}

std::string ReconstructionUtilityPath() {
  // The folder keeps its case; the name is the host's form of the
  // utility's ("zrbxru32.exe" on Windows, where names are looked up in lower
  // case, "ZRBXRU32" beside the Linux programs).
  return platform::ProgramFolder() + platform::ExecutableFileName("ZRBXRU32");
}

uint8_t LaunchReconstructionUtility(const std::string& parameters) {
  const std::string path = ReconstructionUtilityPath();
  if (!platform::FileExists(path)) return luMissing;
  // The program's own outcome is not reported: 0 only means the file existed and the run was
  // requested.
  platform::RunConsoleProgram(path, parameters);
  return 0;
}

std::string LowerAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return result;
}

std::u16string LowerAscii(std::u16string_view text) {
  std::u16string result(text);
  for (char16_t& c : result)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return result;
}

size_t FolderPartLength(std::string_view path) {
  // A forward slash does not count here: "C:\a\b.txt" gives 5 ("C:\a\"), "C:x" gives 2, and "a/b"
  // gives 0.
  const size_t pos = path.find_last_of("\\:");
  return pos == std::string_view::npos ? 0 : pos + 1;
}

std::string EscapeControlCharacters(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above are copied, so UTF-8 sequences survive; a line feed becomes "\x0A".
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string LowerExtension(std::string_view path) {
  const size_t nameStart = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  // A dot before the last separator lies in a folder name, so "dir.v1\readme" gives "". "a\B.TXT"
  // gives ".txt", and "name." gives ".".
  if (dot == std::string_view::npos || (nameStart != std::string_view::npos && dot < nameStart)) return "";
  return LowerAscii(path.substr(dot));
}

}  // namespace engine
