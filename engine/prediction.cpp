// Size prediction: lists the files under a path with their sizes and
// extensions, then applies a fixed compression factor per extension.
#include "engine/prediction.h"

#include <cmath>

#include "engine/utilities.h"
#include "platform/platform.h"

namespace engine {

const TPredictionExtensionFactor PredictionExtensionFactors[17] = {
    {".avi", 1.01},  {".cpp", 0.55}, {".dll", 0.65}, {".exe", 0.65}, {".h", 0.55},   {".jpg", 1.01},
    {".jpeg", 1.01}, {".mov", 1.01}, {".mp3", 1.01}, {".mp4", 1.01}, {".msi", 0.65}, {".vyk", 1.1},
    {".pas", 0.55},  {".png", 1.01}, {".rar", 1.01}, {".txt", 0.55}, {".zip", 1.01},
};

namespace {

void AppendRecord(const std::string& extension, uint64_t size, uint32_t& entryCount,
                  TPredictionFileExtensionListRecordArray& list) {
  ++entryCount;
  TPredictionFileExtensionListRecord record;
  record.pfelOrderNumber = entryCount;
  record.pfelFileExtension = extension;
  record.pfelFileSize = size;
  list.push_back(std::move(record));
}

double FactorOf(const std::string& extension) {
  for (const TPredictionExtensionFactor& row : PredictionExtensionFactors)
    if (extension == row.extension) return row.factor;
  return kPredictionDefaultFactor;
}

}  // namespace

int64_t CollectPredictionFileList(const std::string& path, uint8_t recurse, uint32_t lookupLimit, uint32_t& entryCount,
                                  TPredictionFileExtensionListRecordArray& list) {
  // The limit is tested only here: a folder being listed is listed to its end.
  if (entryCount >= lookupLimit) return 0;

  if (platform::FileExists(path)) {
    const int64_t size = QueryFileSize(path);
    if (size < 0) return 0;
    AppendRecord(LowerExtension(path), uint64_t(size), entryCount, list);
    return size;
  }

  std::string folder = path;
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  std::vector<platform::DirEntry> entries;
  if (!platform::ListDirectory(folder, entries)) return 0;

  int64_t total = 0;
  for (const platform::DirEntry& entry : entries) {
    if ((entry.attributes & platform::kAttrVolume) != 0 || entry.name == "." || entry.name == "..") continue;
    if ((entry.attributes & platform::kAttrDirectory) != 0) {
      // Folder links are never followed, so a link loop cannot trap the walk;
      // folders are not files, so without recursion they add nothing.
      if (recurse == 1 && (entry.attributes & platform::kAttrReparsePoint) == 0)
        total += CollectPredictionFileList(folder + entry.name, recurse, lookupLimit, entryCount, list);
      continue;
    }
    total += int64_t(entry.size);
    AppendRecord(LowerExtension(entry.name), entry.size, entryCount, list);
  }
  return total;
}

int64_t PredictCompressedSize(TPredictionFileExtensionListRecordArray& list, int64_t& totalSize, double& averageFactor,
                              double& predictedSize) {
  if (list.empty()) return 0;
  int64_t total = 0;
  double factorSum = 0;
  for (TPredictionFileExtensionListRecord& record : list) {
    record.pfelAssignedCompressionFactor = FactorOf(record.pfelFileExtension);
    // Rounded to nearest, halves to even (the default rounding mode).
    record.pfelFileSizePredicted =
        uint64_t(std::nearbyint(double(record.pfelFileSize) * record.pfelAssignedCompressionFactor));
    total += int64_t(record.pfelFileSize);
    factorSum += record.pfelAssignedCompressionFactor;
  }
  totalSize = total;
  averageFactor = factorSum / double(list.size());
  predictedSize = averageFactor * double(total);
  return int64_t(std::nearbyint(predictedSize));
}

}  // namespace engine
