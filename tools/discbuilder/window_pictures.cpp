/*
 * Paints a window's pictures from its layout table. paintWindow checks the sizes, then paints each
 * background with its items in a fixed order of layers, and for each item with a hover picture
 * paints a background again, draws the item lit over it and cuts out its rect. Coordinates stay in
 * table units while painting; the canvas carries the scale, so code that reads or copies pixels
 * has to multiply by it itself.
 */
#include "tools/discbuilder/window_pictures.h"

#include "tools/discbuilder/painting.h"

#include <stdexcept>

namespace tavorin::disc {
namespace {

using layout::Item;
using layout::Kind;

QRect rectOf(const Item& i) {
    return QRect(i.rect.x, i.rect.y, i.rect.w, i.rect.h);
}
// A table entry may leave a string out as a null pointer; it becomes an empty string here, so
// callers need no check.
QString utf8(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}
// Painted captions show Persian letters even where the table spells them as legacy text does.
QString caption(const char* s) {
    return persianLetters(utf8(s));
}

// The outline falls outside the item's rect. For x = 10 and width 100 it covers pixel columns 8
// and 110 at scale 1, while the item takes 10 to 109. The painter's pen and brush are put back
// afterwards.
void drawField(QPainter& p, const QRect& r) {
    p.save();
    p.setPen(QPen(tone::brass, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(r).adjusted(-1.5, -1.5, 0.5, 0.5));
    p.restore();
}

// Captions painted straight on the background take a light ink where the background is dark.
bool onDark(const QImage& img, const Item& i) {
    // pixel() counts real pixels, so the centre is multiplied by the ratio: (50, 20) becomes (100,
    // 40) at scale 2.
    const QPoint c = rectOf(i).center() * img.devicePixelRatio();
    // A centre outside the image counts as light; pixel() must not be asked for such a point.
    if (!img.rect().contains(c)) return false;
    // qGray runs from 0 for black to 255 for white. This one pixel decides for the whole caption.
    return qGray(img.pixel(c)) < 110;
}

void drawArt(QPainter& p, const Item& i, bool lit, bool dark) {
    const QRect r = rectOf(i);
    QRect text = r;
    if (i.glyph != layout::Glyph::None) {
        // The glyph is a square at the right end, at most 24 high, and the text stops 6 units
        // before it. A rect from 0 to 199 that is 40 high gives a glyph from 175 to 199 and text
        // up to 169.
        const int g = std::min(r.height(), 24);
        drawGlyph(p, QRectF(r.right() - g, r.center().y() - g / 2.0, g, g), i.glyph,
                  dark ? tone::parchment : tone::navy);
        text.setRight(r.right() - g - 6);
    }
    // The letter size is six tenths of the height, held between 10 and 40: height 30 gives 18,
    // height 12 gives 10 instead of 7.
    drawFitted(p, text, caption(i.caption), std::clamp(r.height() * 6 / 10, 10, 40), true,
               dark ? (lit ? tone::brassLight : tone::parchment) : (lit ? tone::rust : tone::navy),
               Qt::AlignRight);
}

// Option buttons have no caption of their own: the picture carries it, left of the indicator.
void drawOptionCaption(QPainter& p, const Item& i, bool dark) {
    const QRect r = rectOf(i);
    // Keeps a square of the item's height plus 4 units free at the right for the indicator.
    drawFitted(p, r.adjusted(0, 0, -(r.height() + 4), 0), caption(i.caption),
               std::clamp(r.height() * 6 / 10, 10, 18), false, dark ? tone::parchment : tone::ink,
               Qt::AlignRight);
}

// canvasSoFar is the image p paints on. Art and option captions choose their ink from it, so
// whatever lies under them must be painted before they are.
void drawItem(QPainter& p, const Item& i, bool lit, const QImage& canvasSoFar) {
    switch (i.kind) {
    case Kind::Panel:
        drawPanel(p, rectOf(i), caption(i.caption));
        break;
    case Kind::TextBox:
    case Kind::Tree:
    case Kind::Combo:
    case Kind::View:
    case Kind::Progress:
        drawField(p, rectOf(i));
        break;
    case Kind::Art:
        drawArt(p, i, lit, onDark(canvasSoFar, i));
        break;
    case Kind::Option:
        drawOptionCaption(p, i, onDark(canvasSoFar, i));
        break;
    case Kind::HotSpot:
        drawButton(p, rectOf(i), caption(i.caption), i.glyph, lit);
        break;
    case Kind::Label:
        break; // the window shows it
    }
}

// The layer of a kind: panels first, then fields, then captions that look at what lies below them,
// and buttons on top. background runs passes 0 to 3, so a number above 3 would leave the kind
// unpainted.
int order(Kind k) {
    switch (k) {
    case Kind::Panel:
        return 0;
    case Kind::HotSpot:
        return 3;
    case Kind::Art:
    case Kind::Option:
        return 2;
    default:
        return 1;
    }
}

QImage background(const layout::Window& w, const layout::Background& b, int scale) {
    QImage img = canvas(w.width, w.height, tone::parchment, scale);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // a deep frame with a brass hairline inside it
    p.setPen(Qt::NoPen);
    p.setBrush(tone::navy);
    const int frame = 4;
    p.drawRect(0, 0, w.width, frame);
    p.drawRect(0, w.height - frame, w.width, frame);
    p.drawRect(0, 0, frame, w.height);
    p.drawRect(w.width - frame, 0, frame, w.height);
    p.setPen(QPen(tone::brass, 1));
    p.setBrush(Qt::NoBrush);
    // The hairline runs 6.5 units inside each edge, which leaves two units of parchment between it
    // and the frame of 4. The half puts a line one unit wide exactly on a pixel at scale 1.
    p.drawRect(QRectF(frame + 2.5, frame + 2.5, w.width - 2 * frame - 5, w.height - 2 * frame - 5));
    if (b.title) {
        // The band covers y = 4 to 47 and hides the top of the hairline; its own brass line
        // follows at 48.
        const QRect band(frame, frame, w.width - 2 * frame, 44);
        p.fillRect(band, tone::navy);
        p.setPen(QPen(tone::brass, 1));
        p.drawLine(band.left(), band.bottom() + 1, band.right(), band.bottom() + 1);
        drawFitted(p, band.adjusted(120, 0, -120, 0), caption(b.title), 22, true, tone::parchment);
    }
    // Within a pass items keep the table's order, so later ones lie on top. pages is a bit mask:
    // 5, binary 101, puts an item on pages 0 and 2.
    for (int pass = 0; pass <= 3; ++pass)
        for (const Item& i : w.items)
            if (order(i.kind) == pass && (i.pages >> b.page) & 1u) drawItem(p, i, false, img);
    return img;
}

QImage hover(const layout::Window& w, const Item& i, int scale) {
    if (i.rect.w <= 0 || i.rect.h <= 0)
        throw std::runtime_error(std::string("window ") + w.name + ": item " + i.name + " has an empty rect");
    // The lit item over the first background it belongs to, cut out at its rect, so that its corners
    // match what lies around it.
    const layout::Background* under = nullptr;
    for (const layout::Background& b : w.backgrounds)
        if ((i.pages >> b.page) & 1u) {
            under = &b;
            break;
        }
    // An item that belongs to no background is painted on plain parchment.
    QImage img = under ? background(w, *under, scale) : canvas(w.width, w.height, tone::parchment, scale);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawItem(p, i, true, img);
    p.end();
    // copy() works in real pixels: a rect at (10, 20) of 100 by 30 is cut at scale 2 from (20, 40)
    // as 200 by 60. The ratio set next makes it measure 100 by 30 again.
    QImage lit = img.copy(QRect(rectOf(i).topLeft() * scale, rectOf(i).size() * scale));
    lit.setDevicePixelRatio(scale);
    return lit;
}

} // namespace

QString scaledName(const QString& name, int scale) {
    if (scale == 1) return name;
    // Table names use backslashes, but a slash is accepted as a separator too.
    const qsizetype slash = std::max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
    qsizetype dot = name.lastIndexOf('.');
    // A dot before the last separator belongs to a folder, and a name may have no dot at all. In
    // both cases the suffix goes to the end: "a.b/c" becomes "a.b/c@2x".
    if (dot <= slash) dot = name.size();
    return name.left(dot) + QStringLiteral("@%1x").arg(scale) + name.mid(dot);
}

std::vector<Picture> atScale(std::vector<Picture> pictures, int scale) {
    // Changes the names alone. The images must already have been painted at this scale, since
    // paintWindow leaves the table's names as they are.
    for (Picture& p : pictures)
        p.readerPath = scaledName(p.readerPath, scale);
    return pictures;
}

std::vector<Picture> paintWindow(const layout::Window& w, int scale) {
    if (w.width <= 0 || w.height <= 0)
        throw std::runtime_error(std::string("window ") + w.name + " has no size");
    // An item may touch the window's edge but not cross it. QRect also reports a rect of 0 by 0 as
    // not contained, so such an item is refused as well.
    const QRect bounds(0, 0, w.width, w.height);
    for (const Item& i : w.items)
        if (!bounds.contains(rectOf(i)))
            throw std::runtime_error(std::string("window ") + w.name + ": item " + i.name +
                                     " lies outside the window");
    std::vector<Picture> out;
    for (const layout::Background& b : w.backgrounds)
        out.push_back({utf8(b.picture), background(w, b, scale)});
    for (const Item& i : w.items)
        if (i.hoverPicture) out.push_back({utf8(i.hoverPicture), hover(w, i, scale)});
    return out;
}

} // namespace tavorin::disc
