/*
 * Paints the disc's pictures in code, from splash and background to covers and icons, and turns
 * two kinds of them into file bytes. The splash is filled with a key colour that splashGif finds
 * again, through toPalette, to make the corners see-through, so painting and encoding must agree
 * on that colour. Icons go another way: iconFile calls a paint function once for each size and
 * hands the pixels, or a PNG of the largest, to the encoder. Text, stars and colours come from the
 * shared painting helpers, so the font should be loaded first.
 */
#include "tools/discbuilder/pictures.h"

#include "reader/startup/splash_key.h"
#include "tools/discbuilder/media.h"
#include "tools/discbuilder/painting.h"

#include <QBuffer>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tavorin::disc {
namespace {

// Full alpha is set because the splash is stored without transparency; toPalette compares the
// colour part alone.
const QRgb splashKey = QRgb(0xFF000000u | kSplashKeyColour);

// Index 0 gives hue 200, index 1 gives 337 and index 2 wraps round to 115, while the brightness
// cycles through 95, 113 and 131. The result depends on nothing but the index, so a book keeps its
// colour for as long as it keeps its index. index must not be negative, or the hue could leave the
// range Qt accepts.
QColor clothColour(int index) {
    // golden-angle steps keep neighbouring books apart; muted saturation and value keep them calm
    const int hue = int(std::fmod(200 + index * 137.508, 360));
    const int value = 95 + (index % 3) * 18;
    return QColor::fromHsv(hue, 105, value);
}

// Wrapped right-to-left text, as large as fits the box between pixelSize and smallest; words that
// still do not fit are cut off with an ellipsis.
void wrapRtl(QPainter& p, const QRect& box, const QString& text, int pixelSize, int smallest, bool bold,
             const QColor& colour) {
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap;
    // Looks at the height of the wrapped text alone. A single word wider than the box is not
    // noticed here.
    auto fits = [&](const QFont& f, const QString& t) {
        return QFontMetrics(f, p.device()).boundingRect(box, flags, t).height() <= box.height();
    };
    int size = pixelSize;
    QFont f = face(size, bold);
    while (size > smallest && !fits(f, text))
        f = face(--size, bold);
    QString shown = text;
    // Drops one word a pass. The ellipsis sticks to the word before it, so the next pass removes
    // both: "one two three" becomes "one two…" and then "one…". With no space left the loop ends,
    // even if the text is still too tall.
    while (!fits(f, shown) && shown.contains(QLatin1Char(' ')))
        shown = shown.left(shown.lastIndexOf(QLatin1Char(' '))) + QStringLiteral("…");
    p.save();
    p.setFont(f);
    p.setPen(colour);
    p.setLayoutDirection(Qt::RightToLeft);
    QTextOption o(Qt::AlignHCenter | Qt::AlignVCenter);
    o.setTextDirection(Qt::RightToLeft);
    o.setWrapMode(QTextOption::WordWrap);
    p.drawText(QRectF(box), shown, o);
    p.restore();
}

} // namespace

QImage paintSplash(int scale) {
    const int w = 500, h = 300, radius = 28;
    // A format without alpha: what is to become see-through is marked by the key colour instead,
    // which fills the picture before the card is drawn over it.
    QImage img(w * scale, h * scale, QImage::Format_RGB32);
    img.setDevicePixelRatio(scale);
    img.fill(splashKey);
    QPainterPath card;
    card.addRoundedRect(QRectF(0, 0, w, h), radius, radius);
    {
        // The card's edge is drawn without smoothing so that no pixel blends with the key colour.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(tone::navyDeep);
        p.drawPath(card);
        // From here on smoothing is switched on, so drawing is confined to the card and the key
        // colour in the corners stays unmixed. A blended pixel there would no longer equal the key
        // and would show as a coloured fringe.
        p.setClipPath(card);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(tone::brass, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(10, 10, w - 20, h - 20), radius - 9, radius - 9);
        p.setPen(QPen(QColor(tone::brass.red(), tone::brass.green(), tone::brass.blue(), 120), 1));
        p.drawRoundedRect(QRectF(15, 15, w - 30, h - 30), radius - 13, radius - 13);
        drawStar(p, QPointF(w / 2.0, 72), 30, tone::brassLight, 1.6);
        drawFitted(p, QRect(40, 112, w - 80, 60), QStringLiteral("کتابخانه ورتاسین"), 40, true,
                   tone::brassLight);
        drawFitted(p, QRect(40, 176, w - 80, 28),
                   QStringLiteral("متون دینی به زبان‌های فارسی و عربی"), 18,
                   false, tone::parchment);
        p.setPen(QPen(tone::brass, 1));
        p.drawLine(QPointF(w / 2.0 - 90, 218), QPointF(w / 2.0 + 90, 218));
        drawFitted(p, QRect(40, 230, w - 80, 26), QStringLiteral("در حال آماده شدن…"), 15, false,
                   QColor(tone::parchment.red(), tone::parchment.green(), tone::parchment.blue(), 200));
    }
    return img;
}

// Reduces a picture to at most 256 colours by popularity. Colours are counted in bins of 5 bits a
// channel, the fullest bins give the palette, and the pixels then take the nearest entry. Pixels
// of exactly the key colour are kept apart and get an entry of their own, the last one. The three
// outputs are overwritten, and keyIndex is -1 when the key does not occur.
void toPalette(const QImage& image, QRgb key, std::vector<uint8_t>& paletteRgb, std::vector<uint8_t>& indices,
               int& keyIndex) {
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const QRgb keyRgb = key & 0xFFFFFF;
    // Drops the low three bits of each channel: 255, 128, 8 becomes 31, 16, 1 and so bin 32257 of
    // 32768.
    auto bin = [](QRgb c) { return ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3); };
    struct Bin {
        uint64_t n = 0, r = 0, g = 0, b = 0;
    };
    std::vector<Bin> bins(1 << 15);
    bool hasKey = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QRgb c = img.pixel(x, y) & 0xFFFFFF;
            if (c == keyRgb) {
                hasKey = true;
                continue;
            }
            // True colours are summed, not the shortened ones, so a palette entry is the mean of
            // what the bin really held and a flat area keeps its exact colour.
            Bin& b = bins[bin(c)];
            ++b.n, b.r += qRed(c), b.g += qGreen(c), b.b += qBlue(c);
        }
    std::vector<int> order(bins.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return bins[a].n > bins[b].n; });
    const size_t room = hasKey ? 255 : 256;
    std::vector<QRgb> palette;
    for (int i : order) {
        // Stopping at the first empty bin also keeps the mean below from dividing by zero; the
        // order is by count, so the bins after it are empty too.
        if (palette.size() == room || bins[i].n == 0) break;
        const Bin& b = bins[i];
        palette.push_back(qRgb(int(b.r / b.n), int(b.g / b.n), int(b.b / b.n)));
    }
    keyIndex = -1;
    if (hasKey) {
        keyIndex = int(palette.size());
        palette.push_back(keyRgb);
    }
    // Reached when the picture has no pixels at all, so that the palette still has an entry.
    if (palette.empty()) palette.push_back(qRgb(0, 0, 0));
    std::vector<int> nearest(bins.size(), -1);
    // Leaves out the key's entry, which stands last. Otherwise a pixel merely close to the key
    // could be matched to it and become a hole in the picture.
    const int choices = int(palette.size()) - (hasKey ? 1 : 0);
    indices.resize(size_t(img.width()) * img.height());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QRgb c = img.pixel(x, y) & 0xFFFFFF;
            uint8_t& out = indices[size_t(y) * img.width() + x];
            if (c == keyRgb) {
                out = uint8_t(keyIndex);
                continue;
            }
            // The answer is remembered for the whole bin, so the search runs once a bin rather
            // than once a pixel. The first pixel met decides for the others, which differ from it
            // by at most 7 in a channel.
            int& n = nearest[bin(c)];
            if (n < 0) {
                long best = -1;
                for (int k = 0; k < choices; ++k) {
                    long dr = qRed(c) - qRed(palette[k]), dg = qGreen(c) - qGreen(palette[k]),
                         db = qBlue(c) - qBlue(palette[k]);
                    // Squared distance with green weighted most and blue least, as the eye is most
                    // sensitive to green.
                    long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                    if (best < 0 || d < best) best = d, n = k;
                }
            }
            out = uint8_t(n);
        }
    paletteRgb.clear();
    for (QRgb c : palette)
        paletteRgb.insert(paletteRgb.end(), {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))});
}

// The size comes from the stored pixels, so a splash painted at scale 2 gives a GIF of 1000 x 600.
// A keyIndex of -1 passes straight through, as the encoder takes it to mean nothing see-through.
std::vector<uint8_t> splashGif(const QImage& splash) {
    std::vector<uint8_t> palette, indices;
    int keyIndex = -1;
    toPalette(splash, splashKey, palette, indices, keyIndex);
    return media::gifFile(splash.width(), splash.height(), palette, indices, keyIndex);
}

// Uses the stage size and lattice spacing of the menu, but with a single faint star in the middle
// and no text.
QImage paintBackground(int scale) {
    QImage img = canvas(1024, 768, tone::navyDeep, scale);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 9), 1));
    for (int x = -768; x < 1024; x += 48) {
        p.drawLine(x, 0, x + 768, 768);
        p.drawLine(x + 768, 0, x, 768);
    }
    drawStar(p, QPointF(512, 384), 90, QColor(tone::brass.red(), tone::brass.green(), tone::brass.blue(), 40),
             1.5);
    return img;
}

QImage paintCover(const QString& title, const QString& writer, int index) {
    const int w = 220, h = 300;
    const QColor cloth = clothColour(index);
    QImage img = canvas(w, h, cloth);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(w - 14, 0, 14, h, cloth.darker(125)); // right-to-left books are bound on the right
    p.setPen(QPen(tone::brassLight, 1.2));
    p.setBrush(Qt::NoBrush);
    // The frame belongs to the front board without the spine: it runs from 12.5 to 195.5, short of
    // the spine at 206. Its middle is 104, which is also where the star is centred.
    p.drawRect(QRectF(12.5, 12.5, w - 37, h - 25));
    p.setPen(QPen(QColor(tone::brassLight.red(), tone::brassLight.green(), tone::brassLight.blue(), 120), 1));
    p.drawRect(QRectF(16.5, 16.5, w - 45, h - 33));
    drawStar(p, QPointF((w - 14) / 2.0 + 1, 58), 20, tone::brassLight);
    wrapRtl(p, QRect(24, 92, w - 62, 118), title, 22, 14, true, tone::parchmentLight);
    // Without a writer the space stays blank, and the title does not move down into it.
    if (!writer.isEmpty()) wrapRtl(p, QRect(24, 214, w - 62, 46), writer, 14, 11, false, tone::parchment);
    p.setPen(QPen(tone::brassLight, 1));
    p.drawLine(QPointF(60, h - 34), QPointF(w - 80, h - 34));
    return img;
}

QImage paintMessageIcon(MessageIcon icon, int scale) {
    // The ground is an opaque light grey, not transparent, so the smoothed edges blend with that
    // grey.
    QImage img = canvas(32, 32, QColor(0xF0, 0xF0, 0xF0), scale);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill;
    QString mark;
    switch (icon) {
    case MessageIcon::Information:
        fill = tone::navyLit, mark = QStringLiteral("i");
        break;
    case MessageIcon::Question:
        fill = tone::green, mark = QStringLiteral("?");
        break;
    case MessageIcon::Stop:
        // Sets no mark, since the cross is drawn below as two strokes.
        fill = QColor(0x9A, 0x2B, 0x22);
        break;
    case MessageIcon::Exclamation:
        fill = QColor(0xC8, 0x8A, 0x1E), mark = QStringLiteral("!");
        break;
    }
    p.setPen(QPen(fill.darker(130), 1));
    p.setBrush(fill);
    if (icon == MessageIcon::Exclamation) {
        p.drawPolygon(QPolygonF({QPointF(16, 2.5), QPointF(30, 28.5), QPointF(2, 28.5)}));
    } else {
        p.drawEllipse(QRectF(2.5, 2.5, 27, 27));
    }
    if (icon == MessageIcon::Stop) {
        p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
        p.drawLine(QPointF(21.5, 10.5), QPointF(10.5, 21.5));
    } else {
        QFont f = face(icon == MessageIcon::Exclamation ? 18 : 20, true);
        p.setFont(f);
        p.setPen(Qt::white);
        // The exclamation mark is smaller and sits 5 units lower, because a triangle has its room
        // near the base.
        p.drawText(QRectF(0, icon == MessageIcon::Exclamation ? 6 : 1, 32, 26), Qt::AlignCenter, mark);
    }
    return img;
}

QImage paintProgramIcon(int size) {
    QImage img = canvas(size, size, Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing is laid out on a 48 unit grid and the pen widths scale with it, so at size 16 a
    // line of 1.5 becomes 0.5.
    const double s = size / 48.0;
    p.setPen(QPen(tone::brass, 1.5 * s));
    p.setBrush(tone::navy);
    p.drawRoundedRect(QRectF(2 * s, 2 * s, 44 * s, 44 * s), 8 * s, 8 * s);
    // an open book
    p.setBrush(tone::parchment);
    for (double side : {-1.0, 1.0}) { // the two pages, mirrored about the spine at x = 24
        // dx is the distance from the spine, and side flips it: dx 15 lands at 9 for the left page
        // and at 39 for the right one.
        auto at = [&](double dx, double y) { return QPointF((24 + side * dx) * s, y * s); };
        QPainterPath page;
        page.moveTo(at(0, 15));
        page.cubicTo(at(5, 12), at(11, 12), at(15, 14));
        page.lineTo(at(15, 35));
        page.cubicTo(at(11, 33), at(5, 33), at(0, 36));
        page.closeSubpath();
        p.setPen(QPen(tone::brassLight, 1.6 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(page);
        p.setPen(QPen(tone::inkMuted, 1 * s));
        for (double y : {19.0, 23.0, 27.0})
            p.drawLine(at(3, y + 0.5), at(12, y));
    }
    return img;
}

QImage paintWizardIcon(int size) {
    QImage img = canvas(size, size, Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The same scheme as the program icon, but on a grid of 32 units.
    const double s = size / 32.0;
    p.setPen(QPen(tone::navy, 1.2 * s));
    p.setBrush(tone::parchmentLight);
    p.drawRoundedRect(QRectF(3 * s, 5 * s, 26 * s, 22 * s), 3 * s, 3 * s);
    p.fillRect(QRectF(3.6 * s, 5.6 * s, 24.8 * s, 5 * s), tone::navy);
    p.setPen(QPen(tone::brass, 2 * s, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10 * s, 23 * s), QPointF(22 * s, 13 * s));
    p.setPen(Qt::NoPen);
    p.setBrush(tone::brassLight);
    drawStar(p, QPointF(22 * s, 13 * s), 3.2 * s, tone::rust, 1 * s);
    return img;
}

// paint must return a picture of size x size pixels, as the two icon painters above do. The
// pictures keep the order of sizes, and none should exceed 256, the largest side the icon encoder
// takes.
std::vector<uint8_t> iconFile(QImage (*paint)(int size), std::initializer_list<int> sizes) {
    std::vector<media::IconPicture> pictures;
    for (int size : sizes) {
        // The canvas holds colours multiplied by alpha, while the icon encoder expects straight
        // ones. Without this conversion half-transparent edges would come out too dark.
        const QImage img = paint(size).convertToFormat(QImage::Format_ARGB32);
        media::IconPicture p{img.width(), img.height(), {}, {}};
        if (size >= 256) {
            // The largest size as PNG, as icons hold it: a bitmap of it alone would be 260 KiB.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            img.save(&buffer, "PNG");
            // A filled png tells the encoder to store the file as it is, so bgra stays empty and
            // the pixel loop is skipped.
            p.png.assign(png.begin(), png.end());
            pictures.push_back(std::move(p));
            continue;
        }
        for (int y = 0; y < img.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x)
                p.bgra.insert(p.bgra.end(), {uint8_t(qBlue(line[x])), uint8_t(qGreen(line[x])),
                                             uint8_t(qRed(line[x])), uint8_t(qAlpha(line[x]))});
        }
        pictures.push_back(std::move(p));
    }
    return media::icoFile(pictures);
}

} // namespace tavorin::disc
