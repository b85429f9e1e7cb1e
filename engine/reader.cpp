// Reading archives: recognition of a default or SFX archive, the header
// checks, loading of the folder and file structures into an archive's
// TLoadedArchive (the engine state's, or the value a structures-only load
// returns), and
// for an extract request the creation of the stored folders and the writing
// of every file, segment by segment, each checked before it is written.
//
// Every failure has its own number and fixed message text; nothing is
// followed that a damaged or hostile archive could use to read or write
// outside its bounds: record parsing stays inside the joined structure bytes,
// allocations are bounded by what the archive file can actually hold, and
// extraction refuses stored paths that would leave the destination folder.
#include "engine/reader.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/cipher.h"
#include "engine/exe_header.h"
#include "engine/format.h"
#include "engine/records.h"
#include "engine/state.h"
#include "engine/utilities.h"
#include "engine/workers.h"
#include "platform/platform.h"

namespace engine {

namespace {

constexpr char kUnhandledMessage[] = "ERROR(99): Unhandled error occured. Please contact the author of the program.";

// The text of a number in a table; the unhandled-error text when it has none.
template <size_t N>
const char* TextOf(const TResultText (&table)[N], uint8_t number) {
  for (const TResultText& result : table)
    if (result.number == number) return result.text;
  return kUnhandledMessage;
}
constexpr char kStructuresOnlySuccess[] = "INFORMATION(0): Success. (Test structures request only).";
constexpr char kExtractedMessage[] = "INFORMATION: Archive file extracted.";

const char* LoadMessage(uint8_t code) { return TextOf(kLoadResults, code); }
const char* ExtractMessage(uint8_t code) { return TextOf(kExtractResults, code); }

// a + b * c without wrapping; false when the value does not fit.
bool CheckedMulAdd(uint64_t a, uint64_t b, uint64_t c, uint64_t& out) {
  uint64_t product;
  if (__builtin_mul_overflow(b, c, &product)) return false;
  return !__builtin_add_overflow(a, product, &out);
}

// Where the archive lies inside the open file.
struct ArchivePlace {
  bool sfx = false;
  int64_t start = 0;       // file offset of the header
  int64_t fileLength = 0;  // the whole file
  uint64_t archiveSize = 0;
};

// The result numbers of one structure's loading steps.
struct StructureCodes {
  uint8_t boundsSFX, boundsDefault, seekSFX, seekDefault, noBlocks, roomBlocks, descriptorRead, digest, roomStored,
      readStored, packedChecksum, inflate, normalChecksum, roomJoined;
};
constexpr StructureCodes kDirectoryCodes{lrFoldersOutsideSFX,     lrFoldersOutside,        lrFoldersSeekSFX,
                                         lrFoldersSeek,           lrFoldersNoBlocks,       lrFoldersNoMemory,
                                         lrFoldersDescriptorRead, lrFoldersDigest,         lrFoldersStoredNoMemory,
                                         lrFoldersStoredRead,     lrFoldersPackedChecksum, lrFoldersInflate,
                                         lrFoldersNormalChecksum, lrFoldersJoinedNoMemory};
constexpr StructureCodes kFileCodes{lrFilesOutsideSFX,     lrFilesOutside,       lrFilesSeekSFX,        lrFilesSeek,
                                    lrFilesNoBlocks,       lrFilesNoMemory,      lrFilesDescriptorRead, lrFilesDigest,
                                    lrFilesStoredNoMemory, lrFilesStoredRead,    lrFilesPackedChecksum, lrFilesInflate,
                                    lrFilesNormalChecksum, lrFilesJoinedNoMemory};

// a * b + c, or UINT64_MAX when that does not fit.
uint64_t SaturatingMulAdd(uint64_t a, uint64_t b, uint64_t c) {
  uint64_t out;
  return CheckedMulAdd(c, a, b, out) ? out : UINT64_MAX;
}

// Reads, checks and inflates every block of one structure and joins the
// inflated bytes.  Returns 0 or the failing step's number.
//
// The joined bytes are reserved once, at the locator's SizeNotCompressedState,
// and each block is inflated into one working buffer and appended at once, so
// memory never exceeds the joined length plus one block.  A joined length that
// the stored bytes cannot produce (deflate's ratio, or more than the blocks
// can hold) is refused before anything is reserved, and a block that would
// carry the joined bytes past that length is refused before it is inflated:
// both are the structure's inflate failure, since the stored data cannot
// inflate to what the locator says.  A length the address space cannot hold
// (a 32-bit build) is the structure's out-of-memory failure.
uint8_t LoadStructure(platform::File& file, const ArchivePlace& place, const TStructureLocator& loc,
                      const StructureCodes& codes, TArrayOfByte& joined) {
  // Bounds against ArchiveSize: the 20-byte descriptors lie in the region
  // together with the stored bytes, for both structures, so a block count
  // the archive cannot hold is refused here as damage, before anything is
  // reserved for it.  A sum that wraps is out of bounds as well.
  uint64_t end = 0;
  bool inside = CheckedMulAdd(loc.Offset, loc.BlockCount, kBlockDescriptorSize, end) &&
                !__builtin_add_overflow(end, loc.SizeCompressedState, &end) && end <= place.archiveSize;
  if (!inside) return place.sfx ? codes.boundsSFX : codes.boundsDefault;

  const int64_t target = place.start + static_cast<int64_t>(loc.Offset);
  if (file.Seek(target) != target) return place.sfx ? codes.seekSFX : codes.seekDefault;

  if (loc.BlockCount == 0) return codes.noBlocks;

  // Only one working block is held at a time, whatever the block count.
  TStructureBlockMemory block;

  const uint64_t joinedLimit = std::min(SaturatingMulAdd(loc.SizeCompressedState, kDeflateMaximumRatio,
                                                         SaturatingMulAdd(loc.BlockCount, kStreamFraming, 0)),
                                        SaturatingMulAdd(loc.BlockCount, kBlockSize, 0));
  if (loc.SizeNotCompressedState > joinedLimit) return codes.inflate;
  if (loc.SizeNotCompressedState > SIZE_MAX) return codes.roomJoined;
  try {
    TArrayOfByte().swap(joined);
    joined.reserve(static_cast<size_t>(loc.SizeNotCompressedState));
  } catch (const std::bad_alloc&) {
    return codes.roomJoined;
  } catch (const std::length_error&) {
    return codes.roomJoined;
  }

  uint64_t joinedLength = 0;
  for (uint64_t b = 0; b < loc.BlockCount; ++b) {
    // Word by word, as the descriptor was written.
    uint8_t raw[kBlockDescriptorSize];
    for (size_t word = 0; word < kBlockDescriptorSize; word += 4)
      if (file.Read(raw + word, 4) != 4) return codes.descriptorRead;
    TStructureBlockDescriptor& d = block.Descriptor;
    d = DecodeBlockDescriptor(raw);
    if (ComputeDescriptorDigest(d) != d.HashDigest) return codes.digest;

    // A stored length beyond the end of the file can only end in a short
    // read: report that without allocating the claimed length first.
    const int64_t position = file.Position();
    if (position < 0 || static_cast<uint64_t>(d.DataSizeCompressedState) >
                            static_cast<uint64_t>(std::max<int64_t>(place.fileLength - position, 0)))
      return codes.readStored;
    if (!TryResize(block.DataCompressedState, d.DataSizeCompressedState)) return codes.roomStored;
    if (file.Read(block.DataCompressedState.data(), d.DataSizeCompressedState) != d.DataSizeCompressedState)
      return codes.readStored;
    if (Crc32(block.DataCompressedState) != d.HashCompressedState) return codes.packedChecksum;

    // A block never holds more than the block size, nor more than its stored
    // bytes can inflate to, and the blocks together never more than the
    // locator's length: each is refused before room for it is made.
    if (d.DataSizeNotCompressedState > kBlockSize || block.DataCompressedState.empty() ||
        d.DataSizeNotCompressedState > uint64_t(d.DataSizeCompressedState) * kDeflateMaximumRatio + kStreamFraming ||
        d.DataSizeNotCompressedState > loc.SizeNotCompressedState - joinedLength)
      return codes.inflate;
    uint32_t produced = d.DataSizeNotCompressedState;
    if (DecompressDataBlock(block.DataCompressedState.data(), block.DataCompressedState.size(),
                            d.DataSizeCompressedState, block.DataNotCompressedState, produced) != 0)
      return codes.inflate;
    // A stream that ends short of its stated length is damage, not zeros.
    if (produced != d.DataSizeNotCompressedState) return codes.inflate;
    if (Crc32(block.DataNotCompressedState) != d.HashNotCompressedState) return codes.normalChecksum;
    // Fits the reservation made above, so appending never reallocates.
    joined.insert(joined.end(), block.DataNotCompressedState.begin(), block.DataNotCompressedState.end());
    joinedLength += d.DataSizeNotCompressedState;
  }
  return 0;
}

// ------------------------------------------------------------ destination paths

// Replaces every pair of backslashes by one in a single left-to-right pass
// (three in a row become two).  The round trip through the ANSI code page
// that precedes it is the identity here: that code page is UTF-8.
std::string NormalisePath(const std::string& joined) {
  std::string out;
  out.reserve(joined.size());
  for (size_t i = 0; i < joined.size(); ++i) {
    out.push_back(joined[i]);
    if (joined[i] == '\\' && i + 1 < joined.size() && joined[i + 1] == '\\') ++i;
  }
  return out;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsDriveForm(const std::string& s) {
  return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}
// A control character (U+0000 to U+001F, U+007F): no name made on the
// archive's home system holds one, and printed to a terminal it could
// rewrite what the user sees.  Bytes of UTF-8 text, so a multi-byte
// character never matches.
bool HasControlCharacter(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// Splits a stored folder path into the folder names it leads through, at
// both separators (the host sees either as one).  Empty and "." elements
// name the same folder and are dropped; false for a ".." element, an element
// holding ':' or a control character (NUL included, which would cut the
// host path short).
bool SplitElements(const std::string& path, std::vector<std::string>& elements) {
  elements.clear();
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string element = path.substr(start, end - start);
    if (element == ".." || element.find(':') != std::string::npos || HasControlCharacter(element)) return false;
    if (!element.empty() && element != ".") elements.push_back(std::move(element));
    start = end + 1;
  }
  return true;
}

// Where a stored folder goes.  Every folder and file of an extraction is
// created strictly below a root folder: the destination, or, for an archive
// of absolute paths extracted without a destination, the root of the drive
// the stored path names.  The elements are the folder names below the root;
// display is the drive-form path of the folder, ending in a separator, so a
// file name is always joined with exactly one separator (a person reads it
// in the host's form).
struct FolderPlace {
  std::string root;                   // drive form, opened following links (the user chose it)
  std::vector<std::string> elements;  // created and opened without following links
  std::string display;
  // Restoring to the stored locations: the way there is the user's own file
  // system, so links that belong to the administrator or to the user (a
  // linked /home, say) are followed; a link another user planted is not.
  bool followTrustedLinks = false;
};

// The place of a stored folder path, or false when the path would lead
// outside the root.
//  - With a destination: a stored absolute path "C:\Data\" goes below it as
//    "\C\Data\" (the drive becomes a plain folder name); a path beginning
//    with two separators (a network path) is refused.
//  - Without a destination (absolute archives only): the stored path must be
//    in drive form and goes back to that drive.
bool PlaceFolder(const std::string& stored, bool absolutePaths, const std::string& destination, FolderPlace& place) {
  std::string rest = stored;
  if (!destination.empty()) {
    if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) return false;
    if (absolutePaths && IsDriveForm(rest)) rest = "\\" + rest.substr(0, 1) + rest.substr(2);
    place.root = destination;
  } else {
    if (!IsDriveForm(rest)) return false;
    place.root = rest.substr(0, 2) + "\\";
    place.followTrustedLinks = true;
    rest = rest.substr(2);
  }
  if (!SplitElements(rest, place.elements)) return false;
  std::string display = place.root + "\\";
  for (const std::string& element : place.elements) display += element + "\\";
  place.display = NormalisePath(display);
  return true;
}

bool FileNameIsSafe(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && !HasControlCharacter(name) &&
         name.find_first_of("\\/:") == std::string::npos;
}

// The refusal of a place on this host (a link found on the way there): the
// path in the host's form.
std::string UnsafePathMessage(const std::string& path) {
  return ResultMessage(TResultText{xrUnsafePath, ExtractMessage(xrUnsafePath)},
                       EscapeControlCharacters(platform::DisplayPath(path)));
}

// The refusal of a stored path: the path as the archive holds it (a name in
// the archive, not a place here) and, when there is one, the destination it
// was to go below in the host's form.  The two are never joined: together
// they would name a path that exists nowhere.
std::string UnsafeStoredPathMessage(const std::string& stored, const std::string& destination) {
  std::string detail = EscapeControlCharacters(stored);
  if (!destination.empty()) detail += "\" into \"" + EscapeControlCharacters(platform::DisplayPath(destination));
  return ResultMessage(TResultText{xrUnsafePath, ExtractMessage(xrUnsafePath)}, detail);
}

// ------------------------------------------------------------ file data

// One stored segment as the reader hands it on: read on the calling thread,
// then checked, decrypted and inflated by a worker.  A failure is carried to
// the place in the file order where a single thread would have met it.
struct SegmentStep {
  uint8_t code = 0;  // a numbered failure of this segment
  const TSegmentChecksumElement* segment = nullptr;
  size_t offset = 0;  // of its stored bytes in the item's buffer
  TArrayOfByte inflated;
  std::exception_ptr error;  // raised by the cipher in a worker
};

// Consecutive segments that travel the pipeline together (see kBatchBytes),
// their stored bytes read from the archive in one piece.
struct SegmentItem {
  uint64_t cost = 0;      // bytes counted against the memory budget
  uint64_t ticket = 0;    // its task in the worker pool
  bool deferred = false;  // not read for want of memory: read again later
  TArrayOfByte stored;
  std::vector<SegmentStep> steps;
};

// The checks of one segment in their order, each with its number.
void UnpackSegment(SegmentStep& step, uint8_t* stored, size_t storedLength, bool encrypted,
                   const std::string& password) {
  const TSegmentChecksumElement& segment = *step.segment;
  try {
    if (encrypted) {
      if (Crc32(stored, storedLength) != segment.SegmentCRC32ProtectedState) {
        step.code = xrSegmentLengthWrong;
        return;
      }
      if (!ApplyCipher(1, 1, stored, storedLength, password)) {
        step.code = xrCannotDecrypt;
        return;
      }
    }
    // One checksum of the stored form serves both tests: after decryption
    // a mismatch means a wrong password or damage (49), else damage (50).
    if (Crc32(stored, storedLength) != segment.SegmentCRC32CompressedState) {
      step.code = encrypted ? xrProtectedChecksum : xrPackedChecksum;
      return;
    }
    // A segment never holds more than the block size, nor more than its
    // stored bytes can inflate to: refused before room is made for it.
    uint32_t produced = segment.SegmentSizeNotCompressedState;
    if (segment.SegmentSizeNotCompressedState > kBlockSize || storedLength == 0 ||
        segment.SegmentSizeNotCompressedState > uint64_t(storedLength) * kDeflateMaximumRatio + kStreamFraming ||
        DecompressDataBlock(stored, storedLength, uint32_t(storedLength), step.inflated, produced) != 0 ||
        produced != segment.SegmentSizeNotCompressedState) {
      // A stream that ends short of its stated length is damage, not zeros.
      step.code = xrCannotInflate;
      return;
    }
    if (Crc32(step.inflated) != segment.SegmentCRC32NotCompressedState) step.code = xrNormalChecksum;
  } catch (...) {
    step.error = std::current_exception();
  }
}

// Reads the stored segments of every file in file order for the pipeline,
// consecutive small ones in one read.  After a failure it reads nothing
// more.
class SegmentSource {
 public:
  SegmentSource(platform::File& archive, const std::vector<TZorbexFileRecord>& files, int64_t position, int64_t dataEnd,
                bool encrypted, const std::string& password)
      : archive_(archive),
        files_(files),
        position_(position),
        dataEnd_(dataEnd),
        encrypted_(encrypted),
        password_(password) {
    SkipEmptyFiles();
  }

  bool More() const { return !stopped_ && file_ < files_.size(); }
  // A batch holds at most kBatchBytes (stored and unpacked) unless its one
  // segment is larger.
  uint64_t NextCost() const { return std::max(Cost(Current()), kBatchBytes); }

  // first: no other item is in flight.
  std::function<void()> Read(SegmentItem& item, bool first) {
    // The segments that go together: their stored bytes follow each other.
    uint64_t file = file_, stored = 0, cost = 0;
    uint32_t index = segment_;
    std::vector<const TSegmentChecksumElement*> batch;
    while (file < files_.size() && batch.size() < kBatchSteps) {
      const TSegmentChecksumElement& segment = files_[file].CRCArray[index];
      if (!batch.empty() && (cost + Cost(segment) > kBatchBytes ||
                             // A stored length beyond the file data is met
                             // alone, where a single read would meet it.
                             int64_t(stored + segment.SegmentSizeCompressedState) > dataEnd_ - position_))
        break;
      batch.push_back(&segment);
      stored += segment.SegmentSizeCompressedState;
      cost += Cost(segment);
      if (++index == files_[file].CRCArray.size()) {
        index = 0;
        do ++file;
        while (file < files_.size() && files_[file].CRCArray.empty());
      }
    }
    // A stored length beyond the file data can only end in a short read.
    if (batch.size() == 1 && int64_t(stored) > dataEnd_ - position_) return Fail(item, batch[0], xrCannotRead);
    item.stored = Reuse(stored);
    if (!TryResize(item.stored, stored)) {
      // Memory held by the segments ahead of it: tried again once they are
      // done.
      if (!first) {
        item.deferred = true;
        return {};
      }
      // Alone, the first segment may still find room.
      if (batch.size() == 1 || !TryResize(item.stored, batch[0]->SegmentSizeCompressedState))
        return Fail(item, batch[0], xrNoMemory);
      batch.resize(1);
    }
    // The cost counts the room of a kept buffer where it exceeds the bytes.
    item.cost = std::max<uint64_t>(item.stored.capacity(), stored);
    size_t offset = 0;
    item.steps.reserve(batch.size());
    for (const TSegmentChecksumElement* segment : batch) {
      SegmentStep& step = item.steps.emplace_back();
      step.segment = segment;
      step.offset = offset;
      step.inflated = Reuse(segment->SegmentSizeNotCompressedState);
      offset += segment->SegmentSizeCompressedState;
      item.cost += std::max<uint64_t>(step.inflated.capacity(), segment->SegmentSizeNotCompressedState);
    }
    const size_t got = archive_.Read(item.stored.data(), item.stored.size());
    position_ += int64_t(got);
    if (got != item.stored.size()) {
      // The segments read whole are unpacked; the first one cut short fails
      // where a read of it alone would have failed.
      size_t whole = 0;
      while (whole < item.steps.size() &&
             item.steps[whole].offset + item.steps[whole].segment->SegmentSizeCompressedState <= got)
        ++whole;
      item.steps.resize(whole + 1);
      item.steps[whole].code = xrCannotRead;
      stopped_ = true;
    } else {
      for (size_t i = 0; i < item.steps.size(); ++i) Advance();
    }
    return [&item, this] {
      for (size_t i = 0; i < item.steps.size(); ++i) {
        SegmentStep& step = item.steps[i];
        if (step.code != 0) break;
        UnpackSegment(step, item.stored.data() + step.offset, step.segment->SegmentSizeCompressedState, encrypted_,
                      password_);
        if (step.code != 0 || step.error) break;
      }
    };
  }

  // Keeps a large buffer that has served its turn (the stored bytes of an
  // item given back, the inflated bytes of a segment once written) for the
  // next segment of its size.  Memory that the system hands out anew has
  // to be mapped and cleared page by page: for files of many MiB that costs
  // more system time than writing them.  At most two are kept, so that the
  // memory held stays within the pipeline's budget and 72 MiB.
  void Recycle(TArrayOfByte&& buffer) {
    if (buffer.capacity() < kReusedBytes) return;
    buffer.clear();
    if (spare_.size() == 2) spare_.erase(spare_.begin());
    spare_.push_back(std::move(buffer));
  }
  void Recycle(SegmentItem& item) { Recycle(std::move(item.stored)); }

 private:
  static constexpr size_t kReusedBytes = size_t(1) << 20;

  // A kept buffer with room for length bytes and not much more (what it
  // holds beyond that is memory the budget does not see), or an empty one.
  TArrayOfByte Reuse(uint64_t length) {
    TArrayOfByte buffer;
    if (length < kReusedBytes) return buffer;
    for (auto it = spare_.begin(); it != spare_.end(); ++it) {
      if (it->capacity() >= length && it->capacity() - length <= length / 8) {
        buffer = std::move(*it);
        spare_.erase(it);
        break;
      }
    }
    return buffer;
  }

  static uint64_t Cost(const TSegmentChecksumElement& segment) {
    return uint64_t(segment.SegmentSizeCompressedState) + segment.SegmentSizeNotCompressedState;
  }
  const TSegmentChecksumElement& Current() const { return files_[file_].CRCArray[segment_]; }

  std::function<void()> Fail(SegmentItem& item, const TSegmentChecksumElement* segment, uint8_t code) {
    SegmentStep& step = item.steps.emplace_back();
    step.segment = segment;
    step.code = code;
    stopped_ = true;
    return {};
  }

  void Advance() {
    ++segment_;
    SkipEmptyFiles();
  }

  void SkipEmptyFiles() {
    while (file_ < files_.size() && segment_ >= files_[file_].CRCArray.size()) {
      ++file_;
      segment_ = 0;
    }
  }

  platform::File& archive_;
  const std::vector<TZorbexFileRecord>& files_;
  int64_t position_;
  const int64_t dataEnd_;
  const bool encrypted_;
  const std::string& password_;
  uint64_t file_ = 0;
  uint32_t segment_ = 0;
  bool stopped_ = false;
  std::vector<TArrayOfByte> spare_;  // buffers kept for reuse (this thread only)
};

// The segments in file order, read ahead and unpacked by the workers.
struct Segments {
  SegmentSource source;
  BatchCursor<SegmentItem, SegmentSource> cursor{source, WorkerCount()};
  SegmentStep& Next() { return cursor.Next(); }
  void Recycle(TArrayOfByte&& buffer) { source.Recycle(std::move(buffer)); }
};

// ------------------------------------------------------------ the operation

class Reader {
 public:
  Reader(TLoadedArchive& loaded, std::atomic<bool>& abortRequested, TExtractRequest request,
         const std::string& archivePath, const std::string& destination, bool forceOverwrite, bool forceCreateFolders,
         const std::string& password, ArchiveLocation& location, std::string& message, EngineReporter& reporter)
      : loaded_(loaded),
        abortRequested_(abortRequested),
        request_(request),
        archivePath_(archivePath),
        destination_(destination),
        forceOverwrite_(forceOverwrite),
        forceCreateFolders_(forceCreateFolders),
        password_(password),
        location_(location),
        message_(message),
        reporter_(reporter) {}

  uint8_t Run() {
    uint8_t code = Recognise();
    if (code != 0) return LoadFailure(code);
    code = Load();
    if (code != 0) return LoadFailure(code);
    if (request_ != erExtract) {
      archive_.reset();
      message_ = kStructuresOnlySuccess;
      return 0;
    }
    return Extract();
  }

 private:
  uint8_t LoadFailure(uint8_t code) {
    archive_.reset();
    message_ = LoadMessage(code);
    return code;
  }
  uint8_t ExtractFailure(uint8_t code) {
    archive_.reset();
    // The unsafe-path message names its path and is set where it is found.
    if (code != xrUnsafePath) message_ = ExtractMessage(code);
    return code;
  }

  // Decides whether the file is a default or an SFX archive.
  uint8_t Recognise() {
    if (!platform::FileExists(archivePath_)) return lrFileNotFound;
    uint8_t probe[4];
    {
      std::unique_ptr<platform::File> file = platform::File::Open(archivePath_, platform::OpenMode::Read);
      if (!file) return lrCannotOpen;
      const int64_t length = file->SeekEnd();
      if (file->Seek(0) != 0) return lrSeekFailed;
      if (length <= 4) return lrNotSupported;
      if (file->Read(probe, 4) != 4) return lrCannotReadStart;
    }
    if (std::equal(probe, probe + 4, "VYK!")) {
      location_.archiveKind = akDefault;
      return 0;
    }
    if (probe[0] == 'M' && probe[1] == 'Z') {
      int64_t stubEnd = -1, fileSize = -1, archiveStart = -1;
      if (LocateSFXArchive(true, archivePath_, stubEnd, fileSize, archiveStart) == 0) {
        location_.archiveKind = akSFX;
        location_.stubLength = stubEnd;
        location_.endMarkLength = kSFXStubEndMarkLength;
        location_.archiveStart = archiveStart;
        return 0;
      }
    }
    return lrNotAnArchive;
  }

  // Reopens the archive, checks the header and loads both structures.
  uint8_t Load() {
    place_.sfx = location_.archiveKind == akSFX;
    place_.start = place_.sfx ? location_.archiveStart : 0;
    archive_ = platform::File::Open(archivePath_, platform::OpenMode::Read);
    if (!archive_) return lrCannotReopen;
    if (archive_->Seek(place_.start) != place_.start) return place_.sfx ? lrSFXHeaderSeek : lrHeaderSeek;

    uint8_t* header = loaded_.header;
    if (archive_->Read(header, kHeaderSize) != kHeaderSize) return lrCannotReadHeader;
    if (GetU32(header + header::kSignature) != GetU32(reinterpret_cast<const uint8_t*>("VYK!"))) return lrNoSignature;

    place_.fileLength = archive_->SeekEnd();
    place_.archiveSize = GetU64(header + header::kArchiveSize);
    if (place_.sfx) {
      const int64_t stubAndMark = location_.stubLength + int64_t(kSFXStubEndMarkLength);
      if (place_.fileLength < stubAndMark || uint64_t(place_.fileLength - stubAndMark) != place_.archiveSize)
        return lrSFXLengthWrong;
    } else if (place_.fileLength < 0 || uint64_t(place_.fileLength) != place_.archiveSize) {
      return lrLengthWrong;
    }
    if (GetU32(header + header::kHeaderCRC32) != Crc32(header, header::kHeaderCRC32)) return lrHeaderChecksum;

    const TStructureLocator directory = DecodeLocator(header + header::kDirectoryStructure);
    const TStructureLocator files = DecodeLocator(header + header::kFileStructure);
    TArrayOfByte joined;
    uint8_t code = LoadStructure(*archive_, place_, directory, kDirectoryCodes, joined);
    if (code != 0) return code;
    if (joined.size() != directory.SizeNotCompressedState ||
        !ParseDirectoryRecords(joined, directory.ElementCount, loaded_.folders))
      return lrFolderRecordsDamaged;

    code = LoadStructure(*archive_, place_, files, kFileCodes, joined);
    if (code != 0) return code;
    if (joined.size() != files.SizeNotCompressedState ||
        !ParseFileRecords(joined, files.ElementCount, loaded_.folders.size(), loaded_.files))
      return lrFileRecordsDamaged;
    return 0;
  }

  // Places every stored folder and checks every file name, refusing the
  // archive before anything is written when one of them would leave the
  // destination, holds a character no file name may hold, or is a name
  // this host cannot give a file or folder (on Windows "CON", "a.", "a*"):
  // met only when its turn came, such a name would leave the files before
  // it written and its folder made.
  bool PreparePaths() {
    const bool absolutePaths = loaded_.header[header::kPathsFormat] == 1;
    folderPlaces_.clear();
    folderPlaces_.reserve(loaded_.folders.size());
    for (const TZorbexDirectoryPathRecord& folder : loaded_.folders) {
      const std::string stored = platform::Utf16ToUtf8(folder.PathW);
      FolderPlace place;
      if (!PlaceFolder(stored, absolutePaths, destination_, place) ||
          !std::all_of(place.elements.begin(), place.elements.end(), platform::HostCanHoldName)) {
        message_ = UnsafeStoredPathMessage(stored, destination_);
        return false;
      }
      folderPlaces_.push_back(std::move(place));
    }
    for (const TZorbexFileRecord& file : loaded_.files) {
      const std::string name = platform::Utf16ToUtf8(file.FileNameW);
      if (!FileNameIsSafe(name) || !platform::HostCanHoldName(name)) {
        message_ = UnsafeStoredPathMessage(platform::Utf16ToUtf8(loaded_.folders[file.DirectoryIndex].PathW) + name,
                                           destination_);
        return false;
      }
    }
    return true;
  }

  uint8_t Unsafe(const std::string& path) {
    message_ = UnsafePathMessage(path);
    return xrUnsafePath;
  }

  // Opens (and with create, makes) the folders of a place one element at a
  // time, each inside the one before it and none through a symbolic link.
  // Returns 0 with the deepest folder open, xrUnsafePath for a link on the
  // way, missingCode for a missing folder that may not be created, or
  // failedCode.  made (when given) tells whether this call made the deepest
  // folder, which was then empty.
  //
  // The folders of the place opened last stay open, from its root down:
  // places come in the archive's folder order, a folder's subfolders after
  // it, so the next place opens only the elements it does not share with
  // the last one, inside the folder already open (checked as it was opened,
  // and never looked up by its path again).  A path deeper than kMaxOpen
  // elements is walked with two folders open at a time instead.
  uint8_t OpenPlace(const FolderPlace& place, bool create, uint8_t missingCode, uint8_t failedCode,
                    const platform::Folder*& folder, bool* made = nullptr) {
    static constexpr size_t kMaxOpen = 128;
    if (made != nullptr) *made = false;
    folder = nullptr;
    const bool keep = place.elements.size() <= kMaxOpen;
    size_t shared = 0;
    if (keep && !openFolders_.empty() && openRoot_ == place.root && openFollowsLinks_ == place.followTrustedLinks) {
      while (shared < openElements_.size() && shared < place.elements.size() &&
             openElements_[shared] == place.elements[shared])
        ++shared;
    } else {
      openFolders_.clear();
      openElements_.clear();
      std::unique_ptr<platform::Folder> root = platform::Folder::Open(place.root);
      if (!root) return failedCode;
      openFolders_.push_back(std::move(root));
      openRoot_ = place.root;
      openFollowsLinks_ = place.followTrustedLinks;
    }
    openFolders_.resize(shared + 1);
    openElements_.resize(shared);
    std::unique_ptr<platform::Folder> walked;  // the deepest folder of a walk too deep to keep
    for (size_t k = shared; k < place.elements.size(); ++k) {
      const std::string& element = place.elements[k];
      const platform::Folder& parent = walked ? *walked : *openFolders_.back();
      std::unique_ptr<platform::Folder> child;
      if (made != nullptr) *made = false;
      switch (parent.Inspect(element)) {
        case platform::Folder::Entry::Folder: break;
        case platform::Folder::Entry::Link:
          if (place.followTrustedLinks) child = parent.OpenTrustedLink(element);
          if (!child) return ForgetOpen(Unsafe(place.display));
          break;
        case platform::Folder::Entry::Missing:
          if (!create) return ForgetOpen(missingCode);
          if (parent.MakeChild(element)) {
            if (made != nullptr) *made = true;
          } else if (parent.Inspect(element) != platform::Folder::Entry::Folder) {
            return ForgetOpen(failedCode);
          }
          break;
        default: return ForgetOpen(failedCode);
      }
      if (!child) {
        child = parent.OpenChild(element);
        if (!child)
          return ForgetOpen(parent.Inspect(element) == platform::Folder::Entry::Link ? Unsafe(place.display)
                                                                                     : failedCode);
      }
      if (keep) {
        openFolders_.push_back(std::move(child));
        openElements_.push_back(element);
      } else {
        walked = std::move(child);
      }
    }
    if (!keep) {
      // Nothing of such a walk is kept: the last folder is handed over alone.
      openFolders_.clear();
      openElements_.clear();
      if (walked) {
        openFolders_.push_back(std::move(walked));
        openRoot_.clear();  // no later place shares anything with it
      } else {
        openFolders_.push_back(platform::Folder::Open(place.root));
        if (!openFolders_.back()) return ForgetOpen(failedCode);
        openRoot_.clear();
      }
    }
    folder = openFolders_.back().get();
    return 0;
  }
  uint8_t ForgetOpen(uint8_t code) {
    openFolders_.clear();
    openElements_.clear();
    return code;
  }

  uint8_t Extract() {
    const uint8_t* header = loaded_.header;
    const bool absolutePaths = header[header::kPathsFormat] == 1;

    // An empty destination restores an absolute-path archive to its stored
    // locations; for relative paths there is no folder to put them in.
    if (destination_.empty() && !absolutePaths) return ExtractFailure(xrNoDestination);
    if (!PreparePaths()) return ExtractFailure(xrUnsafePath);

    // Destination and folders.
    if (!destination_.empty() && !platform::DirectoryExists(destination_)) {
      if (!forceCreateFolders_) return ExtractFailure(xrDestinationMissing);
      if (!platform::CreateDirectories(destination_)) return ExtractFailure(xrNoDestination);
    }
    // For each folder this run makes, the names taken in it: the folders
    // the archive makes there, then the files as they are placed.
    std::vector<std::unordered_set<std::string>*> takenNames(folderPlaces_.size(), nullptr);
    std::unordered_map<std::string, std::unordered_set<std::string>> takenByPlace;
    for (size_t i = 0; i < folderPlaces_.size(); ++i) {
      const FolderPlace& place = folderPlaces_[i];
      const platform::Folder* folder = nullptr;
      bool made = false;
      if (uint8_t code =
              OpenPlace(place, forceCreateFolders_, xrMayNotCreateFolders, xrCannotCreateFolders, folder, &made))
        return ExtractFailure(code);
      std::string key = LowerAscii(place.root) + '\\';
      for (const std::string& element : place.elements) {
        takenByPlace[key].insert(LowerAscii(element));
        key += LowerAscii(element) + '\\';
      }
      if (made) takenNames[i] = &takenByPlace[key];
    }

    // The file data follow the two primary backup structures.
    const TStructureLocator backupDirectory = DecodeLocator(header + header::kPrimaryBackupDirectoryStructure);
    const TStructureLocator backupFiles = DecodeLocator(header + header::kPrimaryBackupFileStructure);
    uint64_t dataStart = 0;
    if (!CheckedMulAdd(uint64_t(place_.start) + kHeaderSize + backupDirectory.SizeCompressedState,
                       backupDirectory.BlockCount, kBlockDescriptorSize, dataStart) ||
        !CheckedMulAdd(dataStart, backupFiles.BlockCount, kBlockDescriptorSize, dataStart) ||
        __builtin_add_overflow(dataStart, backupFiles.SizeCompressedState, &dataStart) ||
        dataStart > uint64_t(INT64_MAX) || archive_->Seek(int64_t(dataStart)) != int64_t(dataStart))
      return ExtractFailure(xrSeekFailed);
    // The file data end where the directory structure begins (its locator
    // was checked against ArchiveSize while loading).
    const int64_t dataEnd = place_.start + int64_t(DecodeLocator(header + header::kDirectoryStructure).Offset);

    const std::vector<TZorbexFileRecord>& files = loaded_.files;
    if (files.empty()) {
      archive_.reset();
      message_ = kExtractedMessage;
      return 0;
    }
    const bool encrypted = header[header::kCipherType] == 1;
    Segments segments{SegmentSource(*archive_, files, int64_t(dataStart), dataEnd, encrypted, password_)};
    // Files of one folder usually follow each other: its folder stays open.
    const platform::Folder* folder = nullptr;
    uint64_t openFolder = UINT64_MAX;
    for (size_t i = 0; i < files.size(); ++i) {
      if (reporter_.IsAbortRequested()) abortRequested_ = true;
      if (abortRequested_) return ExtractFailure(xrAborted);
      const TZorbexFileRecord& record = files[i];
      const FolderPlace& place = folderPlaces_[record.DirectoryIndex];
      const std::string name = platform::Utf16ToUtf8(record.FileNameW);
      const std::string path = place.display + name;
      reporter_.BeginFile(platform::DisplayPath(path), i, files.size());
      if (openFolder != record.DirectoryIndex) {
        // The folders were made above; one that has gone since leaves no
        // place to create the file in.
        if (uint8_t code = OpenPlace(place, false, xrCannotCreateFile, xrCannotCreateFile, folder))
          return ExtractFailure(code);
        openFolder = record.DirectoryIndex;
        // Temporary files that a killed extraction left here go now; a
        // folder this run made holds none.
        if (takenNames[record.DirectoryIndex] == nullptr) folder->RemoveStaleTemporaries();
      }
      const uint8_t code = ExtractFile(record, *folder, takenNames[record.DirectoryIndex], name, path, segments);
      if (code != 0) return ExtractFailure(code);
      message_ = kExtractedMessage;
      reporter_.EndFile(record.SizeOfFileBeforeCompression, record.SizeOfFileAfterCompression);
    }
    archive_.reset();
    message_ = kExtractedMessage;
    return 0;
  }

  // What an existing entry at the name of a file to extract means: 0 where
  // the file may take its place.
  uint8_t CheckExisting(const platform::Folder& folder, const std::string& name, const std::string& path) {
    switch (folder.Inspect(name)) {
      case platform::Folder::Entry::Missing: return 0;
      case platform::Folder::Entry::Link: return Unsafe(path);
      case platform::Folder::Entry::File: return forceOverwrite_ ? 0 : xrMayNotReplaceFile;
      case platform::Folder::Entry::ReadOnlyFile:
        // Like the host the archives come from, a read-only file is not
        // replaced: its attributes are not cleared first.
        return forceOverwrite_ ? xrCannotReplaceFile : xrMayNotReplaceFile;
      default: return xrCannotCreateFile;  // a folder or a device is in the way
    }
  }

  // Writes one file as a pending file in its folder, which takes its name
  // only once every segment was written and checked, so a failure leaves an
  // earlier file of that name as it was.  The checks on an existing file
  // come first, before anything is written.  In a folder this run made
  // (taken: the names it has given there) a name not taken yet is not
  // checked first: only an entry put there meanwhile can be in the way,
  // and placing the file, which never follows a link at the name, fails
  // then and the name is checked after all.
  uint8_t ExtractFile(const TZorbexFileRecord& record, const platform::Folder& folder,
                      std::unordered_set<std::string>* taken, const std::string& name, const std::string& path,
                      Segments& segments) {
    const bool checkFirst = taken == nullptr || !taken->insert(LowerAscii(name)).second;
    if (checkFirst)
      if (const uint8_t code = CheckExisting(folder, name, path)) return code;
    // Whatever ends the extraction early (a failed check, a full disk, a
    // raised error) discards the pending file.
    std::unique_ptr<platform::PendingFile> output = folder.CreatePending();
    if (!output) return xrCannotCreateFile;

    for (uint32_t k = 0; k < record.TotalCountOfDIV_MODElementsForFile; ++k) {
      reporter_.BeginSegment(k, record.TotalCountOfDIV_MODElementsForFile);
      SegmentStep& step = segments.Next();
      if (step.error) std::rethrow_exception(step.error);
      if (step.code != 0) return step.code;
      if (output->file().Write(step.inflated.data(), step.inflated.size()) != step.inflated.size())
        return xrCannotWrite;
      segments.Recycle(std::move(step.inflated));  // written: its memory serves the next segment
    }
    if (!output->Commit(name, forceOverwrite_)) {
      if (!checkFirst)
        if (const uint8_t code = CheckExisting(folder, name, path)) return code;
      return !forceOverwrite_ && folder.Inspect(name) != platform::Folder::Entry::Missing ? xrMayNotReplaceFile
                                                                                          : xrCannotCreateFile;
    }
    return 0;
  }

  TLoadedArchive& loaded_;
  std::atomic<bool>& abortRequested_;
  TExtractRequest request_;
  const std::string& archivePath_;
  const std::string& destination_;
  bool forceOverwrite_, forceCreateFolders_;
  const std::string& password_;
  ArchiveLocation& location_;
  std::string& message_;
  EngineReporter& reporter_;

  std::unique_ptr<platform::File> archive_;
  ArchivePlace place_;
  std::vector<FolderPlace> folderPlaces_;  // per folder record
  // The folders of the place opened last, its root first (see OpenPlace).
  std::string openRoot_;
  bool openFollowsLinks_ = false;
  std::vector<std::string> openElements_;
  std::vector<std::unique_ptr<platform::Folder>> openFolders_;
};

}  // namespace

uint8_t ExtractArchive(TEngineState& state, TExtractRequest request, const std::string& archivePath,
                       const std::string& destinationFolder, bool forceOverwrite, bool forceCreateFolders,
                       const std::string& password, ArchiveLocation& location, std::string& message,
                       EngineReporter& reporter) {
  location = ArchiveLocation{};
  message = kUnhandledMessage;
  state.abortRequested = false;
  try {
    Reader reader(state.loaded, state.abortRequested, request, archivePath, destinationFolder, forceOverwrite,
                  forceCreateFolders, password, location, message, reporter);
    return reader.Run();
  } catch (...) {
    // A raised error (the cipher's key-length error, a platform error, no
    // memory) leaves the operation with the files closed and this message.
    message = kUnhandledMessage;
    throw;
  }
}

TArchiveLoad LoadArchive(const std::string& archivePath) {
  TArchiveLoad load;
  load.message = kUnhandledMessage;
  // Loading looks at neither the destination, the two flags nor the
  // password, and asks no abort question.
  std::atomic<bool> noAbort{false};
  const std::string destination = kPlaceholderDestination, password;
  EngineReporter quiet;
  Reader reader(load.archive, noAbort, erLoadStructures, archivePath, destination, true, true, password, load.location,
                load.message, quiet);
  load.code = reader.Run();
  return load;
}

}  // namespace engine
