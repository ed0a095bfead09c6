/*
 * Draws the shared pieces of the disc's pictures: fitted right-to-left text, line glyphs, stars,
 * buttons and panels. The font family is the one piece of shared state; loadFace sets it and face
 * reads it, so loading has to come before painting for the loaded font to be used. Buttons and
 * panels are built from the smaller parts, their text going through drawFitted and a button's
 * glyph through drawGlyph. The draw functions restore the painter's state before they return, so a
 * caller's pen, brush and font survive the call.
 */
#include "tools/discbuilder/painting.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace tavorin::disc {
namespace {
// Used as it stands until loadFace succeeds, and also after a load that failed.
QString family = QStringLiteral("Vazirmatn");
} // namespace

// Takes the family name from the regular file alone. Bold text is later asked for by that same
// name, so the bold file has to carry it too; otherwise its face would not be found under this
// family.
bool loadFace(const QString& regularTtf, const QString& boldTtf) {
    int regular = QFontDatabase::addApplicationFont(regularTtf);
    int bold = QFontDatabase::addApplicationFont(boldTtf);
    if (regular < 0 || bold < 0) return false;
    QStringList families = QFontDatabase::applicationFontFamilies(regular);
    if (!families.isEmpty()) family = families.first();
    return true;
}

// Sizes are in pixels, not points, so text keeps its proportion to the picture whatever the
// screen's resolution. The floor of 6 also keeps zero or negative sizes from reaching Qt, which
// rejects them.
QFont face(int pixelSize, bool bold) {
    QFont f(family);
    f.setPixelSize(std::max(6, pixelSize));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Swaps yeh, alef maksura and kaf for the Persian yeh and keheh. One character replaces one, so
// the length and the positions in the text stay the same.
QString persianLetters(const QString& text) {
    QString out = text;
    out.replace(QChar(0x064A), QChar(0x06CC))
        .replace(QChar(0x0649), QChar(0x06CC))
        .replace(QChar(0x0643), QChar(0x06A9));
    return out;
}

// A 300 x 200 canvas at scale 2 stores 600 x 400 pixels, yet a painter on it still works in 300 x
// 200 units. width() and height() of the result give the stored pixels, so callers that need units
// must keep their own numbers.
QImage canvas(int w, int h, const QColor& fill, int scale) {
    QImage img(w * scale, h * scale, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(scale);
    img.fill(fill);
    return img;
}

void drawFitted(QPainter& p, const QRect& box, const QString& text, int pixelSize, bool bold,
                const QColor& colour, Qt::Alignment align, int smallest) {
    if (text.isEmpty() || box.width() <= 0) return;
    // Shrink a little for a long text, then cut it short: tiny type is worse than an ellipsis.
    int size = pixelSize;
    // Size 42 may go down to 31 and size 16 to 12, but the default never lies below 11. A
    // pixelSize already under the limit is drawn unchanged, as the loop below does not run.
    if (smallest <= 0) smallest = std::max(11, pixelSize * 3 / 4);
    // measured on the picture itself: its resolution, not the screen's, decides the widths
    QFont f = face(size, bold);
    // Fits the width alone; the box height has no say in the size. p must already be active on its
    // picture, since the metrics are taken from its device.
    while (size > smallest && QFontMetrics(f, p.device()).horizontalAdvance(text) > box.width())
        f = face(--size, bold);
    const QString shown = QFontMetrics(f, p.device()).elidedText(text, Qt::ElideRight, box.width());
    p.save();
    p.setFont(f);
    p.setPen(colour);
    p.setLayoutDirection(Qt::RightToLeft);
    // alignment is meant as seen on the picture, not mirrored by the right-to-left direction
    QTextOption option(align | Qt::AlignVCenter | Qt::AlignAbsolute);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    p.drawText(QRectF(box), shown, option);
    p.restore();
}

void drawGlyph(QPainter& p, const QRectF& box, layout::Glyph glyph, const QColor& colour) {
    using G = layout::Glyph;
    if (glyph == G::None) return;
    const double s = std::min(box.width(), box.height());
    // A centred square, so a glyph keeps its shape in an oblong box. The drawing below uses a 12 x
    // 12 grid laid over this square; in a box 24 high and wider, one grid unit is 2.
    const QRectF b(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    const double u = s / 12; // grid unit
    auto at = [&](double x, double y) { return QPointF(b.left() + x * u, b.top() + y * u); };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The line is one grid unit thick, but never thinner than 1.2, so small glyphs stay visible.
    QPen pen(colour, std::max(1.2, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The lens is centred at 5.25, 5.25 on the grid, which is why the plus and minus signs of the
    // zoom glyphs run from 3.9 to 6.6.
    auto magnifier = [&]() {
        p.drawEllipse(QRectF(at(2, 2), at(8.5, 8.5)));
        p.drawLine(at(8, 8), at(10.5, 10.5));
    };
    switch (glyph) {
    case G::None:
        break;
    case G::Close:
    case G::Cancel:
        p.drawLine(at(3, 3), at(9, 9));
        p.drawLine(at(9, 3), at(3, 9));
        break;
    case G::Minimize:
        p.drawLine(at(3, 8.5), at(9, 8.5));
        break;
    case G::Search:
        magnifier();
        break;
    case G::ZoomIn:
        magnifier();
        p.drawLine(at(3.9, 5.25), at(6.6, 5.25));
        p.drawLine(at(5.25, 3.9), at(5.25, 6.6));
        break;
    case G::ZoomOut:
        magnifier();
        p.drawLine(at(3.9, 5.25), at(6.6, 5.25));
        break;
    case G::ZoomNormal:
        magnifier();
        p.drawLine(at(4, 4.6), at(6.5, 4.6));
        p.drawLine(at(4, 5.9), at(6.5, 5.9));
        break;
    case G::Enlarge:
        // Each entry is a corner and the direction into the square: 10, 2, -1, 1 draws from the
        // top right corner three units left and three units down.
        for (auto [x, y, dx, dy] :
             {std::array<double, 4>{2, 2, 1, 1}, {10, 2, -1, 1}, {2, 10, 1, -1}, {10, 10, -1, -1}}) {
            p.drawLine(at(x, y), at(x + 3 * dx, y));
            p.drawLine(at(x, y), at(x, y + 3 * dy));
        }
        break;
    case G::Print:
        p.drawRect(QRectF(at(3.5, 2), at(8.5, 4.5)));
        p.drawRoundedRect(QRectF(at(1.5, 4.5), at(10.5, 8.5)), u, u);
        p.drawRect(QRectF(at(3.5, 7), at(8.5, 10.5)));
        break;
    case G::Note:
    case G::ToNote:
        p.drawRect(QRectF(at(2.5, 1.5), at(9.5, 10.5)));
        for (double y : {4.0, 6.0, 8.0})
            p.drawLine(at(4, y), at(8, y));
        if (glyph == G::ToNote) {
            p.setBrush(colour);
            p.drawEllipse(QRectF(at(8, 8), at(11, 11)));
        }
        break;
    case G::Library:
        // The middle book starts one unit lower than its neighbours. 4.5 is represented exactly,
        // so the comparison holds.
        for (double x : {2.0, 4.5, 7.0})
            p.drawRect(QRectF(at(x, 2 + (x == 4.5 ? 1 : 0)), at(x + 2, 10)));
        p.drawLine(at(1, 10.5), at(11, 10.5));
        break;
    case G::TextSearch:
        p.drawRect(QRectF(at(1.5, 1.5), at(7.5, 10.5)));
        for (double y : {4.0, 6.0})
            p.drawLine(at(3, y), at(6, y));
        p.drawEllipse(QRectF(at(6, 6), at(9.5, 9.5)));
        p.drawLine(at(9.2, 9.2), at(11, 11));
        break;
    case G::Ok:
        p.drawPolyline(QPolygonF({at(2.5, 6.5), at(5, 9), at(9.5, 3.5)}));
        break;
    case G::Font: {
        QFont f = face(int(s * 0.8), true);
        p.setFont(f);
        p.drawText(b, Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case G::Colour:
        p.drawEllipse(QRectF(at(1.5, 1.5), at(10.5, 10.5)));
        p.setBrush(colour);
        for (auto [x, y] : {std::pair{4.0, 4.5}, {7.0, 3.8}, {8.2, 6.8}})
            p.drawEllipse(at(x, y), u * 0.8, u * 0.8);
        break;
    case G::Back: // right to left: back points right
        p.drawPolyline(QPolygonF({at(5, 2.5), at(8.5, 6), at(5, 9.5)}));
        break;
    case G::Next:
        p.drawPolyline(QPolygonF({at(7, 2.5), at(3.5, 6), at(7, 9.5)}));
        break;
    case G::Theme: { // a page half in day, half in night
        const QRectF disc(at(1.5, 1.5), at(10.5, 10.5));
        p.drawEllipse(disc);
        QPainterPath night;
        night.moveTo(disc.center());
        // Qt counts angles anticlockwise from three o'clock, so this sweeps from the top through
        // the left side to the bottom and fills the left half.
        night.arcTo(disc, 90, 180);
        night.closeSubpath();
        p.fillPath(night, colour);
        break;
    }
    case G::Bookmark: // a ribbon hanging from the top
        p.drawPolygon(QPolygonF({at(3.5, 1.5), at(8.5, 1.5), at(8.5, 10.5), at(6, 8), at(3.5, 10.5)}));
        break;
    }
    p.restore();
}

// An eight-pointed star of two squares, the calm ornament of the disc's pictures.
void drawStar(QPainter& p, QPointF centre, double radius, const QColor& colour, double width) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, width));
    p.setBrush(Qt::NoBrush);
    // The corners lie on the radius, so a star reaches exactly that far from its centre, apart
    // from the pen's width. Turn 0 gives the square standing on a corner, turn 45 the upright one.
    for (double turn : {0.0, 45.0}) {
        QPolygonF square;
        for (int k = 0; k < 4; ++k) {
            double a = (turn + 90.0 * k) * M_PI / 180;
            square << centre + QPointF(radius * std::cos(a), radius * std::sin(a));
        }
        p.drawPolygon(square);
    }
    p.drawEllipse(centre, radius * 0.35, radius * 0.35);
    p.restore();
}

void drawButton(QPainter& p, const QRect& rect, const QString& caption, layout::Glyph glyph, bool lit) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // Never more than a quarter of the shorter side, so a very small button does not turn into a
    // pill.
    const double radius = std::min(6.0, std::min(r.width(), r.height()) / 4);
    p.setPen(QPen(lit ? tone::brassLight : tone::brass, 1));
    p.setBrush(lit ? tone::navyLit : tone::navy);
    p.drawRoundedRect(r, radius, radius);
    if (rect.height() >= 18 && rect.width() >= 18) { // an inner hairline gives the face some depth
        p.setPen(QPen(QColor(255, 255, 255, lit ? 60 : 30), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(2, 2, -2, -2), std::max(0.0, radius - 2), std::max(0.0, radius - 2));
    }
    p.restore();

    const QColor text = lit ? QColor(Qt::white) : tone::parchment;
    const int h = rect.height();
    if (caption.isEmpty()) {
        // The inset is a fifth of the height on all four sides: a 40 x 30 button leaves 28 x 18,
        // and the glyph takes an 18 square in the middle.
        drawGlyph(p, QRectF(rect).adjusted(h * 0.2, h * 0.2, -h * 0.2, -h * 0.2), glyph, text);
        return;
    }
    QRect textBox = rect.adjusted(6, 0, -6, 0);
    if (glyph != layout::Glyph::None) {
        const int g = std::min(h - 8, 22);
        QFontMetrics fm(face(std::clamp(h * 45 / 100, 10, 22), true), p.device());
        // Measured at the size drawFitted starts with, plus 2 for rounding, so that a caption with
        // room enough is not shrunk. A long one is held to what the glyph and the gap of 6 leave
        // over.
        const int textWidth = std::min(fm.horizontalAdvance(caption) + 2, textBox.width() - g - 6);
        const int total = g + 6 + textWidth;
        // Glyph, gap and caption are centred as one group and laid out from its right end, the
        // glyph first.
        const int right = rect.center().x() + total / 2;
        drawGlyph(p, QRectF(right - g, rect.center().y() - g / 2.0, g, g), glyph, text);
        textBox = QRect(right - total, rect.top(), textWidth, h);
    }
    // a button's caption must be read whole: it may shrink further than other texts
    drawFitted(p, textBox, caption, std::clamp(h * 45 / 100, 10, 22), true, text, Qt::AlignCenter, 10);
}

void drawPanel(QPainter& p, const QRect& rect, const QString& heading) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(tone::brass, 1));
    p.setBrush(tone::parchmentLight);
    p.drawRoundedRect(r, 6, 6);
    p.setPen(QPen(QColor(tone::brass.red(), tone::brass.green(), tone::brass.blue(), 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(3, 3, -3, -3), 4, 4);
    p.restore();
    if (!heading.isEmpty()) {
        QRect head(rect.left() + 10, rect.top() + 6, rect.width() - 20, 26);
        drawFitted(p, head, heading, 16, true, tone::navy, Qt::AlignRight);
        p.save();
        p.setPen(QPen(tone::brass, 1));
        // The rule falls 34 below the panel's top. The menu starts its rows at 48, so a taller
        // heading here would need that offset changed too.
        p.drawLine(head.left(), head.bottom() + 3, head.right(), head.bottom() + 3);
        p.restore();
    }
}

} // namespace tavorin::disc
