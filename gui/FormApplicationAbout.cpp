/*
 * Builds the About page as a fixed 330 by 300 dialog: the application picture, the product name in
 * a larger bold font, one centred line of text and a default Close button that dismisses the page.
 */
#include "gui/FormApplicationAbout.h"

#include "gui/Pictures.h"

namespace gui {

TFormApplicationAbout::TFormApplicationAbout()
    : TDialogPage("FormApplicationAbout", "About Quillmoor archiver", "About Quillmoor archiver", QSize(330, 300),
                  true) {
  auto* picture = new QLabel(this);
  picture->setObjectName("Image_ApplicationAbout");
  picture->setPixmap(DrawPicture(Picture::Application));
  // An x of 117 centres the 96-pixel picture in the 330-pixel width, since (330 - 96) / 2 = 117.
  picture->setGeometry(117, 48, 96, 96);
  QLabel* product = AddLabel("Quillmoor archiver", 0, 160, 330, 22, "Label_AboutDialog_ProductName");
  QFont bold = product->font();
  bold.setBold(true);
  // The name is drawn three points larger than the label's own font.
  bold.setPointSize(bold.pointSize() + 3);
  product->setFont(bold);
  product->setAlignment(Qt::AlignCenter);
  QLabel* line = AddLabel("for Microsoft Windows operating system.", 0, 188, 330, 18, "Label_AboutDialog_Line");
  line->setAlignment(Qt::AlignCenter);
  QPushButton* close = AddButton("&Close", "Button_AboutDialog_Close", 127, 258);
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, [this] { Dismiss(); });
}

}  // namespace gui
