// The full check and the salvage (see archive_check.h).
#include "engine/archive_check.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/cipher.h"
#include "engine/codec.h"
#include "engine/exe_header.h"
#include "engine/records.h"
#include "engine/structure_writer.h"
#include "engine/utilities.h"
#include "engine/workers.h"
#include "platform/platform.h"

namespace engine {

namespace {

// Marks an offset, length or count that is not known or that would not fit in 64 bits; MulAdd
// returns it on overflow, and known() returns it for every header value when the header is
// damaged.
constexpr uint64_t kUnknown = UINT64_MAX;

// a + b * c, or kUnknown when that does not fit.
uint64_t MulAdd(uint64_t a, uint64_t b, uint64_t c) {
  uint64_t product, sum;
  // Each step is checked for wrap-around, so an absurd header value gives kUnknown rather than a
  // small wrapped offset; for example MulAdd(100, 3, 20) is 160, while any b * c past UINT64_MAX
  // gives kUnknown.
  if (__builtin_mul_overflow(b, c, &product) || __builtin_add_overflow(a, product, &sum)) return kUnknown;
  return sum;
}

// Puts a comma before each group of three digits counted from the right: for 1234567 the seven
// digits take commas before index 1 and index 4, since 6 and 3 are multiples of three, giving
// "1,234,567".
std::string Thousands(uint64_t value) {
  std::string digits = std::to_string(value), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Reads exactly count bytes at a file offset.
bool ReadAt(platform::File& file, uint64_t offset, uint8_t* data, size_t count) {
  // Seek takes a signed offset, so larger offsets are refused rather than cast; a seek that lands
  // elsewhere or a short read both count as failure, so callers never see partial data.
  if (offset > uint64_t(INT64_MAX) || file.Seek(int64_t(offset)) != int64_t(offset)) return false;
  return file.Read(data, count) == count;
}

// ------------------------------------------------------------ structure copies

// One copy of one structure as found in the file.
struct StructureCopy {
  // Only the name is set here; ReadCopy or Unreadable fills in the rest.
  explicit StructureCopy(std::string regionName) : name(std::move(regionName)) {}
  std::string name;      // "directory structure (main copy)"
  // Set only by ReadCopy; a copy given up through Unreadable stays unlocated, with its damage
  // offset 0.
  bool located = false;  // a place for it was known
  bool intact = false;   // every block read and checked, the records parsed
  uint64_t offset = 0;   // file offset of its first descriptor
  // Needed when the header is damaged: the next structure copy is taken to start here.
  uint64_t end = 0;      // file offset after its last block (when intact)
  // All inflated block bytes in order; cleared on any failure, so a damaged copy never holds a
  // partial structure.
  TArrayOfByte joined;
  TDamagedRegion damage;  // when located and not intact
};

// Reads the blocks of a structure copy from a file offset: blockCount
// blocks when the header says so, else blocks until one that is not full
// (every block but the last holds the block size).  expectedLength: the
// joined length the header gives, or kUnknown.  limit: where the readable
// bytes end.
void ReadCopy(platform::File& file, uint64_t offset, uint64_t limit, uint64_t blockCount, uint64_t expectedLength,
              StructureCopy& copy) {
  // Set before any check so that every failure below is reported with this copy's place.
  copy.located = true;
  copy.offset = offset;
  copy.joined.clear();
  // Names the region with a 1-based block number, adding "of N" only when the count is known, and
  // drops any joined bytes; it returns void so each "return fail(...)" also ends ReadCopy.
  const auto fail = [&](uint64_t at, uint64_t block, const std::string& problem) {
    copy.damage.region = copy.name;
    if (blockCount != kUnknown)
      copy.damage.region += ", block " + std::to_string(block + 1) + " of " + std::to_string(blockCount);
    else
      copy.damage.region += ", block " + std::to_string(block + 1);
    copy.damage.offset = at;
    copy.damage.problem = problem;
    copy.joined.clear();
  };
  // Only an intact header can give a count of 0, as kUnknown stands for a missing count.
  if (blockCount == 0) return fail(offset, 0, "the header gives it no blocks");
  // A joined structure never exceeds what the format allows, nor what the
  // blocks present in the file can inflate to.
  const uint64_t joinedLimit = std::min<uint64_t>(uint64_t(1) << 32, SIZE_MAX / 2);
  // A length beyond joinedLimit is rejected before any read or allocation.
  if (expectedLength != kUnknown && expectedLength > joinedLimit)
    return fail(offset, 0, "the header gives it an impossible length");
  uint64_t at = offset;
  TArrayOfByte stored, inflated;
  for (uint64_t b = 0; blockCount == kUnknown || b < blockCount; ++b) {
    // Written as limit - at so that a large offset cannot overflow at + kBlockDescriptorSize.
    if (at > limit || limit - at < kBlockDescriptorSize)
      return fail(at, b, "missing: the archive ends at byte " + Thousands(limit));
    uint8_t raw[kBlockDescriptorSize];
    if (!ReadAt(file, at, raw, sizeof raw)) return fail(at, b, "cannot be read");
    const TStructureBlockDescriptor d = DecodeBlockDescriptor(raw);
    // The descriptor's digest is checked first, so its lengths and checksums are used only once
    // they are vouched for.
    if (ComputeDescriptorDigest(d) != d.HashDigest) return fail(at, b, "block descriptor does not match its checksum");
    const uint64_t storedAt = at + kBlockDescriptorSize;
    if (d.DataSizeCompressedState > limit - storedAt)
      return fail(at, b, "cut short: the archive ends at byte " + Thousands(limit));
    // A failed TryResize is reported as damage of this block instead of ending the whole check.
    if (!TryResize(stored, d.DataSizeCompressedState)) return fail(at, b, "no memory to read it");
    if (d.DataSizeCompressedState > 0 && !ReadAt(file, storedAt, stored.data(), stored.size()))
      return fail(at, b, "cannot be read");
    if (Crc32(stored) != d.HashCompressedState) return fail(at, b, "stored bytes do not match their checksum");
    // All lengths are bounded before inflating: at most kBlockSize out, a non-empty stored form,
    // no more than kDeflateMaximumRatio times the stored length plus kStreamFraming, and a running
    // total within the header's length or joinedLimit.
    if (d.DataSizeNotCompressedState > kBlockSize || stored.empty() ||
        d.DataSizeNotCompressedState > uint64_t(d.DataSizeCompressedState) * kDeflateMaximumRatio + kStreamFraming ||
        copy.joined.size() + d.DataSizeNotCompressedState > (expectedLength != kUnknown ? expectedLength : joinedLimit))
      return fail(at, b, "block lengths do not fit the structure");
    // produced goes in as the expected length and comes back as the real one; any other count
    // fails the block.
    uint32_t produced = d.DataSizeNotCompressedState;
    if (DecompressDataBlock(stored.data(), stored.size(), d.DataSizeCompressedState, inflated, produced) != 0 ||
        produced != d.DataSizeNotCompressedState)
      return fail(at, b, "cannot be inflated");
    if (Crc32(inflated) != d.HashNotCompressedState) return fail(at, b, "inflated bytes do not match their checksum");
    // Growing joined can throw; the throw becomes a block failure like the one TryResize reports.
    try {
      copy.joined.insert(copy.joined.end(), inflated.begin(), inflated.end());
    } catch (const std::bad_alloc&) {
      return fail(at, b, "no memory to read it");
    }
    // Each descriptor follows the previous block's stored bytes directly.
    at = storedAt + d.DataSizeCompressedState;
    // Without a count, a block holding fewer than kBlockSize inflated bytes is taken to be the
    // copy's last.
    if (blockCount == kUnknown && d.DataSizeNotCompressedState < kBlockSize) break;
  }
  // Checked against the whole joined length, so the damage is placed at the copy's first
  // descriptor.
  if (expectedLength != kUnknown && copy.joined.size() != expectedLength)
    return fail(offset, 0, "its blocks do not hold the length the header gives");
  // end is only set for an intact copy, which is when the damaged-header path relies on it.
  copy.end = at;
  copy.intact = true;
}

// For a copy whose place cannot be worked out; it stays unlocated and intact stays false.
void Unreadable(StructureCopy& copy, const std::string& problem) { copy.damage = {copy.name, 0, problem}; }

// ------------------------------------------------------------ segments

std::string SegmentRegion(const TCheckedFile& file, uint32_t k) {
  // The stored path is passed through EscapeControlCharacters before it goes into the report;
  // segment numbers are 1-based out of the file's CRCArray length.
  return "file data of \"" + EscapeControlCharacters(file.storedPath) + "\", segment " + std::to_string(k + 1) +
         " of " + std::to_string(file.record.CRCArray.size());
}

// What went wrong with one segment.
enum SegmentProblem : uint8_t {
  spNone,
  spMissing,       // beyond the end of the archive
  spUnreadable,    // a read failed
  spNoMemory,      // no room for it
  spProtectedCrc,  // encrypted bytes damaged
  // Reached only after the encrypted bytes matched their checksum, so the stored data are sound
  // and the decryption is what differs.
  spWrongKey,      // decrypted bytes wrong with stored bytes intact
  spPackedCrc,     // stored bytes damaged
  spInflate,       // cannot be inflated / wrong length
  spNormalCrc,     // inflated bytes damaged
  spOrderLost,     // where it lies is unknown after earlier damage
};

// limit is used only for spMissing, to tell where the archive ends.
std::string ProblemText(SegmentProblem p, uint64_t limit) {
  switch (p) {
    case spMissing: return "missing: the archive ends at byte " + Thousands(limit);
    case spUnreadable: return "cannot be read";
    case spNoMemory: return "no memory to check it";
    case spProtectedCrc: return "stored (encrypted) bytes do not match their checksum";
    case spWrongKey: return "decrypted bytes do not match their checksum (wrong password)";
    case spPackedCrc: return "stored bytes do not match their checksum";
    case spInflate: return "cannot be inflated to its length";
    case spNormalCrc: return "inflated bytes do not match their checksum";
    case spOrderLost: return "cannot be found after the damage before it";
    case spNone: break;
  }
  // spNone yields an empty text.
  return "";
}

// The checks of one segment whose checksums are known, in extraction's order.
SegmentProblem CheckSegment(const TSegmentChecksumElement& s, uint8_t* stored, size_t length, bool encrypted,
                            const std::string& password, TArrayOfByte& inflated) {
  // The encrypted checksum comes first so that damaged stored bytes (spProtectedCrc) are told
  // apart from a wrong password (spWrongKey).
  if (encrypted) {
    if (Crc32(stored, length) != s.SegmentCRC32ProtectedState) return spProtectedCrc;
    // Without a password an encrypted segment passes once its stored form matches; inflation
    // cannot be tried.
    if (password.empty()) return spNone;  // the stored form is all that can be checked
    // Decrypts the buffer in place; after this it no longer holds the stored form.
    ApplyCipher(1, 1, stored, length, password);
    if (Crc32(stored, length) != s.SegmentCRC32CompressedState) return spWrongKey;
  } else if (Crc32(stored, length) != s.SegmentCRC32CompressedState) {
    return spPackedCrc;
  }
  uint32_t produced = s.SegmentSizeNotCompressedState;
  // The || chain stops at the first failed bound, so DecompressDataBlock only runs on lengths that
  // already fit; both bounds and wrong output length map to spInflate.
  if (s.SegmentSizeNotCompressedState > kBlockSize || length == 0 ||
      s.SegmentSizeNotCompressedState > uint64_t(length) * kDeflateMaximumRatio + kStreamFraming ||
      DecompressDataBlock(stored, length, uint32_t(length), inflated, produced) != 0 ||
      produced != s.SegmentSizeNotCompressedState)
    return spInflate;
  if (Crc32(inflated) != s.SegmentCRC32NotCompressedState) return spNormalCrc;
  return spNone;
}

// One segment in the check's pipeline.
struct SegmentCheckItem {
  // cost is the stored plus inflated length, the same sum NextCost gives before the read.
  uint64_t cost = 0, ticket = 0;
  // Set when memory for a later item could not be had; the source then has not moved on and hands
  // out the same segment again.
  bool deferred = false;
  size_t file = 0;
  uint32_t segment = 0;
  uint64_t offset = 0;  // where the segment's stored bytes start
  uint64_t length = 0;
  SegmentProblem problem = spNone;
  TArrayOfByte stored, inflated;
  // Holds an exception thrown on a worker, rethrown by the consumer in CheckFileData.
  std::exception_ptr error;
};

// Reads the segments in file order on the calling thread; the workers check
// them.
class SegmentCheckSource {
 public:
  // Starts at the first file's data and skips files without segments, so Current() is valid
  // whenever More() is true.
  SegmentCheckSource(platform::File& file, TArchiveCheck& check, const std::string& password)
      : file_(file), check_(check), password_(password) {
    if (!check_.files.empty()) position_ = check_.files.front().dataOffset;
    Skip();
  }
  bool More() const { return file_index_ < check_.files.size(); }
  // Reads Current(), so only to be called while More() is true.
  uint64_t NextCost() const {
    return Current().SegmentSizeCompressedState + uint64_t(Current().SegmentSizeNotCompressedState);
  }

  // Fills item for the current segment and moves on; returns the check to run on a worker, or an
  // empty function when the verdict is already known (missing, unreadable, no memory) or the item
  // was deferred.
  std::function<void()> Read(SegmentCheckItem& item, bool first) {
    const TCheckedFile& f = check_.files[file_index_];
    const TSegmentChecksumElement& s = f.record.CRCArray[segment_];
    item.file = file_index_;
    item.segment = segment_;
    item.length = s.SegmentSizeCompressedState;
    const uint64_t at = position_;
    item.offset = at;
    // The missing test comes before allocation, so a length reaching past the data never causes a
    // large allocation.
    if (at > check_.dataEnd || check_.dataEnd - at < s.SegmentSizeCompressedState) {
      item.problem = spMissing;
    } else if (!TryResize(item.stored, s.SegmentSizeCompressedState)) {
      // Only a first item is given spNoMemory; any other returns before position_ or the segment
      // index move, leaving the segment to be read again.
      if (!first) {
        item.deferred = true;
        return {};
      }
      item.problem = spNoMemory;
    } else if (!ReadAt(file_, at, item.stored.data(), item.stored.size())) {
      item.problem = spUnreadable;
    }
    item.cost = uint64_t(s.SegmentSizeCompressedState) + s.SegmentSizeNotCompressedState;
    // The position moves by the recorded length even after a failure, so later segments are still
    // looked for where the records place them.
    position_ += s.SegmentSizeCompressedState;
    Advance();
    if (item.problem != spNone) return {};
    const bool encrypted = check_.encrypted;
    const std::string& password = password_;
    // The lambda keeps references to item and to the record's checksum element; the loop in
    // CheckFileData changes only the intact and reason fields of check.files, so the element stays
    // where it is while workers run.
    return [&item, &s, encrypted, &password] {
      // Every exception is caught here, so none leaves the worker; the consumer rethrows it.
      try {
        item.problem = CheckSegment(s, item.stored.data(), item.stored.size(), encrypted, password, item.inflated);
      } catch (...) {
        item.error = std::current_exception();
      }
      // Only the verdict travels back.
      TArrayOfByte().swap(item.stored);
      TArrayOfByte().swap(item.inflated);
    };
  }

 private:
  const TSegmentChecksumElement& Current() const { return check_.files[file_index_].record.CRCArray[segment_]; }
  void Advance() {
    ++segment_;
    Skip();
  }
  // Moves past files whose CRCArray is empty; each new file's position comes from its own
  // dataOffset rather than from a running sum.
  void Skip() {
    while (file_index_ < check_.files.size() && segment_ >= check_.files[file_index_].record.CRCArray.size()) {
      ++file_index_;
      segment_ = 0;
      if (file_index_ < check_.files.size()) position_ = check_.files[file_index_].dataOffset;
    }
  }

  platform::File& file_;
  TArchiveCheck& check_;
  const std::string& password_;
  size_t file_index_ = 0;
  uint32_t segment_ = 0;
  uint64_t position_ = 0;
};

// Reads forwards through the file data in large pieces, so that finding
// the end of each of many small streams costs no read of its own.
class ForwardReader {
 public:
  // end bounds every read: nothing at or past it is returned.
  ForwardReader(platform::File& file, uint64_t end) : file_(file), end_(end) {}
  // Up to length bytes from offset (fewer where the data end); nullptr when
  // they cannot be read.
  const uint8_t* View(uint64_t offset, size_t length, size_t& got) {
    // got is the part of the request before end_, and 0 when offset is at or past it.
    got = size_t(std::min<uint64_t>(length, offset < end_ ? end_ - offset : 0));
    // A request inside the current buffer costs no read: with the buffer at 1,000 holding 4 MiB,
    // View(5,000, 300) returns buffer + 4,000.
    if (offset >= start_ && offset + got <= start_ + buffer_.size()) return buffer_.data() + (offset - start_);
    // Reads the larger of got and kPiece, but never past end_: with end_ at 10 MiB and offset at 9
    // MiB, 1 MiB is read.
    const size_t want = size_t(std::min<uint64_t>(std::max<size_t>(got, kPiece), end_ - std::min(offset, end_)));
    // On failure the buffer is emptied, so a later request cannot be served from it.
    if (!TryResize(buffer_, want) || !ReadAt(file_, offset, buffer_.data(), want)) {
      buffer_.clear();
      return nullptr;
    }
    start_ = offset;
    return buffer_.data();
  }

 private:
  // 4 MiB per read.
  static constexpr size_t kPiece = size_t(4) << 20;
  platform::File& file_;
  uint64_t end_;
  uint64_t start_ = 0;
  TArrayOfByte buffer_;
};

// The longest stored form of a segment: deflate's stored blocks add 5 bytes
// to every 64 KiB, the zlib frame a few more.
size_t StoredBound(uint32_t length) { return size_t(length) + length / 1000 + 1024; }

}  // namespace

// ------------------------------------------------------------ the check

TArchiveState TArchiveCheck::State() const {
  // A failure or a wrong password outweighs any damage list: the archive is then Unrecoverable.
  if (!failure.empty() || wrongPassword) return TArchiveState::Unrecoverable;
  return damage.empty() ? TArchiveState::Intact : TArchiveState::Damaged;
}

size_t TArchiveCheck::IntactFiles() const {
  return size_t(std::count_if(files.begin(), files.end(), [](const TCheckedFile& f) { return f.intact; }));
}

// Resets check, finds the archive start, checks the header, reads the four structure copies, picks
// the records and places the file data; it returns false with check.failure set when nothing can
// be recovered, keeping the damage found so far.
bool ReadArchiveStructures(const std::string& archivePath, TArchiveCheck& check) {
  // Clears anything left from an earlier use of the same object.
  check = TArchiveCheck{};
  check.archivePath = archivePath;
  std::unique_ptr<platform::File> file = platform::File::Open(archivePath, platform::OpenMode::Read);
  if (!file) {
    check.failure = platform::FileExists(archivePath) ? "the file cannot be opened" : "the file does not exist";
    return false;
  }
  const int64_t length = file->SeekEnd();
  if (length < 0) {
    check.failure = "the file cannot be read";
    return false;
  }
  check.fileLength = uint64_t(length);
  const uint64_t limit = check.fileLength;

  // Recognition: a default archive begins with its header; an SFX archive
  // is a program whose sections end in the stub end mark.
  uint8_t probe[2] = {};
  // A file shorter than two bytes is not probed; probe stays zero and the file is handled as a
  // default archive.
  if (limit >= 2 && !ReadAt(*file, 0, probe, 2)) {
    check.failure = "the file cannot be read";
    return false;
  }
  // An "MZ" start marks an executable, which is accepted only as a self-extracting archive.
  if (probe[0] == 'M' && probe[1] == 'Z') {
    int64_t stubEnd = -1, size = -1, start = -1;
    uint8_t mark[kSFXStubEndMarkLength];
    // Only stubEnd is used; the end mark must lie within the file and match kSFXStubEndMark, and
    // the archive starts right after it.
    if (LocateSFXArchive(false, archivePath, stubEnd, size, start) != 0 ||
        uint64_t(stubEnd) + kSFXStubEndMarkLength > limit || !ReadAt(*file, uint64_t(stubEnd), mark, sizeof mark) ||
        std::memcmp(mark, kSFXStubEndMark, kSFXStubEndMarkLength) != 0) {
      check.failure = "the file is not a VYK archive";
      return false;
    }
    check.sfx = true;
    check.archiveStart = uint64_t(stubEnd) + kSFXStubEndMarkLength;
  }
  const uint64_t start = check.archiveStart;

  // The header: intact when its signature and checksum are.
  uint8_t raw[kHeaderSize] = {};
  // limit - start cannot underflow: start is 0, or the SFX test above ensured the end mark ends
  // within the file.
  const size_t headerBytes = size_t(std::min<uint64_t>(kHeaderSize, limit - start));
  if (headerBytes > 0 && !ReadAt(*file, start, raw, headerBytes)) {
    check.failure = "the file cannot be read";
    return false;
  }
  const bool signature = headerBytes >= 4 && std::memcmp(raw, "VYK!", 4) == 0;
  // Intact needs the "VYK!" signature, all kHeaderSize bytes and a matching header checksum.
  check.headerIntact =
      signature && headerBytes == kHeaderSize && ComputeHeaderCRC(raw) == GetU32(raw + header::kHeaderCRC32);
  // Decoded even when damaged; the known() and plausible() lambdas below limit how such values are
  // used.
  const TArchiveHeader h = DecodeHeader(raw);
  if (!check.headerIntact) {
    // Without its signature a default archive is told from any other file
    // by the first block of its primary backup structures.
    uint8_t d[kBlockDescriptorSize];
    // A damaged header is still accepted when the first backup block descriptor right after it
    // matches its digest.
    bool backupFound =
        limit >= start + kHeaderSize + kBlockDescriptorSize && ReadAt(*file, start + kHeaderSize, d, sizeof d);
    if (backupFound) {
      const TStructureBlockDescriptor first = DecodeBlockDescriptor(d);
      backupFound = ComputeDescriptorDigest(first) == first.HashDigest;
    }
    if (!signature && !check.sfx && !backupFound) {
      check.failure = "the file is not a VYK archive";
      return false;
    }
    // The reason is "cut short" when fewer than kHeaderSize bytes exist, a checksum mismatch when
    // the signature is there, else a damaged signature.
    check.damage.push_back({"header", start,
                            headerBytes < kHeaderSize ? "cut short: the archive ends at byte " + Thousands(limit)
                            : signature               ? "does not match its checksum"
                                                      : "signature damaged"});
  } else {
    check.header = h;
    // A truncated archive is reported at its end but still checked.
    if (h.ArchiveSize > limit - start)
      check.damage.push_back(
          {"archive", limit,
           "cut short: " + Thousands(limit - start) + " of its " + Thousands(h.ArchiveSize) + " bytes are there"});
  }

  // The four structure copies.  With an intact header every place and
  // length comes from it; without, the primary backups are read from the
  // end of the header onwards (the blocks say where they end), and the main
  // copies where the damaged header would put them, if they are there.
  StructureCopy backupDirectories{"directory structure (primary backup copy)"};
  StructureCopy backupFiles{"file structure (primary backup copy)"};
  StructureCopy mainDirectories{"directory structure (main copy)"};
  StructureCopy mainFiles{"file structure (main copy)"};
  // With a damaged header every count and length reads as kUnknown, so ReadCopy goes by the blocks
  // themselves.
  const auto known = [&](uint64_t v) { return check.headerIntact ? v : kUnknown; };
  ReadCopy(*file, start + kHeaderSize, limit, known(h.PrimaryBackupDirectoryStructure.BlockCount),
           known(h.PrimaryBackupDirectoryStructure.SizeNotCompressedState), backupDirectories);
  uint64_t backupFilesAt = kUnknown;
  // The backup file copy follows the backup directory copy's stored bytes and one descriptor per
  // block: with the header at start 0, 5,000 stored bytes in 2 blocks, it is at kHeaderSize +
  // 5,000 + 2 * kBlockDescriptorSize.
  if (check.headerIntact)
    backupFilesAt = MulAdd(start + kHeaderSize + h.PrimaryBackupDirectoryStructure.SizeCompressedState,
                           h.PrimaryBackupDirectoryStructure.BlockCount, kBlockDescriptorSize);
  else if (backupDirectories.intact)
    backupFilesAt = backupDirectories.end;
  if (backupFilesAt != kUnknown)
    ReadCopy(*file, backupFilesAt, limit, known(h.PrimaryBackupFileStructure.BlockCount),
             known(h.PrimaryBackupFileStructure.SizeNotCompressedState), backupFiles);
  else
    Unreadable(backupFiles, "cannot be found: neither the header nor the copy before it can be read");
  // The file data follow the backup file copy, found the same way as above.
  uint64_t dataStart = kUnknown;
  if (check.headerIntact && backupFilesAt != kUnknown)
    dataStart = MulAdd(backupFilesAt + h.PrimaryBackupFileStructure.SizeCompressedState,
                       h.PrimaryBackupFileStructure.BlockCount, kBlockDescriptorSize);
  else if (backupFiles.intact)
    dataStart = backupFiles.end;

  // A damaged header's places are tried only where they could be right.
  const auto plausible = [&](uint64_t at) {
    // With a damaged header a place is tried only when it lies after the header and before the
    // file's end.
    return check.headerIntact || (at != kUnknown && at >= start + kHeaderSize && at < limit);
  };
  // start + offset, or kUnknown on overflow.
  const uint64_t mainAt = MulAdd(start, 1, h.DirectoryStructure.Offset);
  if (plausible(mainAt))
    ReadCopy(*file, mainAt, limit, known(h.DirectoryStructure.BlockCount),
             known(h.DirectoryStructure.SizeNotCompressedState), mainDirectories);
  else
    Unreadable(mainDirectories, "cannot be found: the header that locates it is damaged");
  uint64_t mainFilesAt = MulAdd(start, 1, h.FileStructure.Offset);
  // With a damaged header the main file copy is taken to follow the main directory copy directly.
  if (!check.headerIntact && mainDirectories.intact) mainFilesAt = mainDirectories.end;
  if (plausible(mainFilesAt))
    ReadCopy(*file, mainFilesAt, limit, known(h.FileStructure.BlockCount),
             known(h.FileStructure.SizeNotCompressedState), mainFiles);
  else
    Unreadable(mainFiles, "cannot be found: the header that locates it is damaged");

  // The records.  The two directory copies hold the same records; the
  // main file structure alone holds the segments' stored lengths and
  // checksums.
  std::vector<TZorbexDirectoryPathRecord> mainFolderList, backupFolderList;
  std::vector<TZorbexFileRecord> mainFileList, backupFileList;
  // A copy whose records do not parse becomes damaged at its first descriptor; the parser is told
  // whether the header is damaged.
  const auto parseFolders = [&](StructureCopy& copy, uint64_t count, std::vector<TZorbexDirectoryPathRecord>& out) {
    if (copy.intact && !ParseDirectoryRecords(copy.joined, count, out, !check.headerIntact)) {
      copy.intact = false;
      copy.damage = {copy.name, copy.offset, "its records are damaged"};
    }
  };
  parseFolders(mainDirectories, h.DirectoryStructure.ElementCount, mainFolderList);
  parseFolders(backupDirectories, h.PrimaryBackupDirectoryStructure.ElementCount, backupFolderList);
  // The main directory copy is preferred; both hold the same records.
  const bool mainFoldersUsed = mainDirectories.intact;
  if (mainFoldersUsed)
    check.folders = std::move(mainFolderList);
  else if (backupDirectories.intact)
    check.folders = std::move(backupFolderList);
  // The folder count chosen above is given to the parser, so the directory copies must be settled
  // before the file copies.
  const auto parseFiles = [&](StructureCopy& copy, uint64_t count, std::vector<TZorbexFileRecord>& out) {
    if (copy.intact && !ParseFileRecords(copy.joined, count, check.folders.size(), out, !check.headerIntact)) {
      copy.intact = false;
      copy.damage = {copy.name, copy.offset, "its records are damaged"};
    }
  };
  parseFiles(mainFiles, h.FileStructure.ElementCount, mainFileList);
  parseFiles(backupFiles, h.PrimaryBackupFileStructure.ElementCount, backupFileList);

  // Damage of the copies, in file order.
  std::vector<const StructureCopy*> copies{&backupDirectories, &backupFiles, &mainDirectories, &mainFiles};
  std::vector<TDamagedRegion> found;
  for (const StructureCopy* copy : copies)
    if (!copy->intact) found.push_back(copy->damage);
  std::stable_sort(found.begin(), found.end(),
                   [](const TDamagedRegion& a, const TDamagedRegion& b) { return a.offset < b.offset; });
  // Appended after any header or archive damage found earlier.
  check.damage.insert(check.damage.end(), found.begin(), found.end());

  if (!mainDirectories.intact && !backupDirectories.intact) {
    check.failure = "neither copy of the directory structure can be read";
    return false;
  }
  if (!mainFiles.intact && !backupFiles.intact) {
    check.failure = "neither copy of the file structure can be read";
    return false;
  }

  // The main copy is preferred because it alone holds segment lengths and checksums; otherwise the
  // segments are found from the data in CheckFileData.
  std::vector<TZorbexFileRecord>& records = mainFiles.intact ? mainFileList : backupFileList;
  check.segmentsFromData = !mainFiles.intact;
  uint64_t stored = 0;
  for (const TZorbexFileRecord& r : records) stored += r.SizeOfFileAfterCompression;
  // Last resort: the data end where the main directory copy starts, so with that copy at 90,000
  // and 80,000 stored bytes the data start at 10,000.
  if (dataStart == kUnknown && mainDirectories.intact && mainDirectories.offset >= stored && !check.segmentsFromData)
    dataStart = mainDirectories.offset - stored;  // the data end where the main copies begin
  if (dataStart == kUnknown || dataStart > limit) {
    check.failure = "where the file data begin cannot be found";
    return false;
  }
  check.dataStart = dataStart;
  check.dataEnd = limit;
  // The data region ends at the main directory copy when that lies past the data start, else at
  // the file's end.
  if (check.headerIntact && mainAt != kUnknown && mainAt >= dataStart) check.dataEnd = std::min(limit, mainAt);
  if (!check.headerIntact && mainDirectories.intact && mainDirectories.offset >= dataStart)
    check.dataEnd = mainDirectories.offset;

  // What the header says, or what the records show when it is damaged.
  if (check.headerIntact) {
    // Only cipher type 1 counts as encrypted; any paths format other than 1 is taken as 0.
    check.encrypted = h.CipherType == 1;
    check.pathsFormat = h.PathsFormat == 1 ? 1 : 0;
  } else {
    // With a damaged header, any non-zero protected checksum in the main records marks the archive
    // encrypted; with backup records the damaged header's cipher type is used.
    bool protectedSums = false;
    for (const TZorbexFileRecord& r : records)
      for (const TSegmentChecksumElement& s : r.CRCArray) protectedSums |= s.SegmentCRC32ProtectedState != 0;
    check.encrypted = check.segmentsFromData ? h.CipherType == 1 : protectedSums;
    // A folder path with a colon as its second character, such as u"C:\\data\\", marks stored
    // absolute paths.
    check.pathsFormat = 0;
    for (const TZorbexDirectoryPathRecord& f : check.folders)
      if (f.PathW.size() >= 2 && f.PathW[1] == u':') check.pathsFormat = 1;
  }

  // Each file's data follow the previous file's stored bytes; when segments come from the data
  // every file starts at dataStart, and CheckFileData sets the real offsets.
  uint64_t at = dataStart;
  check.files.reserve(records.size());
  for (TZorbexFileRecord& r : records) {
    TCheckedFile f;
    f.storedPath = platform::Utf16ToUtf8(check.folders[r.DirectoryIndex].PathW + r.FileNameW);
    f.dataOffset = at;
    // The sum is kept below kUnknown so an overflow does not read as the sentinel.
    at = check.segmentsFromData ? at : std::min(MulAdd(at, 1, r.SizeOfFileAfterCompression), kUnknown - 1);
    f.record = std::move(r);
    check.files.push_back(std::move(f));
  }
  // Counts the bytes outside the file data as checked: with start 0, dataStart 2,000, dataEnd
  // 50,000 and limit 53,000, that is 2,000 + 3,000 = 5,000.
  check.bytesChecked = std::min(dataStart, limit) - start + (limit - std::min(check.dataEnd, limit));
  return true;
}

// Checks every segment with known checksums through the worker pipeline, or, when only backup
// records exist, walks the data stream by stream to rebuild the records; it marks files, adds
// damage and may set wrongPassword or failure.
void CheckFileData(TArchiveCheck& check, const std::string& password, const TCheckProgress& progress) {
  std::unique_ptr<platform::File> file = platform::File::Open(check.archivePath, platform::OpenMode::Read);
  const uint64_t total = check.fileLength - check.archiveStart;
  check.dataDecrypted = !check.encrypted || !password.empty();
  // Every bad segment adds a damage entry, but a file's reason keeps only its first bad segment.
  const auto segmentDamage = [&](TCheckedFile& f, uint32_t k, uint64_t at, SegmentProblem p) {
    check.damage.push_back({SegmentRegion(f, k), at, ProblemText(p, check.fileLength)});
    if (f.reason.empty())
      f.reason = "segment " + std::to_string(k + 1) + " of " + std::to_string(f.record.CRCArray.size()) + ": " +
                 ProblemText(p, check.fileLength);
  };
  // Files start intact and are marked damaged segment by segment; a file without segments stays
  // intact.
  for (TCheckedFile& f : check.files) f.intact = true;
  if (!file) {
    for (TCheckedFile& f : check.files)
      if (!f.record.CRCArray.empty()) f.intact = false, f.reason = "the archive cannot be read any more";
    return;
  }

  bool anyDecrypted = false, anyWrongKey = false;
  if (!check.segmentsFromData) {
    // Every segment's place and checksums are known: the workers check
    // them in file order.
    SegmentCheckSource source(*file, check, password);
    OrderedPipeline<SegmentCheckItem> pipeline(WorkerCount());
    uint64_t segments = 0;
    // Next is called once per segment, matching the items the source hands out.
    for (const TCheckedFile& f : check.files) segments += f.record.CRCArray.size();
    for (uint64_t n = 0; n < segments; ++n) {
      SegmentCheckItem& item = pipeline.Next(source);
      // A worker's exception is rethrown here, on the calling thread.
      if (item.error) std::rethrow_exception(item.error);
      TCheckedFile& f = check.files[item.file];
      if (item.problem == spNone) {
        // Any segment that passes shows the password (or the plain data) to be right.
        anyDecrypted = true;
      } else {
        anyWrongKey |= item.problem == spWrongKey;
        f.intact = false;
        segmentDamage(f, item.segment, item.offset, item.problem);
      }
      // A missing segment adds nothing to the bytes checked.
      if (item.problem != spMissing) check.bytesChecked += item.length;
      // Released only after the last use of item above.
      pipeline.Release();
      if (progress) progress(check.bytesChecked, total);
    }
    // Wrong password only when some segment failed as spWrongKey and none passed: with three
    // segments all spWrongKey it is set; one passing turns the rest into damage.
    if (anyWrongKey && !anyDecrypted) check.wrongPassword = true;
  } else {
    // Only the primary backup copy of the file structure was read: each
    // segment's stored length is where its zlib stream ends, and its
    // checksums are taken anew (the stream's own checksum and the length
    // from the record vouch for the data).
    ForwardReader reader(*file, check.dataEnd);
    uint64_t at = check.dataStart;
    // After the first failure the place of every later segment is unknown, so the remaining files
    // are marked without being read.
    bool lost = false;
    std::string lostReason = "its data cannot be found after the damage before it";
    TArrayOfByte window, inflated;
    for (TCheckedFile& f : check.files) {
      TZorbexFileRecord& r = f.record;
      // Replaces the estimated offset with where this file's data really start.
      f.dataOffset = at;
      // Rebuilt below from the lengths the streams are found to have.
      r.SizeOfFileAfterCompression = 0;
      for (uint32_t k = 0; k < r.CRCArray.size(); ++k) {
        TSegmentChecksumElement& s = r.CRCArray[k];
        if (lost) {
          f.intact = false;
          if (f.reason.empty()) f.reason = lostReason;
          break;
        }
        SegmentProblem problem = spNone;
        size_t got = 0, consumed = 0, produced = 0;
        const uint8_t* view = nullptr;
        // Without a password the end of an encrypted stream cannot be found.
        if (check.encrypted && password.empty()) {
          problem = spWrongKey;
        } else if (s.SegmentSizeNotCompressedState > kBlockSize) {
          problem = spInflate;
        } else if ((view = reader.View(at, StoredBound(s.SegmentSizeNotCompressedState), got)) == nullptr) {
          // A nullptr with got 0 means the request lay at or past the data end.
          problem = got == 0 ? spMissing : spUnreadable;
        } else if (got == 0) {
          problem = spMissing;
        } else if (!TryResize(window, got) || !TryResize(inflated, s.SegmentSizeNotCompressedState)) {
          problem = spNoMemory;
        } else {
          std::memcpy(window.data(), view, got);
          if (check.encrypted) ApplyCipher(1, 1, window.data(), got, password);
          if (window[0] != kStoredStreamFirstByte) {
            problem = spInflate;
          } else {
            window[0] = 0x78;
            // consumed is where the stream ended, which becomes the segment's stored length.
            if (CodecDecompressPrefix(window.data(), got, inflated.data(), inflated.size(), produced, consumed) != 0 ||
                produced != s.SegmentSizeNotCompressedState)
              problem = got < StoredBound(s.SegmentSizeNotCompressedState) && at + got >= check.dataEnd &&
                                check.dataEnd == check.fileLength
                            ? spMissing
                            : spInflate;
            window[0] = kStoredStreamFirstByte;
          }
        }
        if (problem != spNone) {
          // Without a password the rest is lost with its own reason and no damage entry.
          if (problem == spWrongKey && password.empty()) {
            f.intact = false;
            lostReason = "its data can be found only with the password";
            if (f.reason.empty()) f.reason = lostReason;
            lost = true;
            break;
          }
          // In an encrypted archive any failure before the first success counts towards a wrong
          // password.
          anyWrongKey |= check.encrypted && !anyDecrypted;
          f.intact = false;
          segmentDamage(f, k, at, problem);
          lost = true;
          if (problem == spMissing) lostReason = ProblemText(spMissing, check.fileLength);
          break;
        }
        anyDecrypted = true;
        // The record's stored length and checksums are rebuilt, so the repaired archive can be
        // written from it.
        s.SegmentSizeCompressedState = uint32_t(consumed);
        s.SegmentCRC32CompressedState = Crc32(window.data(), consumed);
        s.SegmentCRC32NotCompressedState = Crc32(inflated);
        // Zero when not encrypted; set just below otherwise.
        s.SegmentCRC32ProtectedState = 0;
        // The stored form of a protected archive is the encrypted one: its
        // bytes as read (the reader's view is still that of this segment).
        if (check.encrypted) s.SegmentCRC32ProtectedState = Crc32(view, consumed);
        r.SizeOfFileAfterCompression += consumed;
        at += consumed;
        check.bytesChecked += consumed;
        if (progress) progress(check.bytesChecked, total);
      }
    }
    if (check.encrypted && password.empty()) {
      check.dataDecrypted = false;
      if (std::any_of(check.files.begin(), check.files.end(), [](const TCheckedFile& f) { return !f.intact; }))
        check.failure = "the file data of this protected archive can be found only with its password";
    } else if (anyWrongKey && !anyDecrypted) {
      check.wrongPassword = true;
    }
  }
}

// Builds the report as lines: a verdict by State(), notes on SFX and password, the damaged
// regions, the files lost with their reasons, and a closing count.
std::vector<std::string> CheckReport(const TArchiveCheck& check) {
  std::vector<std::string> lines;
  const size_t intact = check.IntactFiles();
  const size_t damaged = check.files.size() - intact;
  switch (check.State()) {
    case TArchiveState::Intact:
      lines.push_back("The archive is intact: " + Thousands(check.files.size()) + " files, " +
                      Thousands(check.folders.size()) + " folders, " +
                      (check.dataDecrypted ? "every byte checked." : "every stored byte checked."));
      break;
    case TArchiveState::Damaged:
      lines.push_back("The archive is damaged: " + Thousands(intact) + " of " + Thousands(check.files.size()) +
                      " files can be recovered.");
      break;
    case TArchiveState::Unrecoverable:
      lines.push_back("The archive cannot be recovered: " +
                      (check.wrongPassword ? std::string("the password is wrong") : check.failure) + ".");
      break;
  }
  if (check.sfx)
    lines.push_back(
        "It is a self-extracting archive; a repaired copy is a default archive (convert it back with /d2sfx).");
  if (!check.dataDecrypted)
    lines.push_back("No password was given: the protected file data were checked in their stored form only.");
  // Before the file data were looked at there is nothing to count.
  if (!check.failure.empty() && check.files.empty()) {
    // Failure before any file was placed: only the damage list is shown, with no counts.
    for (const TDamagedRegion& d : check.damage)
      lines.push_back("  " + d.region + " (byte " + Thousands(d.offset) + "): " + d.problem);
    return lines;
  }
  // With a wrong password every segment fails alike: the state says it all.
  if (!check.damage.empty() && !check.wrongPassword) {
    lines.push_back("Damaged regions:");
    for (const TDamagedRegion& d : check.damage)
      lines.push_back("  " + d.region + " (byte " + Thousands(d.offset) + "): " + d.problem);
  }
  if (damaged > 0 && !check.wrongPassword) {
    lines.push_back("Files that cannot be recovered:");
    for (const TCheckedFile& f : check.files)
      if (!f.intact) lines.push_back("  " + EscapeControlCharacters(f.storedPath) + " - " + f.reason);
  }
  // With a wrong password every file is counted as damaged.
  lines.push_back("Files intact: " + Thousands(check.wrongPassword ? 0 : intact) +
                  ", files damaged: " + Thousands(check.wrongPassword ? check.files.size() : damaged) +
                  ", bytes checked: " + Thousands(check.bytesChecked) + " of " +
                  Thousands(check.fileLength - check.archiveStart) + ".");
  return lines;
}

// ------------------------------------------------------------ salvage

std::string RepairedArchiveName(const std::string& archiveName, unsigned attempt) {
  // Drops a .vyk or .exe ending and appends the repaired mark: "data.vyk" gives "data
  // (repaired).vyk" at attempt 1 and "data (repaired 3).vyk" at attempt 3.
  std::string base = archiveName;
  const std::string extension = LowerExtension(archiveName);
  if (extension == ".vyk" || extension == ".exe") base.resize(base.size() - extension.size());
  return base + (attempt <= 1 ? " (repaired)" : " (repaired " + std::to_string(attempt) + ")") + ".vyk";
}

namespace {

// Cuts a serialised structure into blocks, compresses each and writes them
// with their descriptors.  locator: every field but Offset and ElementCount.
bool WriteBlocks(platform::File& out, const TArrayOfByte& serialised, TStructureLocator& locator) {
  const uint64_t length = serialised.size();
  // At least one block, even for an empty structure: 0 bytes give 1 block, kBlockSize + 1 bytes
  // give 2.
  const uint64_t count = length <= kBlockSize ? 1 : (length + kBlockSize - 1) / kBlockSize;
  locator.SizeNotCompressedState = length;
  locator.SizeCompressedState = 0;
  locator.BlockCount = count;
  TArrayOfByte stored;
  for (uint64_t b = 0; b < count; ++b) {
    const uint8_t* slice = serialised.data() + b * kBlockSize;
    // Every block holds kBlockSize bytes except possibly the last.
    const uint32_t sliceLength = uint32_t(std::min<uint64_t>(kBlockSize, length - b * kBlockSize));
    uint32_t storedLength = 0;
    if (CompressDataBlock(slice, sliceLength, sliceLength, stored, storedLength, 0) != 0) return false;
    // The digest is computed over the descriptor with its digest field still 0, then filled in.
    TStructureBlockDescriptor d{sliceLength, storedLength, Crc32(slice, sliceLength), Crc32(stored), 0};
    d.HashDigest = ComputeDescriptorDigest(d);
    TArrayOfByte raw;
    for (uint32_t v : {d.DataSizeNotCompressedState, d.DataSizeCompressedState, d.HashNotCompressedState,
                       d.HashCompressedState, d.HashDigest})
      PutU32(raw, v);
    if (out.Write(raw.data(), raw.size()) != raw.size() || out.Write(stored.data(), storedLength) != storedLength)
      return false;
    // Summed so that place() can move past the stored bytes.
    locator.SizeCompressedState += storedLength;
  }
  return true;
}

}  // namespace

// Writes a default archive of the intact files into a pending file in the archive's folder, then
// commits it under the first free repaired name; returns 0 with repairedPath set, or an sv code.
uint8_t WriteRepairedArchive(const TArchiveCheck& check, std::string& repairedPath) {
  const size_t folderLength = FolderPartLength(check.archivePath);
  const std::string folderPath = check.archivePath.substr(0, folderLength);
  const std::string archiveName = check.archivePath.substr(folderLength);
  // An archive path without a folder part uses the current folder.
  std::unique_ptr<platform::Folder> folder = platform::Folder::Open(folderPath.empty() ? "." : folderPath);
  if (!folder) return svNoFolder;
  std::unique_ptr<platform::PendingFile> pending = folder->CreatePending();
  if (!pending) return svCannotCreate;
  std::unique_ptr<platform::File> source = platform::File::Open(check.archivePath, platform::OpenMode::Read);
  if (!source) return svCannotRead;
  platform::File& out = pending->file();

  TArchiveHeader h;
  h.CreationTime = check.headerIntact ? check.header.CreationTime : platform::Now();
  h.ArchiveTypeCode = atDefault;
  h.PathsFormat = check.pathsFormat;
  h.CipherType = check.encrypted ? 1 : 0;
  uint8_t raw[kHeaderSize] = {};
  // A zeroed header holds the place; the real one is written at the end, once every offset is
  // known.
  if (out.Write(raw, kHeaderSize) != kHeaderSize) return svCannotWrite;

  // kept holds the full records for the main file copy; the backup copy gets the same records with
  // stored lengths and checksums zeroed.
  std::vector<TZorbexFileRecord> kept, backup;
  for (const TCheckedFile& f : check.files) {
    if (!f.intact) continue;
    kept.push_back(f.record);
    TZorbexFileRecord b = f.record;
    b.SizeOfFileAfterCompression = 0;
    for (TSegmentChecksumElement& s : b.CRCArray) {
      s.SegmentSizeCompressedState = s.SegmentCRC32NotCompressedState = s.SegmentCRC32CompressedState =
          s.SegmentCRC32ProtectedState = 0;
    }
    backup.push_back(std::move(b));
  }
  // Serialised once and written as both the backup and the main directory copy.
  const TArrayOfByte directories = SerialiseDirectoryRecords(check.folders);
  uint64_t position = kHeaderSize;
  // Must run after WriteBlocks, which fills the sizes and block count that position advances by.
  const auto place = [&](TStructureLocator& locator, uint64_t elements) {
    locator.Offset = position;
    locator.ElementCount = elements;
    position += locator.SizeCompressedState + kBlockDescriptorSize * locator.BlockCount;
  };
  if (!WriteBlocks(out, directories, h.PrimaryBackupDirectoryStructure)) return svCannotWrite;
  place(h.PrimaryBackupDirectoryStructure, check.folders.size());
  if (!WriteBlocks(out, SerialiseFileStructure(backup), h.PrimaryBackupFileStructure)) return svCannotWrite;
  place(h.PrimaryBackupFileStructure, backup.size());

  // The intact files' stored bytes, copied as they are (still encrypted in
  // a protected archive) and checked once more on the way.
  TArrayOfByte stored;
  // Each segment is read again and its stored-form checksum compared before copying; a mismatch
  // stops the write with svCannotRead.
  for (const TCheckedFile& f : check.files) {
    if (!f.intact) continue;
    uint64_t at = f.dataOffset;
    for (const TSegmentChecksumElement& s : f.record.CRCArray) {
      if (!TryResize(stored, s.SegmentSizeCompressedState)) return svCannotRead;
      if (!ReadAt(*source, at, stored.data(), stored.size()) ||
          Crc32(stored) != (check.encrypted ? s.SegmentCRC32ProtectedState : s.SegmentCRC32CompressedState))
        return svCannotRead;
      if (out.Write(stored.data(), stored.size()) != stored.size()) return svCannotWrite;
      at += s.SegmentSizeCompressedState;
      h.FileDataSize += s.SegmentSizeCompressedState;
    }
  }
  // The main copies follow the file data.
  position += h.FileDataSize;
  if (!WriteBlocks(out, directories, h.DirectoryStructure)) return svCannotWrite;
  place(h.DirectoryStructure, check.folders.size());
  if (!WriteBlocks(out, SerialiseFileStructure(kept), h.FileStructure)) return svCannotWrite;
  place(h.FileStructure, kept.size());
  // position now stands at the end of the last copy, the archive's full length.
  h.ArchiveSize = position;

  EncodeHeader(h, raw);
  // The header checksum is taken over the encoded bytes and stored in its own field.
  SetU32(raw + header::kHeaderCRC32, ComputeHeaderCRC(raw));
  if (out.Seek(0) != 0 || out.Write(raw, kHeaderSize) != kHeaderSize) return svCannotWrite;

  // The first free name; a file that appears meanwhile is never replaced.
  for (unsigned attempt = 1; attempt <= 100; ++attempt) {
    // Up to 100 names are tried.
    const std::string name = RepairedArchiveName(archiveName, attempt);
    if (folder->Inspect(name) != platform::Folder::Entry::Missing) continue;
    // A name free at Inspect may still be taken before Commit, which then fails.
    if (pending->Commit(name, false, true)) {
      repairedPath = folderPath + name;
      return 0;
    }
    // Still missing after a failed commit means the write itself failed; otherwise another file
    // took the name.
    if (folder->Inspect(name) == platform::Folder::Entry::Missing) return svCannotWrite;
    return svNoName;  // the pending file is gone with the failed commit
  }
  return svNoName;
}

}  // namespace engine
