// What the windows get from the engine, by value: an archive's structures
// from a structures-only load, the SFX modules loaded at start, and the
// calls that give them.  The windows include this header and never the
// engine's operation headers; gui/EngineRunner.cpp makes the calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/format.h"

namespace gui {

// How far a structures-only load checks: load the structures, or test them
// as the Test command does.
enum class StructureCheck { Load, Test };

// What a structures-only load hands a window: the result and its message,
// whether the archive is an SFX archive (a module in front of it), the
// decoded header, and every file record with the stored path of its folder
// (UTF-8).
struct ArchiveStructures {
  uint8_t code = 255;
  std::string message;
  bool sfx = false;
  engine::TArchiveHeader header;
  std::vector<engine::TZorbexFileRecord> files;
  std::vector<std::string> folderPaths;  // one per file
};

// A structures-only load of an archive on the window's thread (listing,
// test, information, extraction's options), under the engine guard: result
// 255 with the running-operation message while another operation holds the
// engine, and 255 with the error's text when the engine raises one.
ArchiveStructures LoadArchiveStructures(StructureCheck check, const std::string& path);

// Whether the file loads as an SFX archive (the browser's probe of an
// ".exe").  The archive the engine holds stays as it was; false while
// another operation holds the engine.
bool LoadsAsSFXArchive(const std::string& path);

// The SFX modules loaded at start, as the conversion wizard lists them.
struct SFXModuleSummary {
  uint8_t type = 0;
  uint64_t size = 0;
};
std::vector<SFXModuleSummary> LoadedSFXModules();
// True when the modules loaded at start can be used.
bool SFXModulesReady();

// The message a second operation gets while one is running.
extern const char kOperationRunningMessage[];

}  // namespace gui
