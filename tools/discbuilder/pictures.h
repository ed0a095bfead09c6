#pragma once
// Pictures that belong to no window table: the splash, the application background, the book covers,
// the message box icons and the program icons.

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace tavorin::disc {

// The splash at its natural size; pixels outside its rounded card are exactly the colour key.
// scale: pixels a unit (2 for the "@2x" pictures).
QImage paintSplash(int scale = 1);
// The splash as a GIF whose key-coloured pixels are its transparent colour.
std::vector<uint8_t> splashGif(const QImage& splash);

QImage paintBackground(int scale = 1); // back.jpg, 1024 x 768
// A cover of calm book cloth; index spreads the colours of neighbouring books apart.
QImage paintCover(const QString& title, const QString& writer, int index);

enum class MessageIcon { Information, Exclamation, Question, Stop };
QImage paintMessageIcon(MessageIcon icon, int scale = 1); // 32 x 32 on the dialog's face colour
QImage paintProgramIcon(int size);                        // main.ico
QImage paintWizardIcon(int size);                         // appwiz.ico
// An icon file holding the picture at each of the sizes.
std::vector<uint8_t> iconFile(QImage (*paint)(int size), std::initializer_list<int> sizes);

// Reduces a picture to at most 256 colours; pixels of the key colour keep an index of their own,
// which is returned in keyIndex, and no other pixel maps to it.
void toPalette(const QImage& image, QRgb key, std::vector<uint8_t>& paletteRgb, std::vector<uint8_t>& indices,
               int& keyIndex);

} // namespace tavorin::disc
