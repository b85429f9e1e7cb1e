// Extraction's data source: the stored segments of every file read from the
// archive in file order on the calling thread, consecutive small ones in one
// read, and checked, decrypted and inflated by the workers (engine/workers.h)
// into the order the reader writes them in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "engine/format.h"
#include "engine/workers.h"
#include "platform/platform.h"

namespace engine {

// One stored segment as the source hands it on: read on the calling thread,
// then checked, decrypted and inflated by a worker.  A failure is carried to
// the place in the file order where a single thread would have met it.
struct SegmentStep {
  uint8_t code = 0;  // a numbered failure of this segment (a TExtractResult)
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

// Reads the stored segments of every file in file order for the pipeline,
// consecutive small ones in one read.  After a failure it reads nothing
// more.  The file data run from position to dataEnd.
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
  std::function<void()> Read(SegmentItem& item, bool first);

  // Keeps a large buffer that has served its turn (the stored bytes of an
  // item given back, the inflated bytes of a segment once written) for the
  // next segment of its size.  Memory that the system hands out anew has
  // to be mapped and cleared page by page: for files of many MiB that costs
  // more system time than writing them.  At most two are kept, so that the
  // memory held stays within the pipeline's budget and 72 MiB.
  void Recycle(TArrayOfByte&& buffer);
  void Recycle(SegmentItem& item) { Recycle(std::move(item.stored)); }

 private:
  static constexpr size_t kReusedBytes = size_t(1) << 20;

  uint64_t NextBatch(std::vector<const TSegmentChecksumElement*>& batch) const;
  void PrepareSteps(SegmentItem& item, const std::vector<const TSegmentChecksumElement*>& batch, uint64_t stored);
  void ReadStored(SegmentItem& item);
  TArrayOfByte Reuse(uint64_t length);

  static uint64_t Cost(const TSegmentChecksumElement& segment) {
    return uint64_t(segment.SegmentSizeCompressedState) + segment.SegmentSizeNotCompressedState;
  }
  const TSegmentChecksumElement& Current() const { return files_[file_].CRCArray[segment_]; }

  std::function<void()> Fail(SegmentItem& item, const TSegmentChecksumElement* segment, uint8_t code);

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

}  // namespace engine
