#pragma once
// The search page Page2 of the library browser: the search box, the two mode buttons, the result
// count, the search button and the result tree. A search scans every chapter text (fulltext.h) while
// a progress window shows the results found; opening a result writes its page (result_page.h) and
// shows it scrolled to the first hit.

#include "reader/library/catalogue.h"
#include "reader/library/fulltext.h"
#include "reader/library/fulltext_index.h"
#include "reader/platform/paths.h"
#include "reader/startup/state.h"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavorin {

class HotSpot;
class WebBrowser;

// What the browser window lends its search page.
class SearchHost {
public:
    virtual ~SearchHost() = default;
    virtual SharedState& state() = 0;
    virtual const PathResolver& paths() = 0;
    virtual Catalogue& catalogue() = 0;
    // The reading view WebBrowser.
    virtual WebBrowser* webBrowser() = 0;
    // Puts content into the body of the document shown ("" empties the page).
    virtual void putContent(const QString& bodyHtml) = 0;
    virtual void showStatus(const QString& text) = 0;
    // The cancel routine of long loops: shows "صرفنظر شد" and sets addam.
    virtual void run_esc() = 0;
    // Closes the browser window, as Escape in its trees does.
    virtual void closeWindow() = 0;
    // While a search runs (its scan lets events through, its message box waits), the window must not
    // go: a close request meanwhile waits until release.
    virtual void hold() {}
    virtual void release() {}
    // A picture of the window's image list by key ("pen", "pencil").
    virtual QIcon image(const QString& key) = 0;
    // The reading view is about to show another page: where the one shown was left is kept.
    virtual void leavingPage() {}
    // A result page is shown: its chapter's record, where the chapter's text starts in its text, and
    // the search and option value it was made with.
    virtual void resultShown(uint32_t /*recno*/, int64_t /*textStart*/, const fulltext::Query& /*query*/,
                             int /*option*/) {}
};

class SearchPage : public QWidget {
    Q_OBJECT
public:
    SearchPage(SearchHost& host, QWidget* parent = nullptr);
    ~SearchPage() override;

    // Controls, by their names.
    QLineEdit* searchVar() const { return Search_var_; }
    QWidget* optiongroup1() const { return Optiongroup1_; }
    QLabel* contor() const { return Contor_; }
    HotSpot* startSeach() const { return StartSeach_; }
    QLabel* startseach21() const { return startseach21_; } // hover picture of StartSeach
    QTreeWidget* treeView() const { return TreeView_; }
    // Search as you type: the results follow the box while the user types, without the progress
    // window; Enter and the search button search as always.
    QCheckBox* asYouType() const { return asYouType_; }

    // The option group's value: 0 until a button is chosen, then 1 or 2.
    int optionValue() const;

    // The event handlers, callable as the controls call them.
    void searchVarEnter();
    void startSeachClick();
    void searchmain();
    // Opens a result node: its page written and shown scrolled to the first hit.
    void nodeClick(QTreeWidgetItem* node);
    // Shows the result page of a chapter for a search, at its first hit or at a place (an offset into
    // the page's text). False when the record is not there.
    bool openResult(uint32_t recno, const fulltext::Query& query, int option,
                    std::optional<qint64> place = std::nullopt);
    // The page becomes the one shown (the window's MENU3): the selected result (the first when none
    // is selected) is opened again, or the page is emptied when there are no results; the search box
    // gets the focus.
    void pageShown();

    bool searching() const { return searching_; }
    const fulltext::Query& query() const { return query_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearResults();
    // The search as the box stands, run while the user types: no progress window, no message; typing
    // on ends it and starts the next.
    void typedSearch();
    void scheduleTypedSearch();
    // Runs the scan of query_ into the tree; the hooks' cancel test is given.
    fulltext::ScanSummary runScan(const std::function<bool()>& cancelled,
                                  std::function<void(int, const std::string&)> progress,
                                  std::function<void(uint32_t, const std::string&)> skipped);

    SearchHost& host_;
    QLineEdit* Search_var_ = nullptr;
    QWidget* Optiongroup1_ = nullptr;
    QLabel* Contor_ = nullptr;
    HotSpot* StartSeach_ = nullptr;
    QLabel* startseach21_ = nullptr;
    QTreeWidget* TreeView_ = nullptr;
    QCheckBox* asYouType_ = nullptr;
    QButtonGroup* modes_ = nullptr;
    QIcon resultIcon_;                // "pen", and "pencil" while selected
    QList<QTreeWidgetItem*> retired_; // the previous search's nodes, freed after the new ones are shown
    fulltext::Query query_; // term, WORD_HTML, positioning string and highlight phrase of the last search
    // The library's full-text index, opened at the first search (none when it cannot be used).
    std::unique_ptr<fulltext::SearchIndex> index_;
    bool indexOpened_ = false;
    bool searching_ = false;
    bool typing_ = false;       // the search running is one of typedSearch
    bool typedAgain_ = false;   // the box changed while it ran: it ends, and the next one starts
    bool enterWaiting_ = false; // Enter or the button while it ran: searchmain follows
    bool reselecting_ = false;  // the page selects a result itself and opens it once
};

} // namespace tavorin
