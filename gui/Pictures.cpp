/*
 * Paints the program's pictures with QPainter into transparent pixmaps instead of loading images.
 * DrawPicture sizes each pixmap from PictureSize times the screen's pixel ratio and sets that
 * ratio on the pixmap, so every coordinate below is in logical pixels. It then hands the painter
 * to a branch for the picture or to one of the helpers for pages, system buttons, message icons
 * and locks. DrawCommandPicture does the same at 32 x 32 for command bar items chosen by name,
 * using three small drawing lambdas.
 */
#include "gui/Pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "gui/Widgets.h"

namespace gui {

// The size in logical pixels; DrawPicture multiplies it by the pixel ratio, and the helpers below
// draw inside these bounds.
QSize PictureSize(Picture picture) {
  switch (picture) {
    case Picture::Close:
    case Picture::CloseHighlighted:
    case Picture::Minimize:
    case Picture::MinimizeHighlighted:
    case Picture::Maximize:
    case Picture::MaximizeHighlighted:
    case Picture::Restore:
    case Picture::RestoreHighlighted: return {45, 29};
    case Picture::MessageInformation:
    case Picture::MessageWarning:
    case Picture::MessageError: return {32, 32};
    case Picture::ResizeMark: return {12, 12};
    case Picture::Application: return {96, 96};
    default: return {16, 16};
  }
}

namespace {

// Draws a sheet with its top-right corner folded: the outline runs from (3,1) to the fold at
// (10,1), cuts diagonally to (13.5,4.5) and goes down, and two lines mark the fold's edge.
void DrawPage(QPainter& p, QColor paper, QColor edge) {
  QPainterPath page;
  page.moveTo(3, 1);
  page.lineTo(10, 1);
  page.lineTo(13.5, 4.5);
  page.lineTo(13.5, 15);
  page.lineTo(3, 15);
  page.closeSubpath();
  p.setPen(QPen(edge, 1));
  p.setBrush(paper);
  // Shifting by half a pixel puts the 1-pixel vertical edges on pixel centres, so antialiasing
  // keeps them sharp instead of spreading them over two pixels of half tone.
  p.drawPath(page.translated(0.5, 0));
  p.drawLine(QPointF(10.5, 1), QPointF(10.5, 4.5));
  p.drawLine(QPointF(10.5, 4.5), QPointF(14, 4.5));
}

// Draws a title bar button glyph, white and centred in the 45 x 29 box, spanning 5 pixels either
// side of the centre. A highlighted button first gets a full background, red for close and grey
// for the rest.
void DrawSystemButton(QPainter& p, Picture picture, bool highlighted) {
  const bool close = picture == Picture::Close || picture == Picture::CloseHighlighted;
  if (highlighted) p.fillRect(QRect(0, 0, 45, 29), close ? QColor(232, 17, 35) : QColor(0x60, 0x62, 0x64));
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(Qt::NoBrush);
  const QPointF c(22.5, 14.5);
  switch (picture) {
    case Picture::Close:
    case Picture::CloseHighlighted:
      p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
      p.drawLine(c + QPointF(-5, 5), c + QPointF(5, -5));
      break;
    case Picture::Minimize:
    case Picture::MinimizeHighlighted: p.drawLine(c + QPointF(-5, 0), c + QPointF(5, 0)); break;
    case Picture::Maximize:
    case Picture::MaximizeHighlighted: p.drawRect(QRectF(c + QPointF(-5, -5), QSizeF(10, 10))); break;
    // Restore: a front 8 x 8 square set down and left, and the back square's visible part drawn as
    // four segments so it never crosses the front one.
    default:  // restore
      p.drawRect(QRectF(c + QPointF(-5, -3), QSizeF(8, 8)));
      p.drawLine(c + QPointF(-3, -3), c + QPointF(-3, -5));
      p.drawLine(c + QPointF(-3, -5), c + QPointF(5, -5));
      p.drawLine(c + QPointF(5, -5), c + QPointF(5, 3));
      p.drawLine(c + QPointF(5, 3), c + QPointF(3, 3));
      break;
  }
}

// Draws a coloured disc, or a triangle for the warning, with a white mark drawn over it in
// round-capped strokes.
void DrawMessageIcon(QPainter& p, Picture picture) {
  QColor colour = picture == Picture::MessageInformation ? WinColor(0xCB723F)
                  : picture == Picture::MessageWarning   ? WinColor(0x46BBE8)
                                                         : WinColor(0x4868EA);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  if (picture == Picture::MessageWarning) {
    QPainterPath triangle;
    triangle.moveTo(16, 2);
    triangle.lineTo(31, 29);
    triangle.lineTo(1, 29);
    triangle.closeSubpath();
    p.drawPath(triangle);
  } else {
    p.drawEllipse(QRectF(1, 1, 30, 30));
  }
  // With round caps a drawn point becomes a dot 3.2 pixels wide; that dot forms the dot of the i
  // and of the exclamation mark.
  p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap));
  if (picture == Picture::MessageInformation) {
    p.drawPoint(QPointF(16, 9));
    p.drawLine(QPointF(16, 14), QPointF(16, 24));
  } else if (picture == Picture::MessageWarning) {
    p.drawLine(QPointF(16, 11), QPointF(16, 20));
    p.drawPoint(QPointF(16, 25));
  } else {
    p.drawLine(QPointF(11, 11), QPointF(21, 21));
    p.drawLine(QPointF(11, 21), QPointF(21, 11));
  }
}

// Draws a padlock, closed and green when set, open and grey when not. The shackle is drawn before
// the body, so the body covers its lower ends.
void DrawLock(QPainter& p, bool set) {
  const QColor body = set ? QColor(0x2E, 0x9E, 0x44) : QColor(0x9A, 0x9A, 0x9A);
  p.setPen(QPen(body.darker(130), 1.6));
  p.setBrush(Qt::NoBrush);
  // Qt arcs are in sixteenths of a degree, so 0 to 180 * 16 is the upper half circle. The open
  // shackle sits right of and above the closed one, so its right leg at x 15.5 stands outside the
  // body, which ends at x 14.
  if (set)
    p.drawArc(QRectF(4, 1.5, 8, 9), 0, 180 * 16);
  else
    p.drawArc(QRectF(7.5, 0.5, 8, 9), 20 * 16, 160 * 16);
  if (set) {
    p.drawLine(QPointF(4, 6), QPointF(4, 8));
    p.drawLine(QPointF(12, 6), QPointF(12, 8));
  } else {
    p.drawLine(QPointF(15.5, 5), QPointF(15.5, 7));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  p.drawRoundedRect(QRectF(2, 7.5, 12, 8), 1.5, 1.5);
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(7, 10, 2, 2.5));
}

}  // namespace

QPixmap DrawPicture(Picture picture) {
  // Without a QGuiApplication the ratio falls back to 1. The pixmap holds size times ratio device
  // pixels: at ratio 1.5 the 45 x 29 Close picture becomes 68 x 44 (QSize rounds 67.5 and 43.5
  // up), while painting still uses 45 x 29.
  const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  const QSize size = PictureSize(picture);
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  // A new pixmap's contents are undefined, so it is cleared to transparent before painting;
  // whatever a branch leaves unpainted shows what lies beneath.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (picture) {
    case Picture::Folder: {
      p.setPen(QPen(QColor(0xC8, 0x96, 0x2A), 1));
      p.setBrush(QColor(0xF5, 0xC8, 0x5A));
      QPainterPath tab;
      tab.moveTo(1.5, 3.5);
      tab.lineTo(6, 3.5);
      tab.lineTo(7.5, 5);
      tab.lineTo(14.5, 5);
      tab.lineTo(14.5, 13.5);
      tab.lineTo(1.5, 13.5);
      tab.closeSubpath();
      p.drawPath(tab);
      p.setBrush(QColor(0xFF, 0xDA, 0x7A));
      p.drawRect(QRectF(1.5, 6.5, 13, 7));
      break;
    }
    case Picture::File:
      DrawPage(p, Qt::white, QColor(0x80, 0x80, 0x80));
      p.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1));
      // Three text lines at y 7, 9 and 11, each offset half a pixel to stay sharp.
      for (int y = 7; y <= 12; y += 2) p.drawLine(QPointF(5, y + 0.5), QPointF(12, y + 0.5));
      break;
    case Picture::ArchiveFile:
      DrawPage(p, QColor(0xE8, 0xF1, 0xFB), QColor(0x3F, 0x72, 0xCB));
      p.setPen(Qt::NoPen);
      // Zipper teeth: five pairs at y 3 to 11, each pair a 2 x 1 block at x 7 and another one row
      // lower at x 9. A rounded pull sits below them.
      for (int y = 3; y <= 11; y += 2) {
        p.setBrush(QColor(0x3F, 0x72, 0xCB));
        p.drawRect(QRectF(7, y, 2, 1));
        p.drawRect(QRectF(9, y + 1, 2, 1));
      }
      p.setBrush(QColor(0x3F, 0x72, 0xCB));
      p.drawRoundedRect(QRectF(6.5, 12, 5, 3), 1, 1);
      break;
    case Picture::SFXExecutable:
      p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1.5, 2.5, 13, 11));
      p.fillRect(QRectF(2, 3, 12, 2.5), QColor(0x3F, 0x72, 0xCB));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xE8, 0xBB, 0x46));
      p.drawRoundedRect(QRectF(5, 7, 6, 5), 1, 1);
      p.setBrush(QColor(0x8A, 0x5A, 0x00));
      p.drawRect(QRectF(7.5, 7, 1, 5));
      break;
    case Picture::SymLink:
      p.setPen(QPen(QColor(0xC8, 0x96, 0x2A), 1));
      p.setBrush(QColor(0xFF, 0xDA, 0x7A));
      p.drawRect(QRectF(1.5, 4.5, 13, 9));
      p.setPen(QPen(QColor(0x20, 0x50, 0xB0), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      {
        QPainterPath arrow;
        arrow.moveTo(4.5, 12);
        arrow.cubicTo(4.5, 8, 7, 7.5, 11, 7.5);
        p.drawPath(arrow);
        p.drawLine(QPointF(9, 5.5), QPointF(11, 7.5));
        p.drawLine(QPointF(9, 9.5), QPointF(11, 7.5));
      }
      break;
    case Picture::MessageInformation:
    case Picture::MessageWarning:
    case Picture::MessageError: DrawMessageIcon(p, picture); break;
    case Picture::Close:
    case Picture::Minimize:
    case Picture::Maximize:
    case Picture::Restore: DrawSystemButton(p, picture, false); break;
    case Picture::CloseHighlighted:
    case Picture::MinimizeHighlighted:
    case Picture::MaximizeHighlighted:
    case Picture::RestoreHighlighted: DrawSystemButton(p, picture, true); break;
    case Picture::ResizeMark:
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xA0, 0xA0, 0xA0));
      // A triangle of six 2 x 2 dots 3.5 apart, filling the lower right corner: row 0 has only
      // column 2, row 1 has columns 1 and 2, and row 2 has all three.
      for (int row = 0; row < 3; ++row)
        for (int col = 2 - row; col < 3; ++col) p.drawRect(QRectF(2 + col * 3.5, 2 + row * 3.5, 2, 2));
      break;
    case Picture::PasswordIsSet: DrawLock(p, true); break;
    case Picture::PasswordIsNotSet: DrawLock(p, false); break;
    case Picture::Application: {
      p.setPen(Qt::NoPen);
      p.setBrush(WinColor(0x484A4C));
      p.drawRoundedRect(QRectF(4, 4, 88, 88), 14, 14);
      p.setBrush(QColor(0xF5, 0xC8, 0x5A));
      p.drawRoundedRect(QRectF(18, 26, 60, 52), 6, 6);
      p.setBrush(QColor(0xFF, 0xDA, 0x7A));
      p.drawRoundedRect(QRectF(18, 36, 60, 42), 6, 6);
      p.setBrush(WinColor(0x484A4C));
      for (int y = 30; y < 74; y += 8) {
        p.drawRect(QRectF(44, y, 5, 4));
        p.drawRect(QRectF(49, y + 4, 5, 4));
      }
      p.setBrush(WinColor(0xCB723F));
      p.drawRoundedRect(QRectF(40, 62, 16, 12), 3, 3);
      break;
    }
  }
  return pixmap;
}

// Same pixel ratio handling as DrawPicture, at 32 x 32 logical pixels.
QPixmap DrawCommandPicture(const QString& name) {
  const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  QPixmap pixmap(QSize(32, 32) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor blue(0x3F, 0x72, 0xCB), dark(0x48, 0x4A, 0x4C), amber(0xE8, 0xBB, 0x46), red(0xEA, 0x68, 0x48),
      green(0x4B, 0xB8, 0x3B), paper(0xFF, 0xDA, 0x7A);
  // Draws a box in the given colour, with a darker lid band across its top 5 pixels and an outline
  // darker still.
  auto box = [&](QColor fill) {
    p.setPen(QPen(fill.darker(140), 1.2));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(4, 10, 22, 18), 2, 2);
    p.setBrush(fill.darker(115));
    p.drawRect(QRectF(4, 10, 22, 5));
  };
  // Draws a thick line with a two-stroke head at its end. d is the unit vector along the line and
  // n its normal; each stroke goes 5 back along d and 4 aside. For (26,2) to (18,12) the length is
  // about 12.8, so d is about (-0.62, 0.78).
  auto arrow = [&](QPointF from, QPointF to, QColor colour) {
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::hypot((to - from).x(), (to - from).y());
    const QPointF n(-d.y(), d.x());
    p.drawLine(to, to - d * 5 + n * 4);
    p.drawLine(to, to - d * 5 - n * 4);
  };
  // Draws a filled 26-pixel disc with one bold 18-pixel character centred in it.
  auto circleText = [&](QColor fill, const QString& text) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(3, 3, 26, 26));
    QFont f = p.font();
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, text);
  };
  // Names are compared exactly and case-sensitively; a name that matches no branch returns the
  // cleared, fully transparent pixmap.
  if (name == "Create") {
    box(paper);
    arrow(QPointF(26, 2), QPointF(18, 12), green);
  } else if (name == "Extract") {
    box(paper);
    arrow(QPointF(16, 12), QPointF(27, 2), blue);
  } else if (name == "Protect") {
    p.setPen(QPen(dark, 3));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(9, 3, 14, 16), 0, 180 * 16);
    p.drawLine(QPointF(9, 11), QPointF(9, 15));
    p.drawLine(QPointF(23, 11), QPointF(23, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(amber);
    p.drawRoundedRect(QRectF(5, 14, 22, 15), 2, 2);
    p.setBrush(dark);
    p.drawEllipse(QRectF(14, 18, 4, 5));
  } else if (name == "Info" || name == "About") {
    circleText(blue, "i");
  } else if (name == "Help") {
    circleText(blue, "?");
  } else if (name == "Find") {
    p.setPen(QPen(dark, 3));
    p.setBrush(QColor(0xE8, 0xF1, 0xFB));
    p.drawEllipse(QRectF(4, 4, 17, 17));
    p.setPen(QPen(dark, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(28, 28));
  } else if (name == "Test") {
    box(paper);
    p.setPen(QPen(green, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(11, 19), QPointF(15, 24), QPointF(28, 5)}));
  } else if (name == "View") {
    p.setPen(QPen(dark, 2));
    p.setBrush(Qt::white);
    QPainterPath eye;
    eye.moveTo(2, 16);
    eye.quadTo(16, 2, 30, 16);
    eye.quadTo(16, 30, 2, 16);
    p.drawPath(eye);
    p.setBrush(blue);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(11, 11, 10, 10));
  } else if (name == "Delete") {
    p.setPen(QPen(red, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(24, 24));
    p.drawLine(QPointF(8, 24), QPointF(24, 8));
  } else if (name == "Wizard") {
    p.setPen(QPen(dark, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 28), QPointF(20, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(amber);
    QPainterPath star;
    const QPointF c(23, 9);
    // A five-pointed star: ten vertices 36 degrees apart, starting straight up and alternating
    // between radius 7.5 for the points and 3 for the inner corners.
    for (int i = 0; i < 10; ++i) {
      const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 3 : 7.5;
      const QPointF pt = c + QPointF(std::cos(a) * r, std::sin(a) * r);
      if (i == 0)
        star.moveTo(pt);
      else
        star.lineTo(pt);
    }
    star.closeSubpath();
    p.drawPath(star);
  } else if (name == "Repair") {
    p.setPen(QPen(dark, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 25), QPointF(19, 13));
    p.setPen(QPen(dark, 3));
    p.setBrush(Qt::NoBrush);
    // A wrench: a thick handle and an arc starting at 200 degrees (Qt counts anticlockwise from
    // three o'clock) and running 250. Its open part spans 90 to 200 degrees, from the top round to
    // the left.
    p.drawArc(QRectF(15, 3, 14, 14), 200 * 16, 250 * 16);
  } else if (name == "ConvertToSFX") {
    p.setPen(QPen(dark, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 8, 22, 20));
    p.fillRect(QRectF(8.5, 8.5, 21, 5), blue);
    arrow(QPointF(2, 20), QPointF(14, 20), green);
  } else if (name == "ConvertToDefault") {
    box(paper);
    arrow(QPointF(30, 5), QPointF(18, 5), green);
  } else if (name == "Debug") {
    circleText(dark, "D");
  } else if (name == "Exit") {
    p.setPen(QPen(dark, 2));
    p.setBrush(QColor(0xE6, 0xE6, 0xE6));
    p.drawRect(QRectF(5, 3, 14, 26));
    arrow(QPointF(12, 16), QPointF(29, 16), red);
  } else if (name == "Settings") {
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    // Eight teeth, one every 45 degrees. save and restore undo each translate and rotate, so the
    // rotations do not add up.
    for (int i = 0; i < 8; ++i) {
      p.save();
      p.translate(16, 16);
      p.rotate(i * 45);
      p.drawRect(QRectF(-3, -14, 6, 8));
      p.restore();
    }
    p.drawEllipse(QRectF(6, 6, 20, 20));
    p.setBrush(QColor(0xF3, 0xF3, 0xF3));
    p.drawEllipse(QRectF(12, 12, 8, 8));
  } else if (name == "Home") {
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawPolygon(QPolygonF({QPointF(16, 3), QPointF(30, 16), QPointF(2, 16)}));
    p.setBrush(paper);
    p.drawRect(QRectF(7, 15, 18, 14));
    p.setBrush(dark);
    p.drawRect(QRectF(14, 20, 5, 9));
  }
  return pixmap;
}

}  // namespace gui
