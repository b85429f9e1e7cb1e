// Extraction's data source: reading the stored segments in file order and
// unpacking them on the workers.
#include "engine/segment_source.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/cipher.h"
#include "engine/reader.h"
#include "engine/utilities.h"

namespace engine {

namespace {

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

}  // namespace

std::function<void()> SegmentSource::Read(SegmentItem& item, bool first) {
  std::vector<const TSegmentChecksumElement*> batch;
  const uint64_t stored = NextBatch(batch);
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
  PrepareSteps(item, batch, stored);
  ReadStored(item);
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

// The segments that go together, from the next one on: their stored bytes
// follow each other.  Returns the stored bytes they hold.
uint64_t SegmentSource::NextBatch(std::vector<const TSegmentChecksumElement*>& batch) const {
  uint64_t file = file_, stored = 0, cost = 0;
  uint32_t index = segment_;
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
  return stored;
}

// A step for each segment of the batch, with room for its inflated bytes,
// and the item's cost.
void SegmentSource::PrepareSteps(SegmentItem& item, const std::vector<const TSegmentChecksumElement*>& batch,
                                 uint64_t stored) {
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
}

// Reads the item's stored bytes in one piece and moves on past its segments.
void SegmentSource::ReadStored(SegmentItem& item) {
  const size_t got = archive_.Read(item.stored.data(), item.stored.size());
  position_ += int64_t(got);
  if (got == item.stored.size()) {
    for (size_t i = 0; i < item.steps.size(); ++i) Advance();
    return;
  }
  // The segments read whole are unpacked; the first one cut short fails
  // where a read of it alone would have failed.
  size_t whole = 0;
  while (whole < item.steps.size() &&
         item.steps[whole].offset + item.steps[whole].segment->SegmentSizeCompressedState <= got)
    ++whole;
  item.steps.resize(whole + 1);
  item.steps[whole].code = xrCannotRead;
  stopped_ = true;
}

void SegmentSource::Recycle(TArrayOfByte&& buffer) {
  if (buffer.capacity() < kReusedBytes) return;
  buffer.clear();
  if (spare_.size() == 2) spare_.erase(spare_.begin());
  spare_.push_back(std::move(buffer));
}

// A kept buffer with room for length bytes and not much more (what it
// holds beyond that is memory the budget does not see), or an empty one.
TArrayOfByte SegmentSource::Reuse(uint64_t length) {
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

std::function<void()> SegmentSource::Fail(SegmentItem& item, const TSegmentChecksumElement* segment, uint8_t code) {
  SegmentStep& step = item.steps.emplace_back();
  step.segment = segment;
  step.code = code;
  stopped_ = true;
  return {};
}

}  // namespace engine
