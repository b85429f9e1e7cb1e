// Helpers shared by the console command handlers: output in the three
// styles, the host-to-drive path conversion the engine needs, and the text
// of one archived file as the list and find commands show it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "console/text.h"
#include "engine/format.h"
#include "engine/reader.h"
#include "settings/options.h"

namespace console {

// Marked text in the information, alert and table styles; put together
// from parts, the paths and names among them written as they are (AsIs).
void WriteInformation(std::string_view text);
void WriteAlert(std::string_view text);
void WriteTable(std::string_view text);
void WriteInformation(std::initializer_list<TextPart> parts);
void WriteAlert(std::initializer_list<TextPart> parts);
// Switches the console colours to the normal pair (light grey on black) and
// writes the text as it is (markers are printed, not interpreted).
void WriteNormal(std::string_view text);
// Writes the whole text in the alert style's highlight colour as it is (a
// path in it may hold the marker character), then returns to the normal
// pair.
void WriteAlertAsIs(std::string_view text);

// Drive form of a path the user typed (host or drive form).  An empty text
// stays empty, so a missing path is never turned into the current folder.
std::string DrivePath(std::string_view userPath);
// The same for a ';' separated list.
std::string DrivePathList(std::string_view userList);

// "path, size/compressed/ratio, date, attributes" of a loaded file record
// (no line end): the path is its folder's PathW followed by its FileNameW.
std::string DescribeLoadedFile(const engine::TZorbexFileRecord& file);

// A structures-only read (test, list, find, information) of the source
// archive into the loaded-archive state; the status becomes LastStatus and
// is returned, the engine's text goes to message.
uint8_t LoadArchiveStructures(const settings::TZorbexCommandLineOptions& options, engine::TExtractRequest request,
                              std::string& message);

}  // namespace console
