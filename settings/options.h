// The one options record of a run, its command-line parser and the
// configuration file reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace settings {

struct TZorbexCommandLineOptions {
  bool CommandUseExternalINIFileConfiguration = true;
  bool MultipleTaskAllow = false;
  std::string SourcePath;
  std::string DestinationPath;
  uint8_t CompressionLevel = 0;
  std::string CommandTextDefinition;
  bool CommandCreateArchive = false;
  bool CommandExtractArchive = false;
  uint8_t ArchiveType = 0;
  bool UsePassword = false;
  std::string UserPassword;
  uint8_t CipherAlgorithmUsed = 1;
  bool CommandForceOverwriteDestinationFileIfExist = true;
  bool CommandForceCreateDirectoryStructuresIfDoesNotExist = true;
  bool CommandRepairArchive = false;
  bool CommandTestArchive = false;
  bool CommandViewArchiveContent = false;
  bool CommandFindFileInsideArchiveContent = false;
  bool CommandPredictResultingArchiveSize = false;
  bool CommandDisplayHelp = false;
  std::string SFXArchiveApplicationsToRunAsString;
  std::vector<std::string> SFXArchiveApplicationsToRunAsList;
  bool CommandConvertSFXArchiveToDefaultArchive = false;
  bool CommandConvertDefaultArchiveToSFXArchive = false;
  bool CommandDisplayInformationOnArchiveFile = false;
  bool CommandEraseFoldersOrFiles = false;
  std::vector<std::string> FoldersOrFilesToEraseAsList;
  bool CommandLaunchWizard = false;
  bool StoreAbsolutePaths = false;
  uint8_t ApplicationPriorityLevel = 0;
  bool RunApplicationAsMaximized = false;
  uint16_t MainFormHeight = 480;
  uint16_t MainFormWidth = 510;
  uint16_t MainFormPositionX = 0;
  uint16_t MainFormPositionY = 0;
  bool ShowSplashScreen = true;
  bool EnableCompressionPredictionPanel = true;
  std::string CompressionPredictionMaxFilesLookupCountAsString;
  uint16_t CompressionPredictionMaxFilesLookupCount = 1024;
};

// The process-wide record.
extern TZorbexCommandLineOptions Options;

// Fills Options from "ZORBEX.INI" beside the program (unless "/ini-") and the
// command line (platform::CommandLineArguments()).  graphical: also apply the
// graphical program's own switches.  0 parsed; 1 the configuration file was
// to be read and could not be (no switch applied).
uint8_t ParseCommandLineOptions(bool graphical = false);
// Same, on explicit arguments and configuration file path (tests).
uint8_t ParseCommandLineOptions(const std::vector<std::string>& arguments, const std::string& configurationFilePath,
                                bool graphical, TZorbexCommandLineOptions& options);

// 0 read, 1 missing, 2 an error while reading.  path in drive form.
uint8_t ReadConfigurationFile(const std::string& path, TZorbexCommandLineOptions& options);

}  // namespace settings
