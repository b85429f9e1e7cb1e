// Creation's data source: the files read in file order on the calling thread
// (the opening of each file, then its segments; small files in batches) and
// compressed, checksummed and encrypted by the workers (engine/workers.h)
// into the order creation writes them in; and the buffered output of the
// stored segments into the archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/creation.h"
#include "engine/format.h"
#include "engine/workers.h"
#include "platform/platform.h"

namespace engine {

// One step of the file data as the source hands it on: the opening of a file
// (which carries the open and length checks) or one of its segments, read
// on the calling thread and compressed, checksummed and encrypted by a
// worker.  A failure is carried to the place in the file order where a
// single thread would have met it.
struct DataStep {
  bool segment = false;                   // a segment, not the opening of a file
  uint64_t smallFile = UINT64_MAX;        // an opening in a batch of small files: its file
  std::optional<TCreateFailure> failure;  // what ended this step, if anything did
  // The segment as read: not zero-filled first, since the read fills it.
  std::unique_ptr<uint8_t[]> raw;
  uint32_t rawLength = 0;
  TArrayOfByte stored;
  uint32_t storedLength = 0, crcRaw = 0, crcStored = 0, crcProtected = 0;
  std::exception_ptr error;  // raised by the cipher in a worker
};

// Consecutive steps that travel the pipeline together (see kBatchBytes).
struct DataItem {
  uint64_t cost = 0;      // bytes counted against the memory budget
  uint64_t ticket = 0;    // its task in the worker pool
  bool deferred = false;  // not read for want of memory: read again later
  std::vector<DataStep> steps;
};

// The path a file record was enumerated at (folders: the enumeration's
// folder list).
std::string EnumeratedPath(const std::vector<TZorbexDirectoryPathRecordTemporary>& folders,
                           const TZorbexFileRecord& record);

// Reads the files in file order for the pipeline: the opening of each file,
// then its segments.  Consecutive small files (at most one segment and
// kBatchBytes each) travel in batches, which hold no step of a larger file.
// Every open and read happens here, on the calling thread, in file order;
// after a failure it reads nothing more.
class DataSource {
 public:
  DataSource(const std::vector<TZorbexDirectoryPathRecordTemporary>& folders, std::vector<TZorbexFileRecord>& files,
             int level, bool usePassword, uint8_t cipher, const std::string& password, size_t batchSteps)
      : folders_(folders),
        files_(files),
        level_(level),
        usePassword_(usePassword),
        cipher_(cipher),
        password_(password),
        batchSteps_(batchSteps) {}

  bool More() const { return !stopped_ && file_ < files_.size(); }
  // A batch holds at most kBatchBytes unless its one step is larger.
  uint64_t NextCost() const { return 2 * std::max(NextSize(), kBatchBytes); }

  // Reads one batch of steps.  first: no other item is in flight.
  std::function<void()> Read(DataItem& item, bool first);

 private:
  static bool IsSmall(const TZorbexFileRecord& file) {
    return file.CRCArray.size() <= 1 && file.SizeOfFileBeforeCompression <= kBatchBytes;
  }

  // The bytes the next step reads: none for the opening of a large file.
  uint64_t NextSize() const {
    if (!input_) return IsSmall(files_[file_]) ? files_[file_].SizeOfFileBeforeCompression : 0;
    return files_[file_].CRCArray[segment_].SegmentSizeNotCompressedState;
  }

  bool AddSmallFile(DataItem& item, bool first, uint64_t size);
  void ReadSmallFiles(DataItem& item);
  bool ReadStep(DataStep& step, bool mayWait);
  void FinishFile();

  const std::vector<TZorbexDirectoryPathRecordTemporary>& folders_;
  std::vector<TZorbexFileRecord>& files_;
  const int level_;
  const bool usePassword_;
  const uint8_t cipher_;
  const std::string& password_;
  const size_t batchSteps_;
  std::unique_ptr<platform::File> input_;
  uint64_t file_ = 0;
  uint32_t segment_ = 0;
  bool stopped_ = false;
};

// The stored segments go to the archive through one buffer: a write per
// MiB rather than one per small file.  A segment at least as large as the
// buffer is written straight after what the buffer holds.
class ArchiveOutput {
 public:
  explicit ArchiveOutput(platform::File& file) : file_(file) { buffer_.reserve(kBufferBytes); }

  bool Write(const uint8_t* data, size_t length);
  bool Flush();

 private:
  static constexpr size_t kBufferBytes = size_t(1) << 20;
  platform::File& file_;
  std::vector<uint8_t> buffer_;
};

}  // namespace engine
