// The folder and file records of an archive's structures: parsing the joined
// bytes of a structure into records and serialising records back.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/format.h"

namespace engine {

// Parses exactly `count` directory records that fill the joined bytes, or
// with any as many as fill them (a structure whose header, and so whose
// record count, is not known).  Never reads past their end, whatever the
// lengths inside claim.
bool ParseDirectoryRecords(const TArrayOfByte& joined, uint64_t count, std::vector<TZorbexDirectoryPathRecord>& folders,
                           bool any = false);
// Parses exactly `count` file records that fill the joined bytes, each
// naming an existing folder record and with segments that add up to its
// sizes.
bool ParseFileRecords(const TArrayOfByte& joined, uint64_t count, size_t folderCount,
                      std::vector<TZorbexFileRecord>& files, bool any = false);
// The directory structure of stored records, in their order.
TArrayOfByte SerialiseDirectoryRecords(const std::vector<TZorbexDirectoryPathRecord>& folders);

}  // namespace engine
