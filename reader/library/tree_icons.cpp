/*
 * Draws the trees' small pictures with QPainter, gives a widget the font named in the settings,
 * and narrows a tree's selection colour to the label of the selected node. The pictures are
 * painted together on the first call of treeIcon and looked up by key afterwards. The selection
 * needs two halves that work together: markLabelsOnly makes the tree's own highlight transparent,
 * and the LabelSelection delegate fills the label with the colours it copied before that change.
 */
#include "reader/library/tree_icons.h"

#include "reader/helpers/qt_text.h"
#include "reader/library/reading_view.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>

#include <cmath>

namespace tavorin {

namespace {

// 16 x 16 at the screen's sharpness.
QPixmap canvas() {
    // A fractional ratio is rounded up, so the picture is scaled down on screen, not up: 1.5
    // becomes 2 and the pixmap has 32 x 32 pixels.
    const qreal ratio = std::ceil(qApp ? qApp->devicePixelRatio() : 1.0);
    QPixmap p(QSize(16, 16) * ratio);
    // With the ratio set before a painter opens, the drawing code can use coordinates from 0 to 16
    // at any sharpness.
    p.setDevicePixelRatio(ratio);
    p.fill(Qt::transparent);
    return p;
}

// An open book: two pages meeting at the spine.
QPixmap book(const QColor& cover, bool mark) {
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(cover.darker(140), 1));
    g.setBrush(Qt::white);
    QPainterPath left, right;
    left.moveTo(8, 4);
    left.cubicTo(6, 2.5, 3, 2.5, 1, 3.5);
    left.lineTo(1, 13);
    left.cubicTo(3, 12, 6, 12, 8, 13.5);
    left.closeSubpath();
    right.moveTo(8, 4);
    right.cubicTo(10, 2.5, 13, 2.5, 15, 3.5);
    right.lineTo(15, 13);
    right.cubicTo(13, 12, 10, 12, 8, 13.5);
    right.closeSubpath();
    g.setBrush(cover.lighter(170));
    g.drawPath(left);
    g.drawPath(right);
    g.setPen(QPen(cover.darker(120), 0.8));
    for (int y = 6; y <= 10; y += 2) {
        g.drawLine(QPointF(2.5, y), QPointF(6.5, y + 0.6));
        g.drawLine(QPointF(9.5, y + 0.6), QPointF(13.5, y));
    }
    if (mark) {
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(200, 30, 30));
        g.drawEllipse(QPointF(12, 12), 3.6, 3.6);
        g.setPen(QPen(Qt::white, 1.4));
        QFont f;
        f.setPixelSize(7);
        f.setBold(true);
        g.setFont(f);
        g.drawText(QRectF(8.4, 8.4, 7.2, 7.2), Qt::AlignCenter, "?");
    }
    return p;
}

// A writing tool lying from the lower left to the upper right.
QPixmap pen(const QColor& body, const QColor& tip) {
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // The tool is drawn lying along the x axis around the centre. The turn of -45 degrees brings
    // the nib's point from (-7.5, 0) to about (2.7, 13.3), the lower left.
    g.translate(8, 8);
    g.rotate(-45);
    g.setPen(QPen(body.darker(150), 0.8));
    g.setBrush(body);
    g.drawRect(QRectF(-4, -1.8, 10, 3.6));
    QPainterPath nib;
    nib.moveTo(-4, -1.8);
    nib.lineTo(-7.5, 0);
    nib.lineTo(-4, 1.8);
    nib.closeSubpath();
    g.setBrush(tip);
    g.drawPath(nib);
    return p;
}

} // namespace

QIcon treeIcon(const QString& key) {
    // Filled on the first call, which must come after the application object exists, since QPixmap
    // needs it. The sharpness found then stays for later calls.
    static QHash<QString, QIcon> icons;
    if (icons.isEmpty()) {
        icons.insert("openbook", QIcon(book(QColor(40, 90, 160), false)));
        icons.insert("question", QIcon(book(QColor(40, 90, 160), true)));
        icons.insert("pen", QIcon(pen(QColor(30, 120, 60), QColor(60, 60, 60))));
        icons.insert("pencil", QIcon(pen(QColor(230, 170, 30), QColor(240, 200, 160))));
    }
    return icons.value(key);
}

void applyTreeFont(QWidget* w, const std::vector<std::string>& printer) {
    const std::optional<TreeFont> font = treeFont(printer);
    if (!font) return;
    QFont f = w->font();
    f.setFamily(toQ(font->name));
    // A size of zero or less keeps the widget's own size and changes the family alone.
    if (font->size > 0) f.setPointSize(font->size);
    w->setFont(f);
}

namespace {
// Fills the highlight of a selected item itself, then passes the item to the style as unselected
// so that the style adds no highlight of its own.
class LabelSelection : public QStyledItemDelegate {
public:
    LabelSelection(QTreeView* tree, const QPalette& colours) : QStyledItemDelegate(tree), colours_(colours) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        const QWidget* w = o.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        if (o.state & QStyle::State_Selected) {
            const QPalette::ColorGroup g =
                (o.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
            const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &o, w);
            // The label is the text plus 8 pixels, capped at the cell: a 60 pixel title in a 300
            // pixel cell gets 68, a 400 pixel one gets 300.
            const int width = std::min(text.width(), o.fontMetrics.horizontalAdvance(o.text) + 8);
            const QRect label = QStyle::alignedRect(o.direction, Qt::AlignLeading | Qt::AlignVCenter,
                                                    {width, text.height()}, text);
            p->fillRect(label, colours_.brush(g, QPalette::Highlight));
            // Once the selected state is cleared the style draws with the Text colour, so the
            // highlighted text colour has to be put there.
            o.palette.setColor(QPalette::Text, colours_.color(g, QPalette::HighlightedText));
            o.state &= ~QStyle::State_Selected;
        }
        // The style's focus frame spans the whole cell in a tint of the highlight: the marked label
        // already shows which node is current.
        o.state &= ~QStyle::State_HasFocus;
        style->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
    }

private:
    QPalette colours_; // the tree's own selection colours
};
} // namespace

void markLabelsOnly(QTreeView* tree) {
    // The delegate must copy the palette before the highlight is made transparent below; a second
    // call on the same tree would copy the transparent colour. The tree owns the delegate as its
    // parent.
    tree->setItemDelegate(new LabelSelection(tree, tree->palette()));
    // The row, its branch area included, is painted without the selection colour (the style would
    // tint the whole row); the label alone gets it, from the delegate. The style sheet goes first: it
    // sets the palette anew.
    tree->setStyleSheet(tree->styleSheet() + " QTreeView { show-decoration-selected: 0; }");
    QPalette p = tree->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::Highlight, Qt::transparent);
    tree->setPalette(p);
}

} // namespace tavorin
