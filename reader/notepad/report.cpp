/*
 * Builds a titled note as a QTextDocument from a report definition and paints it on a printer page
 * by page. The constructor fills the document with title and text blocks, once per record. The
 * layout method then fits it to the paper and sets the page rectangle and footer height that the
 * painting methods read, so it has to run before them. Rendering takes page numbers counted from 1
 * and draws each page either directly or through a bitmap.
 */
#include "reader/notepad/report.h"

#include "reader/helpers/font_text.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/text_box.h"
#include "reader/notepad/notepad_lib_core.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>

namespace tavorin {

namespace {

// Text that readFontText rejects leaves plain Tahoma. A size that is not a number parses as 0 and
// so keeps the default size.
QFont fontOf(const std::string& fontText) {
    QFont f("Tahoma");
    if (const auto t = readFontText(fontText)) {
        f.setFamily(toQ(t->name));
        const double size = QString::fromStdString(t->size).trimmed().toDouble();
        if (size > 0) f.setPointSizeF(size);
        f.setBold(t->bold);
        f.setItalic(t->italic);
    }
    return f;
}

// AlignAbsolute stops Qt from swapping left and right in right-to-left paragraphs. Any unknown
// word, the empty one included, means justified.
Qt::Alignment alignmentOf(const std::string& a) {
    if (a == "center") return Qt::AlignHCenter;
    if (a == "left") return Qt::AlignLeft | Qt::AlignAbsolute;
    if (a == "right") return Qt::AlignRight | Qt::AlignAbsolute;
    return Qt::AlignJustify;
}

QPageSize pageSizeOf(const std::string& name) {
    if (name == "A5") return QPageSize(QPageSize::A5);
    if (name == "Letter") return QPageSize(QPageSize::Letter);
    return QPageSize(QPageSize::A4);
}

// Page numbers in Persian digits.
QString persianNumber(int n) {
    QString s = QString::number(n);
    // Shifts each digit to the block at U+06F0, so 12 becomes U+06F1 U+06F2. A negative number
    // would have its minus sign shifted too.
    for (QChar& c : s)
        c = QChar(0x06F0 + (c.unicode() - '0'));
    return s;
}

} // namespace

NotesReport::NotesReport(const ReportDefinition& definition, const QString& title, const QString& text,
                         unsigned records)
    : def_(definition) {
    doc_.setDocumentMargin(0);
    QTextOption option = doc_.defaultTextOption();
    option.setTextDirection(def_.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    doc_.setDefaultTextOption(option);
    QTextCursor cursor(&doc_);
    bool first = true;
    auto block = [&](const QString& line, const QFont& font, Qt::Alignment align, bool rule) {
        QTextBlockFormat b;
        b.setLayoutDirection(def_.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        b.setAlignment(align);
        b.setLineHeight(vowelledLineHeight(font), QTextBlockFormat::ProportionalHeight);
        // The title rule is an empty block whose trailing ruler spans the full width.
        if (rule)
            b.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                          QTextLength(QTextLength::PercentageLength, 100));
        QTextCharFormat c;
        c.setFont(font);
        // A new document already holds one empty block. The first call formats that one, since
        // inserting another would leave a blank line on top.
        if (first)
            cursor.setBlockFormat(b), cursor.setBlockCharFormat(c);
        else
            cursor.insertBlock(b, c);
        first = false;
        cursor.insertText(line, c);
    };
    const QFont titleFont = fontOf(def_.titleFont), textFont = fontOf(def_.textFont);
    // Zero records still give one copy. Copies follow one another without a page break.
    for (unsigned r = 0; r < std::max(1u, records); ++r) {
        block(title, titleFont, alignmentOf(def_.titleAlign), false);
        if (def_.titleRule) block(QString(), textFont, alignmentOf(def_.textAlign), true);
        // carriage returns break the text's lines
        for (const std::string& line : notesLines(fromQText(text)))
            block(toQText(line), textFont, alignmentOf(def_.textAlign), false);
    }
}

int NotesReport::layout(QPrinter* printer) {
    // Margins are stored as top, right, bottom, left, while QMarginsF takes left, top, right,
    // bottom.
    const auto& m = def_.marginsMm;
    printer->setPageLayout(QPageLayout(pageSizeOf(def_.pageSize),
                                       def_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                       QMarginsF(m[3], m[0], m[1], m[2]), QPageLayout::Millimeter));
    page_ = printer->pageRect(QPrinter::DevicePixel);
    page_.moveTopLeft(QPointF(0, 0));
    // Makes the document measure its fonts at the printer's resolution, the unit page_ is in.
    doc_.documentLayout()->setPaintDevice(printer);
    footer_ =
        def_.footerPageNumber == "none" ? 0 : QFontMetricsF(fontOf(def_.footerFont), printer).height() * 2;
    // The footer's band is taken off each page: with a height of 1000 and a footer of 60, text
    // gets 940.
    doc_.setPageSize(QSizeF(page_.width(), page_.height() - footer_));
    return doc_.pageCount();
}

int NotesReport::pageCount() const {
    return doc_.pageCount();
}

void NotesReport::renderPage(QPainter& painter, int page) {
    const double h = doc_.pageSize().height();
    painter.save();
    // The document is one tall strip, so page 3 at height 940 is moved up by 1880. The clip below
    // is in the strip's coordinates.
    painter.translate(0, -(page - 1) * h);
    QAbstractTextDocumentLayout::PaintContext context;
    // Lines that begin on the next page touch this one's lower edge: they are left to that page.
    context.clip = QRectF(0, (page - 1) * h, page_.width(), h - 1);
    painter.setClipRect(context.clip);
    doc_.documentLayout()->draw(&painter, context);
    painter.restore();
    if (footer_ > 0) {
        painter.save();
        painter.setFont(fontOf(def_.footerFont));
        Qt::Alignment a = alignmentOf(def_.footerPageNumber);
        // Justifying means nothing for a lone number, so it is centred.
        if (a == Qt::AlignJustify) a = Qt::AlignHCenter;
        painter.drawText(QRectF(0, page_.height() - footer_, page_.width(), footer_),
                         int(a | Qt::AlignBottom), persianNumber(page));
        painter.restore();
    }
}

void NotesReport::render(QPrinter* printer, const std::vector<int>& pages, Output output) {
    if (pages.empty()) return; // a range beyond the last page prints nothing, not a blank sheet
    QPainter painter;
    if (!painter.begin(printer)) return;
    bool first = true;
    for (int p : pages) {
        // The printer starts with a page open, so a new one is asked for only between pages.
        if (!first) printer->newPage();
        first = false;
        if (output == Output::Text) {
            renderPage(painter, p);
            continue;
        }
        // The page at screen-like sharpness, so that a long note's preview stays small in memory.
        const double scale = 150.0 / printer->resolution();
        // At 1200 dpi the scale is 0.125, so a page 9600 dots wide becomes 1200 pixels. The
        // painter is scaled alike, which lets renderPage keep using printer units.
        QImage image((page_.size() * scale).toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter onImage(&image);
        onImage.setRenderHint(QPainter::Antialiasing);
        onImage.setRenderHint(QPainter::TextAntialiasing);
        onImage.scale(scale, scale);
        renderPage(onImage, p);
        onImage.end();
        painter.drawImage(page_, image);
    }
    painter.end();
}

} // namespace tavorin
