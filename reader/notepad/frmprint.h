#pragma once
// The print window frmprint: a myform with the system's printers, the chosen printer's port, paper
// sizes and sources, orientation and page range, and Preview, Print and Close. The report NOTEPAD2
// prints tetr_pr and matn_pr over the one-record table temp_rec, to the printer without a dialog or
// into one of the two previews.

#include "reader/notepad/frmprint_core.h"
#include "reader/notepad/mycontrols.h"
#include "reader/platform/paths.h"
#include "reader/platform/printers.h"
#include "reader/startup/state.h"

#include <QPixmap>

#include <optional>
#include <utility>
#include <vector>

class QPrintPreviewWidget;
class QPrinter;

namespace tavorin {

class HotSpot;

class frmprint : public myform {
    Q_OBJECT
public:
    // Opening, steps 2 to 4, over the printers read (at least one).
    frmprint(SharedState& state, const PathResolver& paths, const PrinterList& printers, QWidget* parent = nullptr);

    mycombo* Mycombo1() const { return combo1_; }
    mylabel* Mylabel3() const { return label3_; }
    mycombo* MYCOMBO2() const { return combo2_; }
    mycombo* Mycombo3() const { return combo3_; }
    myoption* Myoption1() const { return option1_; }
    myoption* Myoption2() const { return option2_; }
    mytext* Mytext1() const { return text1_; }
    mytext* Mytext2() const { return text2_; }
    QCheckBox* Check1() const { return check1_; }
    HotSpot* hotSpot(const QString& name) const;
    const std::vector<PrinterRow>& arrPrint() const { return arrPrint_; }
    const std::vector<PaperRow>& arrHirtia() const { return arrHirtia_; }
    const std::vector<PaperRow>& arrSursa() const { return arrSursa_; }

    void preview();
    void print();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void choosePrinter(int index);
    void fillPapers(const std::string& printer);
    void fillSources(const std::string& printer);
    void pagesMode(int button);
    std::optional<std::pair<int, int>> range() const;
    // The report over temp_rec, with the chosen printer in force, rendered by draw; the earlier
    // printer and the table are restored and removed afterwards, also when the run fails.
    void run(const char* routine, const std::function<void(class NotesReport&, const std::optional<std::pair<int, int>>&)>& draw);

    SharedState& state_;
    const PathResolver& paths_;
    std::vector<PrinterRow> arrPrint_;
    std::vector<PaperRow> arrHirtia_, arrSursa_;
    mycombo *combo1_ = nullptr, *combo2_ = nullptr, *combo3_ = nullptr;
    mylabel* label3_ = nullptr;
    myoption *option1_ = nullptr, *option2_ = nullptr;
    mytext *text1_ = nullptr, *text2_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QPixmap picture_;
};

// The reader's own preview window (the report output listener's container): the pages in a preview
// inside the application window, modal.
class ReportPreview : public QWidget {
    Q_OBJECT
public:
    ReportPreview(QPrinter* printer, const std::function<void(QPrinter*)>& paint, QWidget* parent = nullptr);
    QPrintPreviewWidget* previewWidget() const { return widget_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPrintPreviewWidget* widget_ = nullptr;
};

// Opening, step 1: the printers are read; without any, the platform's message box says so and the
// window is never shown; otherwise it opens modally in the application window.
void openFrmprint();

} // namespace tavorin
