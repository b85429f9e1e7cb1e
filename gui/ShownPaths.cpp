/*
 * Converts paths between the engine's drive form and the form shown to a person, through the
 * platform's DisplayPath, ToDrivePath and ToDrivePathList. Lists are split on ';' and each item is
 * converted on its own, with the separators kept.
 */
#include "gui/ShownPaths.h"

#include "platform/platform.h"

namespace gui {

QString ShownPath(const std::string& drivePath) { return QString::fromStdString(platform::DisplayPath(drivePath)); }

QString ShownPathList(const std::string& driveList) {
  std::string list = driveList;
  // A list wrapped in one pair of double quotes is unwrapped, converted item by item and wrapped
  // again, so "A;B" in quotes comes back as the shown forms of A and B, joined by ';', in quotes.
  const bool quoted = list.size() >= 2 && list.front() == '"' && list.back() == '"';
  if (quoted) list = list.substr(1, list.size() - 2);
  std::string shown;
  for (size_t start = 0;;) {
    const size_t end = list.find(';', start);
    // Every item is passed on, an empty one between ";;" too, so the shown list has as many
    // separators as the given one.
    shown += platform::DisplayPath(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    shown += ';';
    start = end + 1;
  }
  return QString::fromStdString(quoted ? "\"" + shown + "\"" : shown);
}

std::string TypedPath(const QString& text) {
  const std::string path = text.toStdString();
  return path.empty() ? path : platform::ToDrivePath(path);
}

std::string TypedPathList(const QString& text) {
  const std::string list = text.toStdString();
  return list.empty() ? list : platform::ToDrivePathList(list);
}

}  // namespace gui
