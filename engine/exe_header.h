// Finds the end of an executable stub from its PE section table, and the
// archive behind it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/format.h"

namespace engine {

struct T_IMAGE_SECTION_HEADER {
  uint8_t Name[8] = {};
  uint32_t VirtualSize = 0, VirtualAddress = 0, SizeOfRawData = 0, PointerToRawData = 0;
  uint32_t PointerToRelocations = 0, PointerToLinenumbers = 0;
  uint16_t NumberOfRelocations = 0, NumberOfLinenumbers = 0;
  uint32_t Characteristics = 0;
};

// Options record of the SFX stub programs (declared for them; the archiver
// programs never fill it).
struct TZorbexSFXStubCommandLineOptions {
  std::string SFXSourcePath, SFXDestinationPath;
  bool SFXUsePassword = false;
  std::string SFXUserPassword;
  bool SFXCommandForceOverwriteDestinationFileIfExist = false;
  bool SFXCommandForceCreateDirectoryStructuresIfDoesNotExist = false;
  bool SFXCommandDisplayHelp = false;
  std::string SFXArchiveApplicationToRun;
  uint8_t SFXSilentMode = 0;
};

// Results of ReadFileRange.
enum TRangeResult : uint8_t {
  rrMissing = 1,
  rrCannotOpen = 2,
  rrEmpty = 3,
  rrCannotRead = 4,  // the range could not be read
  rrNoMemory = 6,
  rrOutsideFile = 7,
};
// Results of LocateSFXArchive.
enum TLocateResult : uint8_t {
  slCannotReadStart = 1,
  slNoExecutableMark = 2,
  slPEHeaderOutside = 5,
  slCannotReadPEHeader = 6,
  slNoPESignature = 7,
  slNoSections = 8,
  slSectionTableOutside = 9,
  slCannotReadSection = 10,
  slSectionsPastEnd = 12,
  slNoRoomForEndMark = 13,
  slCannotReadEndMark = 14,
  slNoEndMark = 15,
};

// 0 or a TRangeResult.
uint8_t ReadFileRange(const std::string& path, uint64_t offset, uint64_t length, TArrayOfByte& bytes,
                      int64_t& bytesRead, int64_t& fileSize);
// 0 or a TLocateResult.  stubEnd, fileSize, archiveStart are -1 until known.
uint8_t LocateSFXArchive(bool checkEndMark, const std::string& path, int64_t& stubEnd, int64_t& fileSize,
                         int64_t& archiveStart);

}  // namespace engine
