// Small widgets every window is drawn with: filled and outlined shapes,
// pictures that change under the mouse, text turned on its side, and the
// conversion of the design's colour values.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

namespace gui {

// The design's colours are written 0xBBGGRR (blue in the high byte).
QColor WinColor(uint32_t bgr);

// A rectangle with an optional fill and an outline pen.  By default it lets
// the mouse through to the window below (title bars and borders belong to
// the window's own move and resize handling); shapes with a hint take the
// mouse so their hint can show.
class Shape : public QWidget {
  Q_OBJECT
 public:
  explicit Shape(QWidget* parent, const QString& name, bool takesMouse = false);
  void SetFill(std::optional<QColor> fill);
  void SetPen(QColor pen, int width = 1);
  // Drawn as the ellipse inside the rectangle.
  void SetRound(bool round) {
    round_ = round;
    update();
  }
  std::optional<QColor> Fill() const { return fill_; }
  QColor Pen() const { return pen_; }
  int PenWidth() const { return penWidth_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<QColor> fill_;
  QColor pen_ = Qt::black;
  int penWidth_ = 1;
  bool round_ = false;
};

// A picture with a highlighted form while the mouse is over it; a click
// with the left button runs the action.
class ImageButton : public QLabel {
  Q_OBJECT
 public:
  ImageButton(QWidget* parent, const QString& name, QPixmap normal, QPixmap highlighted);
  void SetPictures(QPixmap normal, QPixmap highlighted);
  bool IsHighlighted() const { return highlighted_; }
 signals:
  void clicked();

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QPixmap normal_, highlighted_pixmap_;
  bool highlighted_ = false;
  bool pressed_ = false;
};

// A text drawn turned 90 degrees to the left, read from bottom to top.
class VerticalLabel : public QWidget {
  Q_OBJECT
 public:
  VerticalLabel(QWidget* parent, const QString& name);
  void SetText(const QString& text);
  QString Text() const { return text_; }
  void SetColour(QColor colour);
  QColor Colour() const { return colour_; }
  void SetBold(bool bold);
  // Makes the label as tall as its text is long.
  void FitToText();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  QColor colour_ = Qt::black;
};

}  // namespace gui
