/*
 * Runs the library window: a frame holding either the book tree or the search page, and one web
 * view that shows the text for both. A user's action goes through handle to a routine, whose
 * LibraryPage call returns a ShowResult; syncTree then copies the tree model into the widget and
 * showResult fills the view. shown_ records what the view holds, and leavePage uses it to save the
 * reading place, so it must run before the body is replaced. Long loops process events as they
 * run, so a count of holds puts off closing until the routine has ended.
 */
#include "reader/library/main_lib.h"

#include "reader/help/help_main2.h"
#include "reader/helpers/hot_spot.h"
#include "reader/helpers/msgbox.h"
#include "reader/helpers/path_text.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/reading_look.h"
#include "reader/helpers/text.h"
#include "reader/helpers/web_browser.h"
#include "reader/library/bookmark_list.h"
#include "reader/library/bookmarks.h"
#include "reader/library/look_menu.h"
#include "reader/library/main_lib_layout.h"
#include "reader/library/node_click.h"
#include "reader/library/page_tools.h"
#include "reader/library/page_tools_core.h"
#include "reader/library/reading_view.h"
#include "reader/library/search_page.h"
#include "reader/library/tree_icons.h"
#include "reader/notepad/notepad_lib_core.h"
#include "reader/platform/error.h"
#include "reader/platform/user_state.h"
#include "reader/startup/app_window.h"
#include "reader/startup/guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace tavorin {

namespace {

const layout::Window& L = layout::kMainLibLayout;

QRect rectOf(const char* name) {
    return toQRect(layoutItem(L, name).rect);
}

// A rectangle of the window relative to the page frame, whose pages hold it.
QRect inFrame(const char* name) {
    // Layout rectangles count from the window's corner, a page's children from the page's. With
    // the frame at (700, 90), an item at (720, 130) lands at (20, 40), its size unchanged.
    return rectOf(name).translated(-rectOf("Pageframe1").topLeft());
}

QIcon nodeIcon(const TreeNode& n) {
    QIcon icon;
    const QString normal = toQ(n.image), selected = toQ(n.selectedImage);
    // Nodes share icons for the life of the program. The key joins both names, since nodes with
    // the same normal image may differ in the selected one.
    static QHash<QString, QIcon> cache;
    const QString key = normal + '|' + selected;
    if (auto it = cache.find(key); it != cache.end()) return *it;
    icon.addPixmap(treeIcon(normal).pixmap(16, 16), QIcon::Normal);
    icon.addPixmap(treeIcon(selected).pixmap(16, 16), QIcon::Selected);
    cache.insert(key, icon);
    return icon;
}

// A find in page selects its match while the focus stays in the find box, where the engine would paint
// the selection in its faint colour for an unfocused view: every page shows it in the active colours.
void showSelectionAsActive(WebBrowser* view) {
    // The colours are read once and written into the script's text. The script runs in documents
    // loaded after it is inserted, so buildControls calls this before the constructor's first
    // navigate.
    const QPalette p = QApplication::palette();
    QWebEngineScript s;
    s.setName("tavorin-selection");
    s.setInjectionPoint(QWebEngineScript::DocumentReady);
    s.setWorldId(QWebEngineScript::ApplicationWorld);
    s.setRunsOnSubFrames(false);
    // An adopted sheet: the page's own style sheets stay as they are.
    s.setSourceCode(QStringLiteral("(function(){const s=new CSSStyleSheet();"
                                   "s.replaceSync('::selection{background:%1;color:%2}');"
                                   "document.adoptedStyleSheets=[...document.adoptedStyleSheets,s];})();")
                        .arg(p.color(QPalette::Active, QPalette::Highlight).name(),
                             p.color(QPalette::Active, QPalette::HighlightedText).name()));
    view->page()->scripts().insert(s);
}

} // namespace

// While a long loop runs, Escape runs run_esc and other input to the reader waits.
class LoopInput : public QObject {
public:
    // The begin hook of loopHooks makes this object and the end hook destroys it. Qt asks the
    // filter installed last first, so during a loop this one comes before PageKeys.
    explicit LoopInput(MainLib& w) : w_(w) { qApp->installEventFilter(this); }
    ~LoopInput() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        return holdInputDuringLoop(
            watched, e, [this] { run_esc(w_.state_, [this](const std::string& m) { w_.status(toQ(m)); }); });
    }

private:
    MainLib& w_;
};

// The keys and mouse buttons of coming back to a passage, wherever the focus is in the window (the
// HTML view would take Alt and the arrows, and the mouse's back button, for its own history); a click
// elsewhere puts the bookmark list away.
class PageKeys : public QObject {
public:
    explicit PageKeys(MainLib& w) : w_(w) { qApp->installEventFilter(this); }
    ~PageKeys() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Application filters run ahead of those set on a single widget, so these keys work from
        // the text boxes too, before MainLib::eventFilter sees them.
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::MouseButtonPress) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Nothing is taken during a loop: the routines below would change the page under the one
        // still running.
        if (!widget || w_.loopRunning()) return false;
        const bool inside = widget == &w_ || w_.isAncestorOf(widget);
        if (e->type() == QEvent::MouseButtonPress) {
            const auto* m = static_cast<QMouseEvent*>(e);
            // The list's own button is left out: the press would put the list away and the click
            // after it would drop it again. The press is not swallowed, so it still reaches what
            // was clicked.
            if (w_.bookmarks_->isVisible() && m->button() == Qt::LeftButton && widget != w_.bookmarks_ &&
                !w_.bookmarks_->isAncestorOf(widget) && widget != w_.hotSpot("bookmarks"))
                w_.bookmarks_->putAway();
            if (!inside || (m->button() != Qt::BackButton && m->button() != Qt::ForwardButton)) return false;
            run(m->button() == Qt::BackButton ? &MainLib::historyBack : &MainLib::historyForward);
            return true;
        }
        const auto* k = static_cast<QKeyEvent*>(e);
        if (!inside) return false;
        // Only these four modifiers are compared: a keypad flag on an arrow does not spoil the
        // match, and Ctrl+Shift+D is not taken for Ctrl+D.
        const Qt::KeyboardModifiers mods =
            k->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier);
        if (mods == Qt::AltModifier && (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right)) {
            // The arrow that points back: right in a right-to-left window.
            const Qt::Key back = w_.layoutDirection() == Qt::RightToLeft ? Qt::Key_Right : Qt::Key_Left;
            run(k->key() == back ? &MainLib::historyBack : &MainLib::historyForward);
            return true;
        }
        if (mods == Qt::ControlModifier && (k->key() == Qt::Key_D || k->key() == Qt::Key_B)) {
            run(k->key() == Qt::Key_D ? &MainLib::addBookmark : &MainLib::toggleBookmarkList);
            return true;
        }
        return false;
    }

private:
    void run(void (MainLib::*act)()) {
        w_.handle("main_lib", "KeyPress", [&] { (w_.*act)(); });
    }
    MainLib& w_;
};

// What the browser lends its search page.
class BrowserSearchHost : public SearchHost {
public:
    explicit BrowserSearchHost(MainLib& w) : w_(w) {}
    SharedState& state() override { return w_.state(); }
    const PathResolver& paths() override { return w_.paths(); }
    Catalogue& catalogue() override { return w_.catalogue(); }
    WebBrowser* webBrowser() override { return w_.webBrowser(); }
    void putContent(const QString& bodyHtml) override { w_.putBody(fromQText(bodyHtml)); }
    void showStatus(const QString& text) override { w_.status(text); }
    void run_esc() override {
        // The qualified name reaches the free function; plain run_esc would find this member
        // again.
        tavorin::run_esc(w_.state(), [this](const std::string& m) { w_.status(toQ(m)); });
    }
    void closeWindow() override { w_.close(); }
    void hold() override { w_.hold(); }
    void release() override { w_.release(); }
    QIcon image(const QString& key) override { return treeIcon(key); }
    void leavingPage() override { w_.leavePage(); }
    void resultShown(uint32_t recno, int64_t textStart, const fulltext::Query& query, int option) override {
        w_.resultShown(recno, textStart, query, option);
    }

private:
    MainLib& w_;
};

// The order matters: the search path is set before the catalogue opens, and the library page and
// the bookmark list are built on the open catalogue. The tree stays empty until init.
MainLib::MainLib(SharedState& state, PathResolver& paths, QWidget* parent)
    : QWidget(parent), state_(state), paths_(paths) {
    // Bare file names are looked for in the data folder from now on.
    paths_.setSearchPath({"data"});
    catalogue_ = std::make_unique<Catalogue>(Catalogue::open(paths_));
    library_ = std::make_unique<LibraryPage>(*catalogue_, state_, fileUrl(paths_.baseDir()));
    state_.TempFileHtml1 = drawPageName(tempDirectory());
    state_.TempFileHtml2 = drawPageName(tempDirectory());

    setUpForm(this, "main_lib", ui("کتابخانه"));
    setFixedSize(L.width, L.height);
    setFocusPolicy(Qt::StrongFocus);
    setBackground("image\\back_lib1.jpg");
    buildControls();

    // The header is read first because the start page is written with it; maxWebPageClick uses it
    // again later.
    state_.html_header = htmlHeader(paths_);
    web_->navigate(toQUrl(fileUrl(writeStartPage(state_.html_header, tempDirectory()))));
    // Made last, because the filter looks at the bookmark list and the hot spots as soon as it is
    // installed.
    keys_ = std::make_unique<PageKeys>(*this);
}

// The search page goes before the host it holds on to.
MainLib::~MainLib() {
    // Left to the QWidget base, this child would be deleted only after the members, searchHost_
    // among them.
    delete searchPage_;
}

// Enters the new hot spot in hotSpots_, where hotSpot finds it. A null handler leaves the click
// for the caller to connect. The name is captured as a bare pointer, so it has to be a literal or
// live as long as the window.
HotSpot* MainLib::addHotSpot(const char* name, void (MainLib::*handler)()) {
    auto* h = new HotSpot(layoutItem(L, name), paths_, this);
    if (handler)
        connect(h, &HotSpot::clicked, this,
                [this, handler, name] { handle(name, "Click", [&] { (this->*handler)(); }); });
    hotSpots_.push_back(h);
    return h;
}

void MainLib::buildControls() {
    auto applyFont = [&](QWidget* w) { applyTreeFont(w, state_._printer); };

    web_ = new WebBrowser(this);
    web_->setObjectName("WebBrowser");
    web_->setGeometry(rectOf("WebBrowser"));
    showSelectionAsActive(web_);

    pageframe_ = new QStackedWidget(this);
    pageframe_->setObjectName("Pageframe1");
    pageframe_->setGeometry(rectOf("Pageframe1"));
    page1_ = new QWidget;
    page1_->setObjectName("Page1");
    page2_ = new QWidget;
    page2_->setObjectName("Page2");
    pageframe_->addWidget(page1_);
    pageframe_->addWidget(page2_);
    searchHost_ = std::make_unique<BrowserSearchHost>(*this);
    searchPage_ = new SearchPage(*searchHost_, page2_);
    searchPage_->setGeometry(pageframe_->rect());

    combo1_ = new QComboBox(page1_);
    combo1_->setObjectName("Combo1");
    combo1_->setGeometry(inFrame("Page1.Combo1"));
    combo1_->setEditable(false);
    // The list opens as a window of its own: right to left as well.
    combo1_->view()->setLayoutDirection(Qt::RightToLeft);
    for (const std::string& e : categoryEntries())
        combo1_->addItem(toQ(e));
    combo1_->setCurrentIndex(0);
    followTheme(combo1_);
    // activated comes for the user's choice, even of the entry already shown, and not for
    // setCurrentIndex.
    connect(combo1_, &QComboBox::activated, this,
            [this](int i) { handle("Combo1", "InteractiveChange", [&] { combo1Change(i); }); });

    searchVar_ = new QLineEdit(page1_);
    searchVar_->setObjectName("Search_var");
    searchVar_->setGeometry(inFrame("Page1.Search_var"));
    searchVar_->setLayoutDirection(Qt::RightToLeft);
    applyFont(searchVar_);
    followTheme(searchVar_);
    searchVar_->installEventFilter(this);

    // Not made by addHotSpot, because its parent is the page and not the window: it and its hover
    // part are placed relative to the frame.
    auto* start = new HotSpot(layoutItem(L, "Page1.StartSeach"), paths_, page1_);
    start->setObjectName("StartSeach");
    start->setGeometry(inFrame("Page1.StartSeach"));
    if (start->hover()) start->hover()->setGeometry(start->geometry());
    connect(start, &HotSpot::clicked, this,
            [this] { handle("StartSeach", "Click", [&] { startSeachClick(); }); });
    hotSpots_.push_back(start);

    bar_ = new QProgressBar(page1_);
    bar_->setObjectName("Bar");
    bar_->setGeometry(inFrame("Page1.Bar"));
    bar_->setTextVisible(false);
    bar_->hide();

    tree_ = new QTreeWidget(page1_);
    tree_->setObjectName("TreeView");
    tree_->setGeometry(inFrame("Page1.TreeView"));
    tree_->setHeaderHidden(true);
    tree_->setLayoutDirection(Qt::RightToLeft);
    tree_->setUniformRowHeights(true);
    // Long titles scroll sideways instead of being cut short.
    tree_->setTextElideMode(Qt::ElideNone);
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree_->setStyleSheet("QTreeWidget { background: white; }");
    markLabelsOnly(tree_);
    applyFont(tree_);
    followTheme(tree_);
    // Items carry the one-based node number given by syncTree. The second function tells when
    // syncTree itself is changing the tree, so its selection can be told from a click.
    onNodeClick(
        tree_,
        [this](QTreeWidgetItem* item) {
            const int n = item->data(0, Qt::UserRole).toInt();
            handle("TreeView", "NodeClick", [&] { nodeClick(n); });
        },
        [this] { return syncing_; });

    text1_ = new QLineEdit(this);
    text1_->setObjectName("Text1");
    text1_->setGeometry(rectOf("Text1"));
    text1_->setLayoutDirection(Qt::RightToLeft);
    followTheme(text1_);
    text1_->installEventFilter(this);
    setProperty(kStatusArea, rectOf("StatusLine"));

    addHotSpot("ExitFull", nullptr);
    connect(hotSpot("ExitFull"), &HotSpot::clicked, this, &QWidget::close);
    addHotSpot("minimize", nullptr);
    connect(hotSpot("minimize"), &HotSpot::clicked, this, [] {
        if (AppWindow* app = AppWindow::instance()) app->minimize();
    });
    addHotSpot("menu1", &MainLib::menu1Click);
    addHotSpot("MENU3", &MainLib::MENU3Click);
    addHotSpot("MaxWebPage", &MainLib::maxWebPageClick);
    addHotSpot("MaxPage", &MainLib::maxWebPageClick);
    addHotSpot("ZoomOut", nullptr);
    addHotSpot("ZoomNormal", nullptr);
    addHotSpot("Zoomin", nullptr);
    connect(hotSpot("ZoomOut"), &HotSpot::clicked, this, [this] { zoom(Zoom::Out); });
    connect(hotSpot("ZoomNormal"), &HotSpot::clicked, this, [this] { zoom(Zoom::Normal); });
    connect(hotSpot("Zoomin"), &HotSpot::clicked, this, [this] { zoom(Zoom::In); });
    addHotSpot("SearchMatn", &MainLib::searchMatnClick);
    addHotSpot("look", &MainLib::lookClick);
    printer_ = new PagePrinter(web_, this);
    // Between started and prepared the window counts one hold, so a close waits and the web view
    // stays there for the printer.
    connect(printer_, &PagePrinter::started, this, &MainLib::hold);
    connect(printer_, &PagePrinter::prepared, this, &MainLib::release);
    addHotSpot("bookmark", &MainLib::addBookmark);
    addHotSpot("bookmarks", &MainLib::toggleBookmarkList);
    bookmarks_ = new BookmarkList(catalogue_->chapters(), this);
    // The trees' font; the panel's style sheet keeps it from passing to its children.
    applyTreeFont(bookmarks_->list(), state_._printer);
    for (QPushButton* b : bookmarks_->findChildren<QPushButton*>())
        applyTreeFont(b, state_._printer);
    // Dropping down from the list button, over the reading view.
    const QRect under = rectOf("bookmarks").united(rectOf("bookmark"));
    // Lines up the right edges. QRect::right() is the last pixel inside: buttons from x 600, 60
    // wide, have right() 659, so the panel starts at 660 - 480 = 180 and also ends at 659.
    bookmarks_->setGeometry(under.right() + 1 - 480, under.bottom() + 4, 480, 400);
    connect(bookmarks_, &BookmarkList::openRequested, this,
            [this](const QString& id) { handle("bookmarks", "Open", [&] { openBookmark(id); }); });
    connect(bookmarks_, &BookmarkList::addRequested, this,
            [this] { handle("bookmarks", "Add", [&] { addBookmark(); }); });
    connect(bookmarks_, &BookmarkList::status, this, &MainLib::status);
    for (const char* tool : {"save", "notepad", "Printer"}) {
        addHotSpot(tool, nullptr);
        connect(hotSpot(tool), &HotSpot::clicked, this, [this, tool] {
            handle(tool, "Click", [&] {
                const std::string t = tool;
                if (t == "save")
                    savePage(
                        web_, state_, [this](const QString& m) { status(m); }, passageSourceLine());
                if (t == "notepad") openNotepad();
                if (t == "Printer") printer_->preview();
            });
        });
    }
}

HotSpot* MainLib::hotSpot(const QString& name) const {
    for (HotSpot* h : hotSpots_)
        if (h->objectName() == name) return h;
    return nullptr;
}

bool MainLib::searchPageActive() const {
    return pageframe_->currentWidget() == page2_;
}

void MainLib::setBackground(std::string_view picture) {
    background_ = std::string(picture);
    backgroundPicture_ = loadPicture(paths_, picture);
    update();
}

void MainLib::paintEvent(QPaintEvent*) {
    paintBackground(this, backgroundPicture_, QColor(222, 214, 190));
}

// leavePage reads the place from the page still in the view and empties shown_. It therefore comes
// before setBody, and callers set shown_ for the new page afterwards.
void MainLib::putBody(std::string_view body, std::optional<qint64> place) {
    leavePage();
    web_->setBody(toQ(body), place);
}

// Puts a library routine's result into the view. Nothing leaves the view, shown_ and the history
// alone, though an unreadable chapter is still reported. A place given by the caller, from the
// history or a bookmark, goes before the remembered one.
void MainLib::showResult(const ShowResult& r, std::optional<qint64> place) {
    if (r.kind != ShowResult::Kind::Nothing) {
        const bool chapter = r.kind == ShowResult::Kind::Chapter;
        // A chapter not read before opens at its start, not at the scroll position of the page before.
        if (chapter && !place) {
            // Remembered places count from the start of the chapter's text. With the text at 200
            // and 750 stored, the page opens at 950; with -300 stored the sum is -100 and is
            // raised to 0.
            const auto left = ReadingPositions::load(userStateFolder()).find(placeKey(r.code, r.recno));
            place = left ? std::max<int64_t>(0, r.textStart + *left) : 0;
        }
        putBody(r.body, place);
        shown_ = {chapter ? Shown::Kind::Chapter : Shown::Kind::Header, r.code, r.recno, r.textStart};
        // A page shown by walkHistory is already in the history and must not be entered again.
        if (chapter && !walking_) {
            Visit v;
            v.recno = r.recno;
            history_.visit(std::move(v));
        }
    }
    // The page says the chapter cannot be read; the log says why.
    if (r.unreadable) report(*r.unreadable, routineName("TreeView", "NodeClick"));
}

// Saves the reading place of a chapter or search result that is about to go. shown_ is emptied as
// it is taken, so a second call does nothing, as when putBody follows the call in walkHistory.
// When the view gives no top text nothing is saved, but shown_ is empty all the same.
void MainLib::leavePage() {
    const Shown was = std::exchange(shown_, Shown{});
    if (was.kind != Shown::Kind::Chapter && was.kind != Shown::Kind::Result) return;
    const std::optional<WebBrowser::TopText> top = web_->topText();
    if (!top) return;
    // The history gets the place within the page, the positions file the distance from the text's
    // start: place 950 with the text at 200 is remembered as 750.
    history_.leave(top->place);
    const std::filesystem::path folder = userStateFolder();
    ReadingPositions positions = ReadingPositions::load(folder);
    positions.remember(placeKey(was.code, was.recno), top->place - was.textStart);
    positions.save(folder);
}

// Has to follow putContent, whose leavePage empties shown_. Query and option go into the visit so
// that walkHistory can have openResult build the same page again.
void MainLib::resultShown(uint32_t recno, int64_t textStart, const fulltext::Query& query, int option) {
    shown_ = {Shown::Kind::Result, std::string(catalogue_->chapters().codebookOf(recno)), recno, textStart};
    if (walking_) return;
    Visit v;
    v.kind = Visit::Kind::Result;
    v.recno = recno;
    v.query = query;
    v.option = option;
    history_.visit(std::move(v));
}

void MainLib::showLibraryPage() {
    // The picture is loaded only when coming from the search page, not at each step between
    // chapters.
    if (searchPageActive()) setBackground("image\\back_lib.jpg");
    pageframe_->setCurrentWidget(page1_);
}

void MainLib::historyBack() {
    walkHistory(true);
}

void MainLib::historyForward() {
    walkHistory(false);
}

// Goes one visit back or forward and shows it again. leavePage comes before the step, because the
// place it hands to the history belongs to the visit being left.
void MainLib::walkHistory(bool back) {
    if (back ? !history_.canGoBack() : !history_.canGoForward()) return;
    leavePage();
    const Visit v = *(back ? history_.back() : history_.forward());
    walking_ = true;
    // Clears walking_ on every way out, an exception included; left set, it would keep later pages
    // out of the history.
    struct Walked {
        bool& walking;
        ~Walked() { walking = false; }
    } walked{walking_};
    if (v.kind == Visit::Kind::Chapter) {
        showLibraryPage();
        const ShowResult r = library_->openChapter(v.recno);
        syncTree();
        showResult(r, v.place);
    } else {
        setBackground("image\\back_search.jpg");
        pageframe_->setCurrentWidget(page2_);
        searchPage_->openResult(v.recno, v.query, v.option, v.place);
    }
}

// Gives the source line for a saved page, or nothing when no page is recorded or the user's
// settings do not want it. A header page has no chapter, so only the book title is passed on.
std::string MainLib::passageSourceLine() {
    if (shown_.kind == Shown::Kind::None || !sourceLineWanted(userStateFolder())) return {};
    const std::string chapter = shown_.kind == Shown::Kind::Header
                                    ? std::string()
                                    : std::string(catalogue_->chapters().nameOf(shown_.recno));
    return passageSource(library_->bookTitle(shown_.code), chapter);
}

// Marks the top of the view in a chapter or search result. The place is stored as a distance from
// the start of the chapter's text: place 950 with the text at 200 gives 750, and a place above the
// text gives a negative offset.
void MainLib::addBookmark() {
    if (shown_.kind != Shown::Kind::Chapter && shown_.kind != Shown::Kind::Result) {
        status(ui("براي نشانه گذاري، فصلي از كتاب را باز كنيد"));
        return;
    }
    const std::optional<WebBrowser::TopText> top = web_->topText(200);
    if (!top) return;
    Bookmark b;
    b.chapter = placeKey(shown_.code, shown_.recno);
    b.offset = top->place - shown_.textStart;
    b.book = cp1256::toUtf8(library_->bookTitle(shown_.code));
    b.title = cp1256::toUtf8(alltrim(catalogue_->chapters().nameOf(shown_.recno)));
    // Above the chapter's text the page shows its title: the name needs no words of it.
    b.name = bookmarkName(b.book, b.title, b.offset < 0 ? std::string() : top->text.toStdString());
    const std::filesystem::path folder = userStateFolder();
    // The stored list is read anew before adding, so marks added or removed since the last load
    // are respected.
    Bookmarks marks = Bookmarks::load(folder);
    marks.add(b);
    if (!marks.save(folder)) {
        msgbox(ui("نشانه ذخيره نشد"), 16, ui("اخطار"));
        return;
    }
    status(ui("نشانه افزوده شد: ") + QString::fromStdString(b.name));
    if (bookmarks_->isVisible()) bookmarks_->refresh();
}

void MainLib::toggleBookmarkList() {
    if (bookmarks_->isVisible())
        bookmarks_->putAway();
    else
        bookmarks_->drop();
}

// Looks the mark up by id in a freshly read list, so one deleted meanwhile is passed over. If the
// library lacks the chapter, the panel stays open and the mark can be deleted there.
void MainLib::openBookmark(const QString& id) {
    const Bookmarks marks = Bookmarks::load(userStateFolder());
    const Bookmark* b = marks.find(id.toStdString());
    if (!b) return;
    const std::optional<uint32_t> recno = findBookmark(catalogue_->chapters(), *b);
    if (!recno) {
        status(ui("فصل اين نشانه در اين كتابخانه نيست؛ مي توانيد آن را حذف كنيد"));
        return;
    }
    bookmarks_->putAway();
    showLibraryPage();
    const ShowResult r = library_->openChapter(*recno);
    syncTree();
    // The text's start is taken from the page just built and the stored offset added to it. Offset
    // -50 with the text at 30 gives -20, raised to 0.
    showResult(r, std::max<int64_t>(0, r.textStart + b->offset));
    tree_->setFocus();
}

void MainLib::status(const QString& text) {
    lastStatus_ = text;
    if (AppWindow* app = AppWindow::instance()) app->showStatus(text);
}

void MainLib::clearStatus() {
    lastStatus_.clear();
    if (AppWindow* app = AppWindow::instance()) app->clearStatus();
}

// Makes the callbacks for a long routine. begin counts the loop and puts up the input filter, and
// end takes both back, so they must come in pairs. Without a bar only the progress display is left
// out.
LoopHooks MainLib::loopHooks(QProgressBar* bar) {
    LoopHooks h;
    // Shared pointers, because the callbacks are separate function objects that must work on the
    // same filter and clock.
    auto input = std::make_shared<std::unique_ptr<LoopInput>>();
    auto clock = std::make_shared<QElapsedTimer>();
    h.begin = [this, bar, input, clock](uint32_t maximum) {
        ++loopDepth_;
        *input = std::make_unique<LoopInput>(*this);
        // An invalid clock makes the first step of each loop process events at once.
        clock->invalidate();
        if (bar) {
            // The bar counts in int, so a maximum of 3000000000 is cut to 2147483647.
            bar->setRange(0, int(std::min<uint32_t>(maximum, INT_MAX)));
            bar->setValue(0);
            bar->show();
        }
    };
    h.step = [bar, clock](uint32_t value) {
        if (bar) bar->setValue(int(std::min<uint32_t>(value, INT_MAX)));
        // Pending events (the Escape key among them) are processed at the first step and then now and
        // then, so that the loop stays fast and the window stays alive.
        if (!clock->isValid() || clock->elapsed() >= 20) {
            // A request to close the window can arrive in here, which is why closeEvent looks at
            // holds_. The clock starts again afterwards, so the 20 ms measure the loop's work and
            // not the events.
            QCoreApplication::processEvents();
            clock->start();
        }
    };
    h.end = [this, bar, input] {
        if (bar) bar->hide();
        input->reset();
        --loopDepth_;
    };
    h.status = [this](const std::string& m) { status(toQ(m)); };
    h.clearStatus = [this] { clearStatus(); };
    return h;
}

void MainLib::init() {
    Hold hold(*this);
    menu1Click();
}

void MainLib::hold() {
    ++holds_;
}

// Only the release that brings the count to zero acts, and only after a refused close: from 2 to 1
// nothing happens. The close is queued, so it runs once the routine that let go has returned to
// the event loop.
void MainLib::release() {
    if (--holds_ > 0 || !closePending_) return;
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

// Adds to the widget just the nodes it lacks. Nodes count from 1 and items_ from 0, so node i is
// items_[i - 1]; with 40 items and 55 nodes, 41 to 55 are made. A parent needs a lower number than
// its children, as its item is looked up at once.
void MainLib::syncTree() {
    const TreeModel& m = library_->tree();
    syncing_ = true;
    // In a new generation the old numbers no longer hold. clear deletes the items, so the pointers
    // in items_ have to go with them.
    if (treeGeneration_ != m.generation()) {
        tree_->clear();
        items_.clear();
        treeGeneration_ = m.generation();
    }
    QList<QTreeWidgetItem*> roots;
    std::vector<int> expand;
    for (int i = int(items_.size()) + 1; i <= m.count(); ++i) {
        const TreeNode& n = m.node(i);
        auto* item = new QTreeWidgetItem;
        item->setText(0, toQText(n.text));
        item->setIcon(0, nodeIcon(n));
        item->setData(0, Qt::UserRole, i);
        if (n.parent == 0) {
            roots.append(item);
        } else {
            items_[size_t(n.parent - 1)]->addChild(item);
            if (expand.empty() || expand.back() != n.parent) expand.push_back(n.parent);
        }
        items_.push_back(item);
    }
    // Expanding waits until the roots are added, because an item outside a tree widget cannot be
    // expanded.
    if (!roots.isEmpty()) tree_->addTopLevelItems(roots);
    for (int p : expand)
        items_[size_t(p - 1)]->setExpanded(true);
    if (const int s = m.selected(); s > 0 && size_t(s) <= items_.size()) {
        tree_->setCurrentItem(items_[size_t(s - 1)]);
        tree_->scrollToItem(items_[size_t(s - 1)]);
    }
    syncing_ = false;
}

void MainLib::menu1Click() {
    setBackground("image\\back_lib.jpg");
    pageframe_->setCurrentWidget(page1_);
    const ShowResult r = library_->menu1(loopHooks(bar_));
    syncTree();
    showResult(r);
    tree_->setFocus();
}

void MainLib::MENU3Click() {
    setBackground("image\\back_search.jpg");
    pageframe_->setCurrentWidget(page2_);
    searchPage_->pageShown();
}

void MainLib::nodeClick(int node) {
    const ShowResult r = library_->nodeClick(node);
    syncTree();
    showResult(r);
}

void MainLib::combo1Change(int index) {
    const ShowResult r = library_->changeCategory(fromQ(combo1_->itemText(index)), loopHooks(bar_));
    syncTree();
    showResult(r);
    tree_->setFocus();
}

// Enter sets the start back to "0" and searches from the beginning; the button keeps titleStart_
// and goes on from there.
void MainLib::searchVarEnter() {
    titleStart_ = "0";
    titleSearch();
}

void MainLib::startSeachClick() {
    titleSearch();
}

// search moves titleStart_ on. If it comes back unchanged, the tree, the view and the focus stay
// as they were.
void MainLib::titleSearch() {
    const std::string before = titleStart_;
    const ShowResult r = library_->search(fromQText(searchVar_->text()), titleStart_, loopHooks());
    if (titleStart_ == before) return;
    syncTree();
    showResult(r);
    tree_->setFocus();
}

void MainLib::zoom(Zoom label) {
    zoom_ = QString::fromStdString(tavorin::zoomValue(zoom_.toStdString(), label));
    web_->setZoomPercent(zoom_.toInt());
}

// Hands the page over through state_, which is filled before openHelpMain2. On the search page
// that is the view's address; on the library page, header and body are written to TempFileHtml1
// and its name is passed.
void MainLib::maxWebPageClick() {
    state_.BackForwardHelp = fromQText(web_->bodyOuterHtml());
    if (searchPageActive()) {
        // Encoded, so that the address survives the trip through the reader's code page.
        state_.help_n = web_->url().toString(QUrl::FullyEncoded).toStdString();
    } else {
        writeTempPage(state_.TempFileHtml1, enlargedPageText(state_.html_header, state_.BackForwardHelp),
                      tempDirectory());
        state_.help_n = state_.TempFileHtml1;
    }
    openHelpMain2();
}

// popup returns at once and the menu deletes itself on closing. With a button 40 wide and a menu
// 200 wide, x is -160 and both right edges meet at 40.
void MainLib::lookClick() {
    const HotSpot* button = hotSpot("look");
    QMenu* menu = lookMenu(this);
    // Right to left, the menu's right edge lies under the button's.
    menu->popup(button->mapToGlobal(QPoint(button->width() - menu->sizeHint().width(), button->height())));
}

bool MainLib::normaliseFindTerm() {
    findTerm_ = findTerm(fromQText(text1_->text()));
    if (!findTerm_.empty()) return true;
    status(ui("عبارت جستجو خالي مي باشد"));
    return false;
}

void MainLib::firstFind() {
    if (!web_->find(toQText(findTerm_), true)) status(ui("چنين عبارتي در متن ذيل وجود ندارد"));
    // Set whether or not there was a match: from now on the button asks for a further match, while
    // Enter in the box begins again.
    findStarted_ = true;
    hotSpot("SearchMatn")->setToolTip(ui("تکرار جستجو"));
}

void MainLib::text1Enter() {
    if (normaliseFindTerm()) firstFind();
}

void MainLib::searchMatnClick() {
    if (!normaliseFindTerm()) return;
    if (!findStarted_) {
        firstFind();
        return;
    }
    if (!web_->find(toQText(findTerm_), false)) status(ui("اين عبارت ديگر وجود ندارد"));
}

// Reached when no child has taken the key; the two text boxes keep Escape to themselves in
// eventFilter.
void MainLib::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool MainLib::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !qobject_cast<QLineEdit*>(watched))
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter is taken here so that the key goes no further: passed on to the window it would clear
    // the status message it has just caused.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (watched == searchVar_) handle("Search_var", "KeyPress", [&] { searchVarEnter(); });
        if (watched == text1_) handle("Text1", "KeyPress", [&] { text1Enter(); });
        return true;
    }
    // The text boxes do not close the window with Escape.
    return key == Qt::Key_Escape || QWidget::eventFilter(watched, event);
}

void MainLib::closeEvent(QCloseEvent* event) {
    if (holds_ > 0) {
        // A routine of the window is still under way: a running loop is asked to stop, pages being made
        // for the printer are dropped when ready, and the window closes once the routine has ended.
        closePending_ = true;
        // This window's loops and a search on the search page are stopped through the same flag.
        if (loopRunning() || searchPage_->searching()) state_.addam = true;
        printer_->abandon();
        event->ignore();
        return;
    }
    // Closing can be asked for again, but the final work runs once. leavePage comes first, while
    // the view can still give its place.
    if (!closing_) {
        closing_ = true;
        guard(routineName("main_lib", "Unload"), [&] {
            leavePage();
            // A failed unload is an error only if there is a last-book file to write; with an
            // empty name it is passed over.
            if (!library_->unload() && !state_.lastbook.empty())
                throw ReaderError(errc::IoFailed,
                                  "cannot write the last-book file " + textPath(state_.lastbook).string());
        });
    }
    QWidget::closeEvent(event);
}

// The tree is filled by init once the window exists, not in the constructor; without a window
// there is nothing to fill.
void openMainLib() {
    MainLib* w = openModelessForm<MainLib>("main_lib");
    if (!w) return;
    guard(routineName("main_lib", "Init"), [&] { w->init(); });
}

} // namespace tavorin
