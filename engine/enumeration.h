// Turns a source list (folders and files, ';' separated, optionally quoted as
// a whole) into the folder list and the file list an archive will hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// 0 ok, 1 malformed list, 2 an item without a usable base folder, 3 an item
// that could not be scanned (also: the list held no items).
uint8_t EnumerateSources(const std::string& sourceList);
// 0 ok, 1 empty text, 2 a double-quote count other than 0 and 2,
// 3 two double quotes not enclosing the whole text.
uint8_t SplitSourceList(const std::string& text, std::vector<std::string>& items);
// 0 ok (base ends with a backslash), 1 empty item, 2 base shorter than 3,
// 3 no drive form.
uint8_t GetBaseFolder(const std::string& item, std::string& base);
// 0 ok; 1..10 as documented in enumeration.cpp.  Appends to the lists.
uint8_t ScanPath(const std::string& path, const std::string& base, bool topLevel);

}  // namespace engine
