// Paths between the graphical program's windows and the engine.  The browser
// and the engine work in drive form ("C:\home\me\"); whatever a person reads
// is in the host's form ("/home/me/"), and whatever a person types, picks or
// drops may be either form and is taken in drive form.
#pragma once

#include <QString>
#include <string>

namespace gui {

// A UTF-8 text of the engine or the listing as the toolkit takes it.
inline QString Q(const std::string& text) { return QString::fromStdString(text); }

// The form a person reads of a drive-form path (another text as it is).
QString ShownPath(const std::string& drivePath);
// The same for each item of a ';' separated list.
QString ShownPathList(const std::string& driveList);
// Drive form of a path typed in a field; an empty text stays empty, so a
// missing path is never turned into the current folder.
std::string TypedPath(const QString& text);
// The same for a ';' separated list.
std::string TypedPathList(const QString& text);

}  // namespace gui
