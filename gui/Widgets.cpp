/*
 * Implements the drawing widgets. WinColor turns 0xBBGGRR values into QColor; Shape paints a fill
 * with a pen drawn inward, or an ellipse; ImageButton swaps between two pixmaps as the mouse
 * enters and leaves and emits clicked after a left press and release; VerticalLabel paints its
 * text turned a quarter turn.
 */
#include "gui/Widgets.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace gui {

// The low byte is red and the high byte blue, so 0x0000FF gives pure red.
QColor WinColor(uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

Shape::Shape(QWidget* parent, const QString& name, bool takesMouse) : QWidget(parent) {
  setObjectName(name);
  // A widget transparent for mouse events is passed over in hit testing, so presses reach the
  // widget beneath it.
  if (!takesMouse) setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::SetFill(std::optional<QColor> fill) {
  fill_ = fill;
  update();
}

void Shape::SetPen(QColor pen, int width) {
  pen_ = pen;
  penWidth_ = width;
  update();
}

void Shape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (round_) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(penWidth_ > 0 ? QPen(pen_, penWidth_) : Qt::NoPen);
    painter.setBrush(fill_ ? QBrush(*fill_) : QBrush(Qt::NoBrush));
    // Inset by half a pixel so an antialiased one-pixel pen stays inside the widget.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    return;
  }
  if (fill_) painter.fillRect(rect(), *fill_);
  if (penWidth_ > 0) {
    // The pen lies inside the rectangle, as the design's shapes draw it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(pen_);
    // The pen is capped by the shorter side, at least 1, so a pen of 5 on a shape 3 pixels high
    // draws bands 3 high instead of past its edges.
    const int w = std::min(penWidth_, std::max(1, std::min(width(), height())));
    painter.drawRect(0, 0, width(), w);
    painter.drawRect(0, height() - w, width(), w);
    painter.drawRect(0, 0, w, height());
    painter.drawRect(width() - w, 0, w, height());
  }
}

ImageButton::ImageButton(QWidget* parent, const QString& name, QPixmap normal, QPixmap highlighted) : QLabel(parent) {
  setObjectName(name);
  SetPictures(std::move(normal), std::move(highlighted));
  setAttribute(Qt::WA_Hover);
}

void ImageButton::SetPictures(QPixmap normal, QPixmap highlighted) {
  normal_ = std::move(normal);
  highlighted_pixmap_ = std::move(highlighted);
  // Shows the picture that matches the current hover state, so pictures swapped while the mouse is
  // over the button show the highlighted one.
  setPixmap(highlighted_ ? highlighted_pixmap_ : normal_);
}

void ImageButton::enterEvent(QEnterEvent*) {
  highlighted_ = true;
  setPixmap(highlighted_pixmap_);
  setCursor(Qt::PointingHandCursor);
}

void ImageButton::leaveEvent(QEvent*) {
  highlighted_ = false;
  setPixmap(normal_);
  unsetCursor();
}

// A press with any other button clears pressed_, so its release emits nothing.
void ImageButton::mousePressEvent(QMouseEvent* event) { pressed_ = event->button() == Qt::LeftButton; }

void ImageButton::mouseReleaseEvent(QMouseEvent* event) {
  // Only the release is checked for position: a left press, a drag out and back, and a release
  // inside still count as a click.
  const bool inside = rect().contains(event->position().toPoint());
  if (pressed_ && event->button() == Qt::LeftButton && inside) {
    pressed_ = false;
    emit clicked();
    return;
  }
  pressed_ = false;
}

VerticalLabel::VerticalLabel(QWidget* parent, const QString& name) : QWidget(parent) { setObjectName(name); }

void VerticalLabel::SetText(const QString& text) {
  text_ = text;
  update();
}

void VerticalLabel::SetColour(QColor colour) {
  colour_ = colour;
  update();
}

void VerticalLabel::SetBold(bool bold) {
  QFont f = font();
  f.setBold(bold);
  setFont(f);
}

void VerticalLabel::FitToText() {
  const QFontMetrics metrics(font());
  // Width and height are swapped because the text is drawn turned: the width comes from the line
  // height plus 2 and the height from the text's advance plus 4.
  resize(metrics.height() + 2, metrics.horizontalAdvance(text_) + 4);
}

void VerticalLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(colour_);
  // Moving the origin to the bottom and then turning -90 degrees makes the local x axis run
  // upward, so the text rectangle is height wide and width high.
  painter.translate(0, height());
  painter.rotate(-90);
  painter.drawText(QRect(0, 0, height(), width()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace gui
