#pragma once
// The library browser window main_lib: the library page with the book tree, the search page Page2,
// the reading view with its tool strip (the page tools save, notepad and Printer) and the window
// controls.

#include "reader/library/catalogue.h"
#include "reader/library/main_lib_core.h"
#include "reader/library/reading_view.h"
#include "reader/platform/paths.h"
#include "reader/startup/guard.h"
#include "reader/startup/state.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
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

class HotSpot;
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

    // Puts body content (cp1256) into the reading view and makes it visible.
    void putBody(std::string_view body);
    void showResult(const ShowResult& r);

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
    void buildControls();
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
};

// Opens a new browser window modelessly in the application window (the menu's opener).
void openMainLib();

} // namespace tavorin
