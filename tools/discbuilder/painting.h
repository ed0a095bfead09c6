#pragma once
// The disc's look, shared by every painted picture: colours, the Persian face, right-to-left text
// fitted into a box, line glyphs and the calm framed buttons that hot spots lie over.

#include "reader/helpers/layout.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

namespace tavorin::disc {

namespace tone {
inline const QColor navy{0x1B, 0x35, 0x57};
inline const QColor navyDeep{0x12, 0x26, 0x40};
inline const QColor navyLit{0x2A, 0x52, 0x80};
inline const QColor green{0x1F, 0x4E, 0x40};
inline const QColor parchment{0xF3, 0xEA, 0xD4};
inline const QColor parchmentLight{0xFB, 0xF7, 0xEC};
inline const QColor parchmentDark{0xE4, 0xD6, 0xB4};
inline const QColor brass{0xB8, 0x98, 0x5A};
inline const QColor brassLight{0xE2, 0xC9, 0x8A};
inline const QColor ink{0x2A, 0x25, 0x20};
inline const QColor inkMuted{0x5E, 0x55, 0x48};
inline const QColor rust{0x7A, 0x32, 0x22};
} // namespace tone

// Loads the Persian face from its file; false when the file cannot be loaded.
bool loadFace(const QString& regularTtf, const QString& boldTtf);
QFont face(int pixelSize, bool bold = false);

// Draws text right to left, centred vertically, shrinking the size until it fits the box width (down
// to smallest, by default three quarters of the size) and then cutting it short with an ellipsis.
void drawFitted(QPainter& p, const QRect& box, const QString& text, int pixelSize, bool bold,
                const QColor& colour, Qt::Alignment align = Qt::AlignCenter, int smallest = 0);

// A line glyph drawn inside box.
void drawGlyph(QPainter& p, const QRectF& box, layout::Glyph glyph, const QColor& colour);

// A painted button: rounded, with a fine border, the caption right to left and the glyph to its
// right. lit is the hover state.
void drawButton(QPainter& p, const QRect& rect, const QString& caption, layout::Glyph glyph, bool lit);

// An eight-pointed star of two squares, the calm ornament of the disc's pictures.
void drawStar(QPainter& p, QPointF centre, double radius, const QColor& colour, double width = 1.2);

// A framed panel on parchment, with an optional heading at its top right.
void drawPanel(QPainter& p, const QRect& rect, const QString& heading);

// A picture of w x h at scale pixels a unit (Qt's device pixel ratio): painted in units, stored in pixels.
QImage canvas(int w, int h, const QColor& fill, int scale = 1);

// Persian titles as legacy text stores them (Arabic yeh and kaf) in the Persian letters the face
// draws for Persian: the pictures show them as a Persian reader expects.
QString persianLetters(const QString& text);

} // namespace tavorin::disc
