// The options record, the command-line parser and the configuration file
// reader.
#include "settings/options.h"

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace settings {

TZorbexCommandLineOptions Options;

namespace {

constexpr std::string_view kSection = "Windows";
constexpr char kSwitchChars[] = {'/', '-'};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerAscii(c);
  return result;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// "<empty>" in any letter case, or nothing at all.
bool IsEmptyValue(std::string_view text) { return text.empty() || SameText(text, "<empty>"); }

// The command line as the parser sees it: plain switches match a whole
// argument after "/" or "-"; valued switches ("name=") carry their value
// after the "=".
//
// The arguments are those after the program path.  Valued switches could be
// looked for in the program path too, but a program path never begins with a
// switch character followed by a switch name and "=", so it is left out.
class CommandLine {
 public:
  explicit CommandLine(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  // Any of the names given after either switch character.
  bool Has(std::initializer_list<std::string_view> names) const {
    for (const std::string& argument : arguments_) {
      if (argument.empty() || (argument[0] != '/' && argument[0] != '-')) continue;
      std::string_view rest = std::string_view(argument).substr(1);
      for (std::string_view name : names)
        if (SameText(rest, name)) return true;
    }
    return false;
  }

  // The value of the last argument that is switchChar + name + at least one
  // character (name ends in "=").  nullopt when none matches.
  std::optional<std::string> Value(std::string_view name, char switchChar) const {
    std::optional<std::string> value;
    for (const std::string& argument : arguments_)
      if (auto v = Match(argument, name, [switchChar](char c) { return c == switchChar; })) value = v;
    return value;
  }

  // Same, with both switch characters accepted in one pass.
  std::optional<std::string> ValueEitherChar(std::string_view name) const {
    std::optional<std::string> value;
    for (const std::string& argument : arguments_)
      if (auto v = Match(argument, name, [](char c) { return c == '/' || c == '-'; })) value = v;
    return value;
  }

  // Scans "/" then "-" for each name in turn; every match overwrites target.
  // True when any scan matched.
  bool ScanValued(std::initializer_list<std::string_view> names, std::string& target) const {
    bool found = false;
    for (std::string_view name : names)
      for (char switchChar : kSwitchChars)
        if (auto v = Value(name, switchChar)) {
          target = *v;
          found = true;
        }
    return found;
  }

  // The n-th argument after the program path (0 based); empty when missing.
  std::string Positional(size_t index) const { return index < arguments_.size() ? arguments_[index] : std::string(); }

 private:
  template <typename CharTest>
  static std::optional<std::string> Match(const std::string& argument, std::string_view name, CharTest isSwitchChar) {
    if (argument.size() <= name.size() + 1 || !isSwitchChar(argument[0])) return std::nullopt;
    if (!SameText(std::string_view(argument).substr(1, name.size()), name)) return std::nullopt;
    return argument.substr(name.size() + 1);
  }

  const std::vector<std::string>& arguments_;
};

// A command switch pair: its names turn the flag (and the command text) on,
// the names with "-" appended turn them off.
void ApplyCommand(const CommandLine& line, std::initializer_list<std::string_view> names, bool& flag, std::string* text,
                  std::string_view commandText) {
  std::vector<std::string> offNames;
  for (std::string_view name : names) offNames.push_back(std::string(name) + "-");
  if (line.Has(names)) {
    flag = true;
    if (text) *text = commandText;
  }
  bool off = false;
  for (const std::string& name : offNames)
    if (line.Has({name})) off = true;
  if (off) {
    flag = false;
    if (text) text->clear();
  }
}

// Whole-number text: optional leading blanks and sign, then decimal digits or
// hexadecimal digits after "$", "0x" or "x".  Values outside 32 bits are not
// numbers.
std::optional<int64_t> ParseNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && LowerAscii(text[i + 1]) == 'x') {
    base = 16;
    i += 2;
  } else if (i < text.size() && LowerAscii(text[i]) == 'x') {
    base = 16;
    ++i;
  }
  if (i >= text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    char c = LowerAscii(text[i]);
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return std::nullopt;
    value = value * base + digit;
    if (value > 0xFFFFFFFFLL) return std::nullopt;
  }
  if (base == 10) {
    if (value > (negative ? 0x80000000LL : 0x7FFFFFFFLL)) return std::nullopt;
  } else if (value > 0x7FFFFFFFLL) {
    // Hexadecimal texts cover the whole 32-bit pattern.
    value -= 0x100000000LL;
  }
  return negative ? -value : value;
}

int64_t NumberOr(std::string_view text, int64_t defaultValue) {
  auto value = ParseNumber(text);
  return value ? *value : defaultValue;
}

// The graphical program's own switches, in table order.
void ApplyGraphicalSwitches(const CommandLine& line, TZorbexCommandLineOptions& options) {
  static constexpr std::string_view kPriority[] = {"priority=0", "priority=1", "priority=2",
                                                   "priority=3", "priority=4", "priority=5"};
  for (uint8_t level = 0; level < 6; ++level)
    if (line.Has({kPriority[level]})) options.ApplicationPriorityLevel = level;
  for (std::string_view name : kPriority)
    if (line.Has({std::string(name) + "-"})) options.ApplicationPriorityLevel = 0;

  ApplyCommand(line, {"maxwindow"}, options.RunApplicationAsMaximized, nullptr, {});

  if (auto v = line.ValueEitherChar("formheight=")) {
    int64_t height = NumberOr(*v, 480);
    if (height < 480) height = 480;
    options.MainFormHeight = static_cast<uint16_t>(height);
  }
  if (auto v = line.ValueEitherChar("formwidth=")) {
    int64_t width = NumberOr(*v, 510);
    if (width < 510) width = 510;
    options.MainFormWidth = static_cast<uint16_t>(width);
  }
  if (auto v = line.ValueEitherChar("formposx=")) options.MainFormPositionX = static_cast<uint16_t>(NumberOr(*v, 0));
  if (auto v = line.ValueEitherChar("formposy=")) options.MainFormPositionY = static_cast<uint16_t>(NumberOr(*v, 0));

  ApplyCommand(line, {"screen"}, options.ShowSplashScreen, nullptr, {});
  ApplyCommand(line, {"prediction"}, options.EnableCompressionPredictionPanel, nullptr, {});

  std::string count;
  if (line.ScanValued({"predictionmaxfiles="}, count)) {
    options.CompressionPredictionMaxFilesLookupCountAsString = count;
    int64_t value = NumberOr(count, 1024);
    if (value < 256 || value > 32768) value = 1024;
    options.CompressionPredictionMaxFilesLookupCount = static_cast<uint16_t>(value);
  }
}

// A yes/no key: "yes" or "no" in any letter case; anything else leaves the
// field as it was.
void ReadYesNo(const platform::ProfileFile& file, std::string_view key, std::string_view defaultValue, bool& field) {
  std::string value = LowerCase(file.ReadString(kSection, key, defaultValue));
  if (value == "yes")
    field = true;
  else if (value == "no")
    field = false;
}

}  // namespace

uint8_t ReadConfigurationFile(const std::string& path, TZorbexCommandLineOptions& options) {
  if (!platform::FileExists(path)) return 1;
  std::optional<platform::ProfileFile> loaded = platform::ProfileFile::Load(path);
  if (!loaded) return 2;
  const platform::ProfileFile& file = *loaded;
  auto text = [&file](std::string_view key, std::string_view defaultValue) {
    return file.ReadString(kSection, key, defaultValue);
  };
  auto integer = [&file](std::string_view key, int64_t defaultValue) {
    return file.ReadInteger(kSection, key, defaultValue);
  };

  ReadYesNo(file, "ApplicationAcceptIniFileConfiguration", "Yes", options.CommandUseExternalINIFileConfiguration);
  ReadYesNo(file, "AllowMultipleTask", "No", options.MultipleTaskAllow);
  options.SourcePath = text("ApplicationSourcePath", "<Empty>");
  options.DestinationPath = text("ApplicationDestinationPath", "<Empty>");

  options.CommandTextDefinition = text("ApplicationCommand", "<Empty>");
  const std::string command = LowerCase(options.CommandTextDefinition);
  if (command == "add")
    options.CommandCreateArchive = true;
  else if (command == "extract")
    options.CommandExtractArchive = true;
  else if (command == "repair")
    options.CommandRepairArchive = true;
  else if (command == "test")
    options.CommandTestArchive = true;
  else if (command == "view")
    options.CommandViewArchiveContent = true;
  else if (command == "find")
    options.CommandFindFileInsideArchiveContent = true;
  else if (command == "predictsize")
    options.CommandPredictResultingArchiveSize = true;
  else if (command == "convertsfxarchivetodefault")
    options.CommandConvertSFXArchiveToDefaultArchive = true;
  else if (command == "convertdefaultarchivetosfx")
    options.CommandConvertDefaultArchiveToSFXArchive = true;
  else if (command == "information")
    options.CommandDisplayInformationOnArchiveFile = true;
  else if (command == "erase")
    options.CommandEraseFoldersOrFiles = true;
  else if (command == "wizard")
    options.CommandLaunchWizard = true;

  options.UserPassword = text("ApplicationPassword", "");
  ReadYesNo(file, "ArchiveStoreAbsolutePaths", "No", options.StoreAbsolutePaths);
  ReadYesNo(file, "ArchiveUsePasswordProtection", "No", options.UsePassword);
  // The key is read but only the command line selects an SFX type.
  (void)text("ArchiveType", "Default");
  options.ArchiveType = 0;
  options.SFXArchiveApplicationsToRunAsString = text("ArchiveSFXFileToRun", "");
  ReadYesNo(file, "ArchiveExtractForceOverwriteDestinationFileIfExist", "Yes",
            options.CommandForceOverwriteDestinationFileIfExist);
  ReadYesNo(file, "ArchiveExtractForceCreateDestinationPaths", "Yes",
            options.CommandForceCreateDirectoryStructuresIfDoesNotExist);
  options.ApplicationPriorityLevel = static_cast<uint8_t>(integer("ApplicationPriorityLevel", 0));
  ReadYesNo(file, "ApplicationRunMaximized", "No", options.RunApplicationAsMaximized);
  options.MainFormHeight = static_cast<uint16_t>(integer("MainFormHeight", 480));
  options.MainFormWidth = static_cast<uint16_t>(integer("MainFormWidth", 510));
  options.MainFormPositionX = static_cast<uint16_t>(integer("MainFormPositionX", 0));
  options.MainFormPositionY = static_cast<uint16_t>(integer("MainFormPositionY", 0));
  ReadYesNo(file, "CompressionPredictionPanelEnabled", "Yes", options.EnableCompressionPredictionPanel);
  options.CompressionPredictionMaxFilesLookupCount =
      static_cast<uint16_t>(integer("CompressionPredictionMaxFilesLookupCount", 1024));

  if (options.MainFormHeight < 440) options.MainFormHeight = 440;
  if (options.MainFormWidth < 510) options.MainFormWidth = 510;
  return 0;
}

uint8_t ParseCommandLineOptions(const std::vector<std::string>& arguments, const std::string& configurationFilePath,
                                bool graphical, TZorbexCommandLineOptions& options) {
  const CommandLine line(arguments);

  // Defaults (a fresh record also means a new empty SFX run list).
  options = TZorbexCommandLineOptions{};

  // The configuration file comes first; the switches then overwrite it.
  if (line.Has({"ini"})) options.CommandUseExternalINIFileConfiguration = true;
  if (line.Has({"ini-"})) options.CommandUseExternalINIFileConfiguration = false;
  if (options.CommandUseExternalINIFileConfiguration && ReadConfigurationFile(configurationFilePath, options) != 0)
    return 1;

  if (line.Has({"multipletask", "mt"})) options.MultipleTaskAllow = true;
  if (line.Has({"multipletask-", "mt-"})) options.MultipleTaskAllow = false;

  options.CompressionLevel = 0;

  ApplyCommand(line, {"addfile", "add", "a"}, options.CommandCreateArchive, &options.CommandTextDefinition, "add");
  ApplyCommand(line, {"extractfile", "extract", "x"}, options.CommandExtractArchive, &options.CommandTextDefinition,
               "extract");

  // Archive type: the higher digit is looked at later; any off form wins.
  static constexpr std::string_view kArchiveType[] = {"archivetype=0", "archivetype=1", "archivetype=2",
                                                      "archivetype=3", "archivetype=4", "archivetype=5",
                                                      "archivetype=6"};
  static constexpr std::string_view kAt[] = {"at=0", "at=1", "at=2", "at=3", "at=4", "at=5", "at=6"};
  for (uint8_t digit = 0; digit < 7; ++digit)
    if (line.Has({kArchiveType[digit], kAt[digit]})) options.ArchiveType = digit;
  for (uint8_t digit = 0; digit < 7; ++digit)
    if (line.Has({std::string(kArchiveType[digit]) + "-", std::string(kAt[digit]) + "-"})) options.ArchiveType = 0;

  // Password: the file's password counts only while the file is accepted.
  if (!options.CommandUseExternalINIFileConfiguration) options.UserPassword.clear();
  if (IsEmptyValue(options.UserPassword)) {
    options.UserPassword.clear();
    options.CipherAlgorithmUsed = 0;
  }
  if (line.ScanValued({"pwd=", "password="}, options.UserPassword)) options.UsePassword = true;
  options.CipherAlgorithmUsed = 1;

  ApplyCommand(line, {"overwritefile", "o"}, options.CommandForceOverwriteDestinationFileIfExist, nullptr, {});
  ApplyCommand(line, {"makedirectory", "m"}, options.CommandForceCreateDirectoryStructuresIfDoesNotExist, nullptr, {});
  ApplyCommand(line, {"repair", "r"}, options.CommandRepairArchive, &options.CommandTextDefinition, "repair");
  ApplyCommand(line, {"test", "t"}, options.CommandTestArchive, &options.CommandTextDefinition, "test");
  ApplyCommand(line, {"list", "l"}, options.CommandViewArchiveContent, &options.CommandTextDefinition, "list");
  ApplyCommand(line, {"find", "f"}, options.CommandFindFileInsideArchiveContent, &options.CommandTextDefinition,
               "find");
  ApplyCommand(line, {"predictsize", "p"}, options.CommandPredictResultingArchiveSize, &options.CommandTextDefinition,
               "predictsize");
  ApplyCommand(line, {"convertsfxarchivetodefault", "sfx2d"}, options.CommandConvertSFXArchiveToDefaultArchive,
               &options.CommandTextDefinition, "convertsfxarchivetodefault");
  ApplyCommand(line, {"convertdefaultarchivetosfx", "d2sfx"}, options.CommandConvertDefaultArchiveToSFXArchive,
               &options.CommandTextDefinition, "convertdefaultarchivetosfx");
  ApplyCommand(line, {"information", "i"}, options.CommandDisplayInformationOnArchiveFile, nullptr, {});
  ApplyCommand(line, {"erase", "e"}, options.CommandEraseFoldersOrFiles, nullptr, {});
  ApplyCommand(line, {"wizard", "w"}, options.CommandLaunchWizard, nullptr, {});
  ApplyCommand(line, {"help", "?"}, options.CommandDisplayHelp, nullptr, {});

  if (!options.CommandUseExternalINIFileConfiguration || IsEmptyValue(options.SFXArchiveApplicationsToRunAsString))
    options.SFXArchiveApplicationsToRunAsString.clear();
  line.ScanValued({"sfxrun="}, options.SFXArchiveApplicationsToRunAsString);

  ApplyCommand(line, {"absolutepaths", "ap"}, options.StoreAbsolutePaths, nullptr, {});

  // Paths: the file's paths, else the first two arguments, whatever they are.
  if (!options.CommandUseExternalINIFileConfiguration || IsEmptyValue(options.SourcePath))
    options.SourcePath = line.Positional(0);
  line.ScanValued({"src=", "sourcepath="}, options.SourcePath);
  if (!options.CommandUseExternalINIFileConfiguration || IsEmptyValue(options.DestinationPath))
    options.DestinationPath = line.Positional(1);
  line.ScanValued({"dst=", "destinationpath="}, options.DestinationPath);

  if (graphical) ApplyGraphicalSwitches(line, options);
  return 0;
}

uint8_t ParseCommandLineOptions(bool graphical) {
  return ParseCommandLineOptions(platform::CommandLineArguments(), platform::ProgramFolder() + "ZORBEX.INI", graphical,
                                 Options);
}

}  // namespace settings
