#pragma once
// The library browser window main_lib: the library page with the book tree, the search page Page2,
// the reading view with its tool strip (the page tools save, notepad and Printer) and the window
// controls.
//
// Coming back to a passage: a chapter opens where the user left it (reading_places.h); the pages
// opened in this window are walked back and forward with Alt and the arrows (the arrow that points
// back, right in this right-to-left window, goes back) and the mouse's back and forward buttons, each
// at the place it was left; Ctrl+D and the bookmark button bookmark the place shown, and the list
// button (Ctrl+B) drops down the bookmark list.

#include "reader/library/catalogue.h"
#include "reader/library/main_lib_core.h"
#include "reader/library/reading_places.h"
#include "reader/library/reading_view.h"
#include "reader/platform/paths.h"
#include "reader/startup/guard.h"
#include "reader/startup/state.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavorin {

class BookmarkList;
class HotSpot;
class PageKeys;
class PagePrinter;
class SearchHost;
class SearchPage;
class WebBrowser;

class MainLib : public QWidget {
    Q_OBJECT
public:
    // Opens the catalogue (throws ReaderError when it cannot) and builds the window; Init runs when
    // init() is called (the opener does it once the window is placed).
    MainLib(SharedState& state, PathResolver& paths, QWidget* parent = nullptr);
    ~MainLib() override;

    // Init: the library page shown, its tree built, the active node opened.
    void init();

    // Controls and state for the search page and the page tools.
    SharedState& state() { return state_; }
    PathResolver& paths() { return paths_; }
    Catalogue& catalogue() { return *catalogue_; }
    LibraryPage& library() { return *library_; }
    WebBrowser* webBrowser() const { return web_; }
    QStackedWidget* pageframe1() const { return pageframe_; }
    QWidget* page1() const { return page1_; }
    QWidget* page2() const { return page2_; }
    SearchPage* searchPage() const { return searchPage_; }
    QTreeWidget* treeView() const { return tree_; }
    QLineEdit* searchVar() const { return searchVar_; }
    QComboBox* combo1() const { return combo1_; }
    QLineEdit* text1() const { return text1_; }
    HotSpot* hotSpot(const QString& name) const;
    bool searchPageActive() const;

    // The background picture (a reader path).
    void setBackground(std::string_view picture);
    std::string background() const { return background_; }

    // Puts body content (cp1256) into the reading view and makes it visible, at a place of its text
    // when one is given. Where the page shown before was left is kept first.
    void putBody(std::string_view body, std::optional<qint64> place = std::nullopt);
    // A chapter page opens at the place given, else where the chapter was left, if it was.
    void showResult(const ShowResult& r, std::optional<qint64> place = std::nullopt);

    // The page the reading view shows, as the window keeps it for coming back to it.
    struct Shown {
        enum class Kind { None, Header, Chapter, Result } kind = Kind::None;
        std::string code;      // the book, as stored
        uint32_t recno = 0;    // the chapter
        int64_t textStart = 0; // where the chapter's text starts in the page's text
    };
    const Shown& shown() const { return shown_; }
    // Where the chapter or result page shown was left is kept: in the chapters remembered and in the
    // history. Then no page counts as shown until the next one.
    void leavePage();
    // A result page of the search page is shown.
    void resultShown(uint32_t recno, int64_t textStart, const fulltext::Query& query, int option);

    const ReadingHistory& history() const { return history_; }
    void historyBack();
    void historyForward();
    // Ctrl+D and the bookmark button: the place shown bookmarked.
    void addBookmark();
    // Ctrl+B and the list button: the bookmark list dropped down or put away.
    void toggleBookmarkList();
    BookmarkList* bookmarkList() const { return bookmarks_; }
    // A bookmark of the list opened at its place; one whose chapter is gone says so.
    void openBookmark(const QString& id);
    // The line naming the source of a passage copied from the page shown, when the user wants it.
    std::string passageSourceLine();

    // Transient status message (through the application window when there is one).
    void status(const QString& text);
    void clearStatus();
    QString lastStatus() const { return lastStatus_; }

    // A routine of the window that may wait in a nested event loop (a long loop letting events through,
    // a message box, the HTML engine's answer, pages being made for the printer) holds the window: a
    // close request meanwhile (Escape, the close button, Alt+F4, the system's) waits until the last
    // such routine has ended, and the window then closes.
    void hold();
    void release();
    int holds() const { return holds_; }
    PagePrinter* pagePrinter() const { return printer_; }

    // Hooks of a long loop: Escape runs run_esc while it runs; other input waits.
    LoopHooks loopHooks(QProgressBar* bar = nullptr);
    bool loopRunning() const { return loopDepth_ > 0; }

    // The event handlers, callable as the controls call them.
    void menu1Click();
    void MENU3Click();
    void nodeClick(int node);
    void combo1Change(int index);
    void searchVarEnter();
    void startSeachClick();
    void zoom(Zoom label);
    QString zoomValue() const { return zoom_; }
    void maxWebPageClick();
    // The look button: its menu opens below it.
    void lookClick();
    void text1Enter();
    void searchMatnClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class LoopInput;
    struct Hold {
        explicit Hold(MainLib& w) : w(w) { w.hold(); }
        ~Hold() { w.release(); }
        MainLib& w;
    };
    // An event handler of the window: guarded, and holding the window while it runs.
    template <class F> void handle(const char* control, const char* event, F&& f) {
        Hold hold(*this);
        guard(routineName(control, event), std::forward<F>(f));
    }
    friend class PageKeys;
    void buildControls();
    void showLibraryPage();
    void walkHistory(bool back);
    HotSpot* addHotSpot(const char* name, void (MainLib::*handler)());
    void syncTree();
    void treeSelectionChanged();
    void titleSearch();
    bool normaliseFindTerm();
    void firstFind();

    SharedState& state_;
    PathResolver& paths_;
    std::unique_ptr<Catalogue> catalogue_;
    std::unique_ptr<LibraryPage> library_;
    std::unique_ptr<SearchHost> searchHost_;
    std::string background_;
    QPixmap backgroundPicture_;

    WebBrowser* web_ = nullptr;
    QStackedWidget* pageframe_ = nullptr;
    QWidget* page1_ = nullptr;
    QWidget* page2_ = nullptr;
    SearchPage* searchPage_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QLineEdit* searchVar_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLineEdit* text1_ = nullptr;
    std::vector<HotSpot*> hotSpots_;

    std::vector<QTreeWidgetItem*> items_; // node i is items_[i - 1]
    unsigned treeGeneration_ = ~0u;
    bool syncing_ = false;
    std::string titleStart_; // start position of the title search, as text
    QString zoom_ = "100";
    std::string findTerm_;
    bool findStarted_ = false;
    QString lastStatus_;
    int loopDepth_ = 0;
    int holds_ = 0;
    bool closePending_ = false;
    bool closing_ = false;
    PagePrinter* printer_ = nullptr;
    BookmarkList* bookmarks_ = nullptr;
    std::unique_ptr<PageKeys> keys_;
    ReadingHistory history_;
    Shown shown_;
    bool walking_ = false; // a page of the history is being shown again
};

// Opens a new browser window modelessly in the application window (the menu's opener).
void openMainLib();

} // namespace tavorin
