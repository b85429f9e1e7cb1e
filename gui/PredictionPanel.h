// The compression prediction panel beside the folder grid: two bars, the
// size before compression and the size predicted after it, for the path the
// browser has selected.
#pragma once

#include <QLabel>
#include <QWidget>
#include <string>

#include "gui/Widgets.h"

namespace gui {

class TPredictionPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TPredictionPanel(QWidget* parent);

  // Shows the prediction for the path (a folder ends with a backslash); the
  // not-calculated state for an empty path, the way up, or a path that does
  // not exist.
  void Update(const std::string& path);

  // Puts the panel at the area (in its parent) and its parts in it.
  void Place(const QRect& area);

 private:
  void ShowNotCalculated();
  void LayoutBars();

  Shape* frame_;
  Shape* beforeBar_;
  Shape* afterBar_;
  Shape* afterBar100_;
  VerticalLabel* beforeLabel_;
  VerticalLabel* afterLabel_;
  VerticalLabel* caption_;
  QLabel* factorLabel_;
  double averageFactor_ = 0;
};

}  // namespace gui
