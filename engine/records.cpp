// Parsing and serialising the records of the folder and file structures.
#include "engine/records.h"

#include <string>

namespace engine {

namespace {

// Reads fields of the joined structure bytes without ever passing their end.
class RecordReader {
 public:
  explicit RecordReader(const TArrayOfByte& bytes) : p_(bytes.data()), left_(bytes.size()) {}
  size_t left() const { return left_; }
  bool U8(uint8_t& v) { return Take(1) && (v = last_[0], true); }
  bool U16(uint16_t& v) { return Take(2) && (v = GetU16(last_), true); }
  bool U32(uint32_t& v) { return Take(4) && (v = GetU32(last_), true); }
  bool U64(uint64_t& v) { return Take(8) && (v = GetU64(last_), true); }
  bool Double(double& v) { return Take(8) && (v = GetDouble(last_), true); }
  bool Text(uint16_t units, std::u16string& text) {
    if (!Take(size_t(units) * 2)) return false;
    text.resize(units);
    for (uint16_t i = 0; i < units; ++i) text[i] = char16_t(GetU16(last_ + 2 * i));
    return true;
  }

 private:
  bool Take(size_t n) {
    if (n > left_) return false;
    last_ = p_;
    p_ += n;
    left_ -= n;
    return true;
  }
  const uint8_t* p_;
  const uint8_t* last_ = nullptr;
  size_t left_;
};

}  // namespace

bool ParseDirectoryRecords(const TArrayOfByte& joined, uint64_t count, std::vector<TZorbexDirectoryPathRecord>& folders,
                           bool any) {
  folders.clear();
  // Without `any`, a count larger than the bytes divided by the fixed record size can never fit,
  // so it is refused before `reserve` is asked for that much room.
  if (!any && count > joined.size() / kDirectoryRecordFixedSize) return false;
  if (!any) folders.reserve(static_cast<size_t>(count));
  RecordReader in(joined);
  for (uint64_t i = 0; any ? in.left() > 0 : i < count; ++i) {
    TZorbexDirectoryPathRecord r;
    // The field order is path length, path text, attributes, age, index;
    // `SerialiseDirectoryRecords` writes the same order.
    if (!in.U16(r.PathLength) || !in.Text(r.PathLength, r.PathW) || !in.U16(r.Attributes) ||
        !in.Double(r.DirectoryAge) || !in.U64(r.Index))
      return false;
    folders.push_back(std::move(r));
  }
  return in.left() == 0;
}

bool ParseFileRecords(const TArrayOfByte& joined, uint64_t count, size_t folderCount,
                      std::vector<TZorbexFileRecord>& files, bool any) {
  files.clear();
  if (!any && count > joined.size() / kFileRecordFixedSize) return false;
  if (!any) files.reserve(static_cast<size_t>(count));
  RecordReader in(joined);
  for (uint64_t i = 0; any ? in.left() > 0 : i < count; ++i) {
    TZorbexFileRecord r;
    if (!in.U16(r.FileNameElementLength) || !in.Text(r.FileNameElementLength, r.FileNameW) || !in.U16(r.Attributes) ||
        !in.Double(r.FileAge) || !in.U64(r.DirectoryIndex) || !in.U64(r.SizeOfFileBeforeCompression) ||
        !in.U64(r.SizeOfFileAfterCompression) || !in.U8(r.ExtendedAttributesB) ||
        !in.U32(r.TotalCountOfDIV_MODElementsForFile))
      return false;
    // A file must name a folder record that exists: with 3 folders, indexes 0 to 2 pass and 3
    // fails.
    if (r.DirectoryIndex >= folderCount) return false;
    // The segment count is bounded by the bytes still unread before the array is sized, so a
    // damaged count cannot ask for a huge array.
    if (r.TotalCountOfDIV_MODElementsForFile > in.left() / kSegmentElementSize) return false;
    r.CRCArray.resize(r.TotalCountOfDIV_MODElementsForFile);
    // The segment sizes are 32-bit but are summed in 64 bits. For example, uncompressed segments
    // of 100 and 50 bytes must match a `SizeOfFileBeforeCompression` of 150.
    uint64_t sumBefore = 0, sumAfter = 0;
    for (TSegmentChecksumElement& s : r.CRCArray) {
      in.U32(s.SegmentSizeNotCompressedState);
      in.U32(s.SegmentSizeCompressedState);
      in.U32(s.SegmentCRC32NotCompressedState);
      in.U32(s.SegmentCRC32CompressedState);
      in.U32(s.SegmentCRC32ProtectedState);
      sumBefore += s.SegmentSizeNotCompressedState;
      sumAfter += s.SegmentSizeCompressedState;
    }
    if (sumBefore != r.SizeOfFileBeforeCompression || sumAfter != r.SizeOfFileAfterCompression) return false;
    files.push_back(std::move(r));
  }
  return in.left() == 0;
}

TArrayOfByte SerialiseDirectoryRecords(const std::vector<TZorbexDirectoryPathRecord>& folders) {
  TArrayOfByte out;
  for (const TZorbexDirectoryPathRecord& r : folders) {
    // The length written is the text's own size, not the record's `PathLength` field.
    PutU16(out, uint16_t(r.PathW.size()));
    PutText(out, r.PathW);
    PutU16(out, r.Attributes);
    PutDouble(out, r.DirectoryAge);
    PutU64(out, r.Index);
  }
  return out;
}

}  // namespace engine
