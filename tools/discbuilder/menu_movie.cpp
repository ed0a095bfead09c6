/*
 * Paints the whole menu once in its calm state and wraps that picture in a Flash movie, with a
 * button over each spot that sends a command. A spot is held as a Hot: its rectangle, its command
 * and a function that paints it calm or lit. buildMenuMovie first gathers these, then runs the
 * paint functions over the background to make the art, then runs them again on copies of the art
 * to cut out the lit pictures. Both states come from one function and one rectangle, so they line
 * up.
 */
#include "tools/discbuilder/menu_movie.h"

#include "tools/discbuilder/painting.h"
#include "tools/discbuilder/swf.h"

#include <functional>

namespace tavorin::disc {
namespace {

using layout::Glyph;

struct Hot {
    QRect rect;
    MenuCommand command;
    // Draws at the rect's place on the stage, not at the origin, and holds its own copies of what
    // it captured, so it can run after the loop that made it has ended.
    std::function<void(QPainter&, bool lit)> paint;
};

// Shifts the digits onto the block that starts at U+06F0: 12 becomes U+06F1 U+06F2. n must not be
// negative, since a minus sign would be shifted as well.
QString persianDigits(int n) {
    QString s = QString::number(n);
    for (QChar& c : s)
        c = QChar(0x06F0 + (c.unicode() - '0'));
    return s;
}

// Lists the pixels row by row as A, R, G, B, the colours already multiplied by alpha. The size is
// counted in stored pixels, so a picture at scale 2 gives four times the bytes of scale 1.
std::vector<uint8_t> argbBytes(const QImage& image) {
    QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::vector<uint8_t> out;
    out.reserve(size_t(img.width()) * img.height() * 4);
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            out.push_back(uint8_t(qAlpha(line[x])));
            out.push_back(uint8_t(qRed(line[x])));
            out.push_back(uint8_t(qGreen(line[x])));
            out.push_back(uint8_t(qBlue(line[x])));
        }
    }
    return out;
}

void paintEntry(QPainter& p, const QRect& r, int position, const QString& title, bool lit) {
    if (lit) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tone::navyLit);
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.restore();
    }
    const QColor number = lit ? tone::brassLight : tone::rust;
    const QColor text = lit ? QColor(Qt::white) : tone::ink;
    // Number and title have separate boxes: in a row 280 wide the title's box ends 242 from the
    // left and the number's starts at 245, so a long title cannot run into the number.
    drawFitted(p, QRect(r.right() - 34, r.top(), 28, r.height()),
               persianDigits(position + 1) + QStringLiteral("."), 15, true, number, Qt::AlignRight);
    // entries keep one legible size; a long title is cut short rather than shrunk
    drawFitted(p, QRect(r.left() + 6, r.top(), r.width() - 44, r.height()), title, 16, false, text,
               Qt::AlignRight, 15);
}

void paintFrame(QPainter& p) {
    p.fillRect(0, 0, MenuWidth, MenuHeight, tone::navyDeep);
    p.setRenderHint(QPainter::Antialiasing);
    // a faint lattice keeps the large dark field from looking empty
    p.setPen(QPen(QColor(255, 255, 255, 10), 1));
    // Starts one stage height left of the edge, so that the slanting lines entering through the
    // left side are drawn too.
    for (int x = -MenuHeight; x < MenuWidth; x += 48) {
        p.drawLine(x, 0, x + MenuHeight, MenuHeight);
        p.drawLine(x + MenuHeight, 0, x, MenuHeight);
    }
    p.setPen(QPen(tone::brass, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(10.5, 10.5, MenuWidth - 21, MenuHeight - 21));
    p.setPen(QPen(QColor(tone::brass.red(), tone::brass.green(), tone::brass.blue(), 110), 1));
    p.drawRect(QRectF(14.5, 14.5, MenuWidth - 29, MenuHeight - 29));
}

} // namespace

MenuMovie buildMenuMovie(const MenuLists& lists, int scale) {
    MenuMovie movie;
    std::vector<Hot> hots;

    // Window buttons at the top left, as a right-to-left window has them.
    hots.push_back(
        {QRect(28, 26, 40, 30), {"fscommand", "exit"}, [r = QRect(28, 26, 40, 30)](QPainter& p, bool lit) {
             drawButton(p, r, {}, Glyph::Close, lit);
         }});
    hots.push_back(
        {QRect(74, 26, 40, 30), {"fscommand", "mini"}, [r = QRect(74, 26, 40, 30)](QPainter& p, bool lit) {
             drawButton(p, r, {}, Glyph::Minimize, lit);
         }});

    // The three lists, right to left: all books, Persian books, Arabic books.
    struct ListSpec {
        const std::vector<QString>* titles;
        const char* command;
        QString heading;
        int x;
    };
    const int panelW = 300, panelTop = 150, panelBottom = 646, rowTop = panelTop + 48, rowH = 30;
    const ListSpec specs[] = {
        {&lists.all, "all", QStringLiteral("همه کتاب‌ها"), 684},
        {&lists.persian, "persian", QStringLiteral("کتاب‌های فارسی"), 362},
        {&lists.arabic, "ababic", QStringLiteral("کتاب‌های عربی"), 40},
    };
    // (646 - 10 - 198) / 30 gives 14 rows, so position 14, the fifteenth title, gets a warning and
    // no button.
    const int rows = (panelBottom - 10 - rowTop) / rowH;
    for (const ListSpec& s : specs) {
        for (size_t i = 0; i < s.titles->size(); ++i) {
            const QString& title = (*s.titles)[i];
            // Tested before the row check, so an empty title past the last row raises no warning.
            // Later titles keep their positions: the gap is not closed.
            if (title.isEmpty()) continue;
            if (int(i) >= rows) {
                movie.warnings.push_back(std::string("list ") + s.command + ": no row for position " +
                                         std::to_string(i + 1) + " (" + std::to_string(rows) + " rows)");
                continue;
            }
            QRect r(s.x + 10, rowTop + int(i) * rowH, panelW - 20, rowH - 2);
            // The command carries the zero-based position while the picture counts from one: the
            // third row is numbered three and sends 2.
            hots.push_back({r, {s.command, std::to_string(i)}, [r, i, title](QPainter& p, bool lit) {
                                paintEntry(p, r, int(i), title, lit);
                            }});
        }
    }

    // Menu buttons along the bottom, right to left.
    struct ButtonSpec {
        QString caption;
        Glyph glyph;
        const char* arguments;
    };
    const ButtonSpec buttons[] = {
        {QStringLiteral("کتابخانه"), Glyph::None, "mainlib"},
        {QStringLiteral("ادامه مطالعه"), Glyph::None, "menu3"},
        {QStringLiteral("تنظیمات"), Glyph::None, "menu2"},
        {QStringLiteral("درباره نرم‌افزار"), Glyph::None, "menu1"},
        {QStringLiteral("درباره ما"), Glyph::None, "aboutus"},
    };
    const int bw = 170, bh = 46, gap = 14, left = (MenuWidth - (5 * bw + 4 * gap)) / 2;
    for (int k = 0; k < 5; ++k) {
        // k counts from the right: left is (1024 - 906) / 2 = 59, so the first button starts at 59
        // + 4 * 184 = 795 and the last at 59.
        QRect r(left + (4 - k) * (bw + gap), 676, bw, bh);
        const ButtonSpec b = buttons[k];
        hots.push_back({r, {"fscommand", b.arguments}, [r, b](QPainter& p, bool lit) {
                            drawButton(p, r, b.caption, b.glyph, lit);
                        }});
    }

    // The art: frame, title, panels and every button in its calm state.
    QImage art = canvas(MenuWidth, MenuHeight, tone::navyDeep, scale);
    {
        QPainter p(&art);
        paintFrame(p);
        drawFitted(p, QRect(140, 34, MenuWidth - 280, 60), QStringLiteral("کتابخانه ورتاسین"), 42, true,
                   tone::brassLight);
        drawFitted(
            p, QRect(140, 96, MenuWidth - 280, 30),
            QStringLiteral(
                "کتابخانه دیجیتال متون دینی به زبان‌های فارسی و "
                "عربی"),
            18, false, tone::parchment);
        for (const ListSpec& s : specs) {
            drawPanel(p, QRect(s.x, panelTop, panelW, panelBottom - panelTop), s.heading);
            drawStar(p, QPointF(s.x + panelW / 2.0, panelBottom - 44), 18,
                     QColor(tone::brass.red(), tone::brass.green(), tone::brass.blue(), 110));
        }
        for (Hot& h : hots)
            h.paint(p, false);
    }

    swf::Movie m(MenuWidth, MenuHeight);
    m.setBackground(uint8_t(tone::navyDeep.red()), uint8_t(tone::navyDeep.green()),
                    uint8_t(tone::navyDeep.blue()));
    uint16_t artBitmap = m.defineBitmap(art.width(), art.height(), argbBytes(art));
    m.place(m.defineBitmapShape(artBitmap, MenuWidth, MenuHeight, scale), 1, 0, 0);
    uint16_t depth = 2;
    for (Hot& h : hots) {
        // Lit on a full copy of the art, so that rounded corners and smoothed edges blend with
        // what lies behind the button.
        QImage lit = art.copy();
        {
            QPainter p(&lit);
            h.paint(p, true);
        }
        // copy counts stored pixels while the rect is in stage units, hence the factor.
        lit = lit.copy(QRect(h.rect.topLeft() * scale, h.rect.size() * scale));
        const int w = h.rect.width(), ht = h.rect.height();
        uint16_t litShape =
            m.defineBitmapShape(m.defineBitmap(lit.width(), lit.height(), argbBytes(lit)), w, ht, scale);
        uint16_t hitShape = m.defineColourShape(w, ht, 0, 0, 0);
        // No shape is given for the state at rest, so the art shows through. The hit shape marks
        // the area that reacts and is not itself displayed.
        uint16_t button = m.defineButton({{hitShape, swf::StateHitTest, 1, 0, 0},
                                          {litShape, uint8_t(swf::StateOver | swf::StateDown), 2, 0, 0}},
                                         swf::fsCommandUrl(h.command.command), h.command.arguments);
        // The art holds depth 1 and the buttons climb from 2, as two things cannot share a depth.
        // Commands and rects grow in the same pass, so one index means the same button in both.
        m.place(button, depth++, h.rect.x(), h.rect.y());
        movie.commands.push_back(h.command);
        movie.rects.push_back(h.rect);
    }
    m.showFrame();
    movie.swf = m.finish();
    movie.art = art;
    return movie;
}

} // namespace tavorin::disc
