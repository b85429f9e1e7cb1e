// Estimates the size of an archive from file extensions, without compressing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// One listed file; pfelOrderNumber counts from 1 across the whole walk, and the factor and
// predicted size stay 0 until PredictCompressedSize sets them.
struct TPredictionFileExtensionListRecord {
  uint32_t pfelOrderNumber = 0;
  std::string pfelFileExtension;
  double pfelAssignedCompressionFactor = 0;
  uint64_t pfelFileSize = 0;
  uint64_t pfelFileSizePredicted = 0;
};
using TPredictionFileExtensionListRecordArray = std::vector<TPredictionFileExtensionListRecord>;

struct TPredictionExtensionFactor {
  const char* extension;
  double factor;
};
extern const TPredictionExtensionFactor PredictionExtensionFactors[17];
constexpr double kPredictionDefaultFactor = 0.75;

int64_t CollectPredictionFileList(const std::string& path, uint8_t recurse, uint32_t lookupLimit, uint32_t& entryCount,
                                  TPredictionFileExtensionListRecordArray& list);
// Example: 1000 bytes of .txt (0.55) and 3000 of .zip (1.01) average 0.78, so the result is 3120,
// not the 3580 that the per-file predictions add up to.
int64_t PredictCompressedSize(TPredictionFileExtensionListRecordArray& list, int64_t& totalSize, double& averageFactor,
                              double& predictedSize);

}  // namespace engine
