// The pictures of the installer's windows (setup and uninstall), painted from their layout tables: a
// card on the silver colour key whose outline (a pointed arch over a rounded frame) becomes the window's
// shape, the title artwork, texts, white boxes, panels and the buttons the hot spots lie over.
#include "tools/discbuilder/installer_pictures.h"

#include "tools/discbuilder/painting.h"

#include <QPainterPath>

#include <stdexcept>

namespace tavorin::disc {
namespace {

namespace il = installkit::layout;

// Layout tables count in unscaled window units. Painting stays in those units too, since the
// image's device pixel ratio does the scaling.
QRect rectOf(const il::Item& i) {
    return QRect(i.rect.x, i.rect.y, i.rect.w, i.rect.h);
}
// A null caption becomes an empty string, so the drawing code needs no null test of its own.
QString text(const char* s) {
    return s ? persianLetters(QString::fromUtf8(s)) : QString();
}
// The colour is opaque whatever the key's top byte holds. Pixels of an RGB32 image carry 0xFF
// there, which is why the comparisons with the key mask it off.
QColor silver() {
    return QColor::fromRgb(QRgb(il::kColourKey));
}

// The card's outline: a rounded frame with a shallow pointed arch rising in the middle of its top.
QPainterPath outline(int w, int h) {
    // The frame's top edge lies at y = 26 (m + arch) and the tip of the arch at y = 4. The arch
    // spans 90 units to either side of the middle: in a window 500 wide it runs from x = 160 to
    // 340 with its tip at 250. Both curves have their control point level with the frame, so they
    // leave it smoothly and meet in a point. A width below 224 would make the straight pieces
    // beside the arch run backwards.
    const double m = 4, arch = 22, r = 18;
    const double top = m + arch;
    QPainterPath path;
    path.moveTo(m + r, top);
    path.lineTo(w * 0.5 - 90, top);
    path.quadTo(w * 0.5 - 30, top, w * 0.5, m);
    path.quadTo(w * 0.5 + 30, top, w * 0.5 + 90, top);
    path.lineTo(w - m - r, top);
    path.quadTo(w - m, top, w - m, top + r);
    path.lineTo(w - m, h - m - r);
    path.quadTo(w - m, h - m, w - m - r, h - m);
    path.lineTo(m + r, h - m);
    path.quadTo(m, h - m, m, h - m - r);
    path.lineTo(m, top + r);
    path.quadTo(m, top, m + r, top);
    path.closeSubpath();
    return path;
}

// The two enumerations differ in places: Change gets the Library sign and Exit the Close sign.
// Plain leaves the switch and ends at None, a button without a sign.
layout::Glyph glyphOf(il::Face f) {
    switch (f) {
    case il::Face::Next:
        return layout::Glyph::Next;
    case il::Face::Back:
        return layout::Glyph::Back;
    case il::Face::Ok:
        return layout::Glyph::Ok;
    case il::Face::Cancel:
        return layout::Glyph::Cancel;
    case il::Face::Change:
        return layout::Glyph::Library;
    case il::Face::Exit:
        return layout::Glyph::Close;
    case il::Face::Plain:
        break;
    }
    return layout::Glyph::None;
}

// Draws centred, wrapped text and lowers the font size one pixel at a time until the wrapped
// height fits the box. The sizes tried end at 10: a request for 12 tries 12, 11 and 10, and text
// that still does not fit is drawn at 10. A request of 9 or less skips the loop and is used as
// given. Only the height is tested, not the width.
void paragraph(QPainter& p, const QRect& r, const QString& s, int size, bool bold, const QColor& ink) {
    p.save();
    QFont f = face(size, bold);
    int px = size;
    // Shrink until the whole paragraph fits its box.
    while (px > 9) {
        f.setPixelSize(px);
        QFontMetrics fm(f, p.device());
        if (fm.boundingRect(r, Qt::AlignCenter | Qt::TextWordWrap, s).height() <= r.height()) break;
        --px;
    }
    p.setFont(f);
    p.setPen(ink);
    p.setLayoutDirection(Qt::RightToLeft);
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, s);
    p.restore();
}

// All measures derive from the height of the rectangle. At a height of 60 the text starts at 33
// pixels, keeps 60 free on either side for the stars and 10 below for the rule. The clamp holds
// the starting size between 18 and 56.
void drawTitle(QPainter& p, const QRect& r, const QString& title) {
    const int size = std::clamp(r.height() * 55 / 100, 18, 56);
    drawFitted(p, r.adjusted(r.height(), 0, -r.height(), -r.height() / 6), title, size, true, tone::navy);
    const double star = r.height() * 0.22;
    drawStar(p, QPointF(r.left() + r.height() * 0.5, r.center().y() - r.height() / 12.0), star, tone::brass,
             1.4);
    drawStar(p, QPointF(r.right() - r.height() * 0.5, r.center().y() - r.height() / 12.0), star, tone::brass,
             1.4);
    p.save();
    p.setPen(QPen(tone::brass, 1.2));
    const double y = r.bottom() - 2;
    p.drawLine(QPointF(r.left() + r.width() * 0.22, y), QPointF(r.right() - r.width() * 0.22, y));
    p.restore();
}

// The brass line is moved half a unit outwards, so a pen one unit wide runs just outside the box
// and the whole box stays white.
void drawField(QPainter& p, const QRect& box, const QString& caption, const QRect& window) {
    p.save();
    p.setPen(QPen(tone::brass, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(box).adjusted(-0.5, -0.5, 0.5, 0.5));
    p.restore();
    // The caption stands right of its box, where a right-to-left form begins.
    const QRect label(box.right() + 8, box.top(), window.right() - 24 - box.right() - 8, box.height());
    // The caption's space begins 8 units after the box and ends 24 before the window's right edge.
    // With box.right() at 300 and window.right() at 499 it starts at 308 and is 167 wide.
    drawFitted(p, label, caption + QString::fromUtf8(":"), std::clamp(box.height() * 55 / 100, 11, 20), true,
               tone::ink, Qt::AlignRight);
}

// The order of painting matters: front, lid, star, and the cross last so that it covers them. In a
// rectangle of 100 by 100 the front spans 12 to 88 across and 20 to 92 down, the lid sits on it
// from 8 to 20, and the cross is 9 thick.
void drawProgramBox(QPainter& p, const QRect& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box =
        QRectF(r).adjusted(r.width() * 0.12, r.height() * 0.2, -r.width() * 0.12, -r.height() * 0.08);
    // a closed box: front, lid and the library's star on it
    p.setPen(QPen(tone::navyDeep, 1.5));
    p.setBrush(tone::parchmentDark);
    p.drawRect(box);
    p.setBrush(tone::brassLight);
    p.drawRect(QRectF(box.left() - 4, box.top() - r.height() * 0.12, box.width() + 8, r.height() * 0.12));
    drawStar(p, box.center(), box.width() * 0.2, tone::navy, 1.4);
    // the red cross over it
    QPen cross(QColor(0xC0, 0x1E, 0x1E), std::max(6.0, r.width() * 0.09), Qt::SolidLine, Qt::RoundCap);
    p.setPen(cross);
    const QRectF c =
        QRectF(r).adjusted(r.width() * 0.08, r.height() * 0.08, -r.width() * 0.08, -r.height() * 0.08);
    p.drawLine(c.topLeft(), c.bottomRight());
    p.drawLine(c.topRight(), c.bottomLeft());
    p.restore();
}

// The window's rectangle is needed only for fields, whose caption lies outside their own
// rectangle. A text without a size starts at half its height but at least 12, so a box 40 high
// starts at 20, and paragraph shrinks it from there.
void drawItem(QPainter& p, const il::Item& i, const QRect& window) {
    const QRect r = rectOf(i);
    switch (i.kind) {
    case il::Kind::Title:
        drawTitle(p, r, text(i.caption));
        break;
    case il::Kind::Text:
        paragraph(p, r, text(i.caption), i.textSize > 0 ? i.textSize : std::max(12, r.height() / 2), false,
                  tone::ink);
        break;
    case il::Kind::Field:
        drawField(p, r, text(i.caption), window);
        break;
    case il::Kind::Panel:
        drawPanel(p, r, text(i.caption));
        break;
    case il::Kind::ProgramBox:
        drawProgramBox(p, r);
        break;
    case il::Kind::HotSpot:
        drawButton(p, r, text(i.caption), glyphOf(i.face), false);
        break;
    case il::Kind::Gauge:
    case il::Kind::DriveList:
    case il::Kind::FolderList:
    case il::Kind::Label:
        break; // controls of the window itself
    }
}

// Panels come first and hot spots last, so a panel cannot cover a text or a button wherever it
// stands in the table. Within one pass the table's order decides.
int passOf(il::Kind k) {
    return k == il::Kind::Panel ? 0 : k == il::Kind::HotSpot ? 2 : 1;
}

// Works in stages: background, a copy of it as the mask, the items, then a pass over the pixels
// that restores the mask. A dimmed picture first paints the first picture of the window below
// through this same function, so the chain of dimmed windows must come to an end.
QImage paintPicture(const il::Window& w, const il::Picture& pic, int scale) {
    QImage img(w.width * scale, w.height * scale, QImage::Format_RGB32);
    img.setDevicePixelRatio(scale);
    img.fill(silver());
    QPainter p(&img);
    if (pic.dimmed && !pic.dimmed->pictures.empty()) {
        // The window below, dimmed: its shape stays, only its colours darken.
        const QImage below = paintPicture(*pic.dimmed, pic.dimmed->pictures.front(), scale);
        p.drawImage(0, 0, below);
        const QRgb key = il::kColourKey;
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                if ((line[x] & 0xFFFFFF) == key) continue;
                const QColor c(line[x]);
                // White becomes 124, 128, 138 and black becomes 10, 14, 24. No channel can exceed
                // 255, and the darkened picture keeps a slight blue cast.
                QRgb dim = qRgb(c.red() * 45 / 100 + 10, c.green() * 45 / 100 + 14, c.blue() * 45 / 100 + 24);
                if ((dim & 0xFFFFFF) == key) dim ^= 1; // never the key colour: it would cut a hole
                line[x] = dim;
            }
        }
    } else {
        const QPainterPath shape = outline(w.width, w.height);
        // The outer edge is drawn without smoothing, so that the mask follows it exactly.
        p.setPen(Qt::NoPen);
        p.setBrush(tone::navy);
        p.drawPath(shape);
        // Smoothing starts only now: the parchment's edge lies inside the navy, so its blended
        // pixels mix those two colours and not the silver.
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(tone::parchment);
        QTransform inset;
        // A point passes through these steps from last to first: moved to the origin, scaled,
        // moved back. In a window 500 wide the factor is 488 / 500, which takes x = 4 to about 9.9
        // and leaves a navy border some 6 units wide.
        inset.translate(w.width / 2.0, w.height / 2.0);
        inset.scale((w.width - 12.0) / w.width, (w.height - 12.0) / w.height);
        inset.translate(-w.width / 2.0, -w.height / 2.0);
        const QPainterPath inner = inset.map(shape);
        p.drawPath(inner);
        p.setPen(QPen(tone::brass, 1));
        p.setBrush(Qt::NoBrush);
        QTransform hair;
        hair.translate(w.width / 2.0, w.height / 2.0);
        hair.scale((w.width - 22.0) / w.width, (w.height - 22.0) / w.height);
        hair.translate(-w.width / 2.0, -w.height / 2.0);
        p.drawPath(hair.map(shape));
        drawStar(p, QPointF(w.width / 2.0, 22), 7, tone::brass, 1.2);
    }
    p.end();
    // What is silver now lies outside the card and stays exactly silver; nothing painted inside may take
    // the key's value, which would cut holes into the window.
    const QImage shapeOnly = img.copy();
    // Beginning again resets the painter, so the hints have to be set anew for the items.
    p.begin(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRect window(0, 0, w.width, w.height);
    // Bit pic.index of an item's pictures mask says whether it appears: a mask of 5 puts it on the
    // pictures with index 0 and 2.
    for (int pass = 0; pass <= 2; ++pass)
        for (const il::Item& i : w.items)
            if (passOf(i.kind) == pass && ((i.pictures >> pic.index) & 1u)) drawItem(p, i, window);
    p.end();
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        const auto* shape = reinterpret_cast<const QRgb*>(shapeOnly.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Whatever an item painted beyond the card is undone here. Inside the card a pixel
            // that happens to equal the key has the lowest bit of its blue flipped, a difference
            // nobody can see.
            if ((shape[x] & 0xFFFFFF) == il::kColourKey)
                line[x] = shape[x];
            else if ((line[x] & 0xFFFFFF) == il::kColourKey)
                line[x] ^= 1;
        }
    }
    return img;
}

} // namespace

// The whole table is checked before anything is painted, so a bad one throws without yielding some
// of its pictures. An item may touch the edge: in a window 500 wide, x = 400 with a width of 100
// passes and 101 throws. The results keep the order of w.pictures.
std::vector<Picture> paintInstallerWindow(const il::Window& w, int scale) {
    if (w.width <= 0 || w.height <= 0)
        throw std::runtime_error(std::string("window ") + w.name + " has no size");
    const QRect bounds(0, 0, w.width, w.height);
    for (const il::Item& i : w.items)
        if (!bounds.contains(rectOf(i)))
            throw std::runtime_error(std::string("window ") + w.name + ": item " + i.name +
                                     " lies outside the window");
    std::vector<Picture> out;
    for (const il::Picture& pic : w.pictures)
        out.push_back({QString::fromUtf8(pic.file), paintPicture(w, pic, scale)});
    return out;
}

} // namespace tavorin::disc
