#pragma once
// The reader's own small report renderer: a report definition (NOTEPAD2) over a table's records, its
// title and text printed once per record, right to left with the toolkit's Persian and Arabic shaping
// and line breaking, paginated with a page number at the foot of every page. Only the pages asked for
// are rendered (the printing system is handed no page range).

#include "reader/notepad/frmprint_core.h"

#include <QString>
#include <QTextDocument>

#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace tavorin {

class NotesReport {
public:
    NotesReport(const ReportDefinition& definition, const QString& title, const QString& text, unsigned records = 1);

    // Puts the definition's paper, orientation and margins on the printer and lays the report out for
    // it; the number of pages.
    int layout(QPrinter* printer);
    int pageCount() const;
    // Renders the pages (numbered from 1) one after another onto the printer laid out for. A preview
    // takes each page as a picture: the toolkit's preview lays recorded right-to-left text out anew
    // and puts brackets and numbers out of place, while printed text stays text.
    enum class Output { Text, Pictures };
    void render(QPrinter* printer, const std::vector<int>& pages, Output output = Output::Text);

private:
    void renderPage(QPainter& painter, int page);

    ReportDefinition def_;
    QTextDocument doc_;
    double footer_ = 0; // height of the page-number strip, in device pixels
    QRectF page_;       // the printable area, in device pixels
};

} // namespace tavorin
