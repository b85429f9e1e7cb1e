// Creation's data source: reading the files in file order and packing their
// segments on the workers; the archive's buffered output.
#include "engine/creation_source.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/cipher.h"
#include "engine/utilities.h"

namespace engine {

namespace {

// Compresses, checksums and (with a password) encrypts one segment.
void PackSegment(DataStep& step, int level, bool usePassword, uint8_t cipher, const std::string& password) {
  try {
    step.crcRaw = Crc32(step.raw.get(), step.rawLength);
    if (CompressDataBlock(step.raw.get(), step.rawLength, step.rawLength, step.stored, step.storedLength, level) != 0 ||
        step.storedLength > step.stored.size()) {
      step.failure = TCreateFailure::CannotCompressSegment;
      return;
    }
    step.raw.reset();  // the unpacked bytes are no longer needed
    step.crcStored = Crc32(step.stored.data(), step.storedLength);
    if (usePassword) {
      if (cipher != 1) {
        step.failure = TCreateFailure::UnknownCipher;
        return;
      }
      if (!ApplyCipher(1, 0, step.stored.data(), step.storedLength, password)) {
        step.failure = TCreateFailure::CannotEncrypt;
        return;
      }
      step.crcProtected = Crc32(step.stored.data(), step.storedLength);
    }
  } catch (...) {
    step.error = std::current_exception();
  }
}

// Opens a file and checks that its length is still the enumerated one
// (measured on the open file, which is then read from its start).
std::optional<TCreateFailure> OpenInput(const std::vector<TZorbexDirectoryPathRecordTemporary>& folders,
                                        const TZorbexFileRecord& record, std::unique_ptr<platform::File>& input) {
  input = platform::File::Open(EnumeratedPath(folders, record), platform::OpenMode::Read);
  if (!input) return TCreateFailure::CannotOpenInput;
  const int64_t length = input->Length32();
  if (length < 0 || uint64_t(length) != record.SizeOfFileBeforeCompression) {
    input.reset();
    return TCreateFailure::InputChanged;
  }
  return std::nullopt;
}

// Reads a segment of an open file into the step.
void ReadSegment(platform::File& input, uint32_t size, DataStep& step) {
  step.segment = true;
  step.rawLength = size;
  if (!step.raw) step.raw.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
  if (!step.raw)
    step.failure = TCreateFailure::NoMemory;
  else if (input.Read(step.raw.get(), size) != size)
    step.failure = TCreateFailure::CannotReadInput;
}

}  // namespace

std::string EnumeratedPath(const std::vector<TZorbexDirectoryPathRecordTemporary>& folders,
                           const TZorbexFileRecord& record) {
  const std::u16string folderW =
      record.DirectoryIndex < folders.size() ? folders[record.DirectoryIndex].AbsolutePathW : std::u16string();
  return platform::Utf16ToUtf8(folderW + record.FileNameW);
}

std::function<void()> DataSource::Read(DataItem& item, bool first) {
  uint64_t bytes = 0;
  bool smallFiles = false;
  while (More()) {
    const uint64_t size = NextSize();
    if (!item.steps.empty() && bytes + size > kBatchBytes) break;
    const bool small = !input_ && IsSmall(files_[file_]);
    if (!item.steps.empty() && small != smallFiles) break;
    if (small) {
      if (!AddSmallFile(item, first, size)) break;
      smallFiles = true;
      bytes += size;
      continue;
    }
    if (item.steps.size() >= batchSteps_) break;
    DataStep& step = item.steps.emplace_back();
    // Only the first step of the first item in flight must be read now;
    // any other may wait for memory that the items ahead will free.
    if (!ReadStep(step, !(first && item.steps.size() == 1))) {
      item.steps.pop_back();
      break;
    }
    bytes += size;
    if (step.failure) break;
  }
  if (item.steps.empty()) {
    item.deferred = true;
    return {};
  }
  if (smallFiles) ReadSmallFiles(item);
  item.cost = 2 * bytes;
  if (bytes == 0) return {};
  return [&item, this] {
    for (DataStep& step : item.steps) {
      if (step.failure) break;
      if (!step.segment) continue;
      PackSegment(step, level_, usePassword_, cipher_, password_);
      if (step.failure || step.error) break;
    }
  };
}

// Puts the opening of the next file, a small one, and its segment (if it has
// one) into the batch, with the buffer the segment is read into; with one
// worker a batch holds one file.  False, putting nothing in, when the batch
// has no room for both or, short of memory, when any file but the first of
// the first item in flight can wait for what the items ahead will free.
bool DataSource::AddSmallFile(DataItem& item, bool first, uint64_t size) {
  const size_t steps = files_[file_].CRCArray.empty() ? 1 : 2;
  if (!item.steps.empty() && item.steps.size() + steps > batchSteps_) return false;
  std::unique_ptr<uint8_t[]> buffer;
  if (steps == 2) {
    buffer.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
    if (!buffer && !(first && item.steps.empty())) return false;
  }
  item.steps.emplace_back().smallFile = file_;
  if (steps == 2) {
    DataStep& segment = item.steps.emplace_back();
    segment.segment = true;
    segment.raw = std::move(buffer);
  }
  ++file_;
  return true;
}

// Opens every file of a batch of small files, asks for all their data at
// once and then reads them in order: the disk serves the whole batch
// together rather than one request at a time, which on a cold cache is
// most of the cost of a tree of small files.  The files after a failed
// open are not opened, and nothing after a failed read is read.
void DataSource::ReadSmallFiles(DataItem& item) {
  std::vector<std::unique_ptr<platform::File>> inputs(item.steps.size());
  size_t opened = 0, files = 0;
  for (; opened < item.steps.size(); ++opened) {
    DataStep& step = item.steps[opened];
    if (step.segment) continue;
    step.failure = OpenInput(folders_, files_[step.smallFile], inputs[opened]);
    if (step.failure) {
      stopped_ = true;
      break;
    }
    ++files;
  }
  if (files > 1)
    for (std::unique_ptr<platform::File>& input : inputs)
      if (input) input->WillRead();
  for (size_t i = 1; i < opened; ++i) {
    DataStep& step = item.steps[i];
    if (!step.segment) continue;
    const TZorbexFileRecord& file = files_[item.steps[i - 1].smallFile];
    ReadSegment(*inputs[i - 1], file.CRCArray[0].SegmentSizeNotCompressedState, step);
    inputs[i - 1].reset();
    if (step.failure) {
      stopped_ = true;
      break;
    }
  }
}

// Reads the next step of a large file: its opening or its next segment.
// False, without moving on, when a segment found no memory and mayWait.
bool DataSource::ReadStep(DataStep& step, bool mayWait) {
  if (!input_) {
    step.failure = OpenInput(folders_, files_[file_], input_);
    if (step.failure) {
      stopped_ = true;
      return true;
    }
    segment_ = 0;
    if (files_[file_].CRCArray.empty()) FinishFile();
    return true;
  }
  const uint32_t size = files_[file_].CRCArray[segment_].SegmentSizeNotCompressedState;
  step.raw.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
  if (!step.raw && mayWait) return false;
  ReadSegment(*input_, size, step);
  if (step.failure) {
    stopped_ = true;
    input_.reset();
    return true;
  }
  if (++segment_ == files_[file_].CRCArray.size()) FinishFile();
  return true;
}

void DataSource::FinishFile() {
  input_.reset();
  ++file_;
  segment_ = 0;
}

bool ArchiveOutput::Write(const uint8_t* data, size_t length) {
  if (buffer_.size() + length > kBufferBytes && !Flush()) return false;
  if (length >= kBufferBytes) return file_.Write(data, length) == length;
  buffer_.insert(buffer_.end(), data, data + length);
  return true;
}

bool ArchiveOutput::Flush() {
  const size_t held = buffer_.size();
  const bool written = held == 0 || file_.Write(buffer_.data(), held) == held;
  buffer_.clear();
  return written;
}

}  // namespace engine
