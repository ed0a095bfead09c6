#include "reader/library/search_page.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/hot_spot.h"
#include "reader/helpers/msgbox.h"
#include "reader/helpers/path_text.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/reading_look.h"
#include "reader/helpers/text.h"
#include "reader/helpers/web_browser.h"
#include "reader/library/main_lib_core.h"
#include "reader/library/main_lib_layout.h"
#include "reader/library/node_click.h"
#include "reader/library/progress_window.h"
#include "reader/library/reading_places.h"
#include "reader/library/reading_view.h"
#include "reader/library/result_page.h"
#include "reader/library/search_page_core.h"
#include "reader/library/tree_icons.h"
#include "reader/platform/user_state.h"
#include "reader/startup/app_window.h"
#include "reader/startup/guard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWebEngineView>

#include <algorithm>
#include <exception>

namespace tavorin {

namespace {

constexpr int kKeyRole = Qt::UserRole;
constexpr int kTagRole = Qt::UserRole + 1;
// How often the scan lets key presses and painting through: once a frame. Results found meanwhile
// go into the tree as one batch, and the progress window shows the latest figures.
constexpr int kFrameMs = 16;

// The chapters a scan could not read: how many, and the first.
struct UnreadInScan {
    uint32_t first = 0;
    int count = 0;
    bool empty() const { return count == 0; }
};

// The address of a page file (named by a reader text) with the fragment.
QUrl pageAddress(const std::string& path) {
    return toQUrl(fileUrl(textPath(path)) + "#top");
}

} // namespace

SearchPage::SearchPage(SearchHost& host, QWidget* parent) : QWidget(parent), host_(host) {
    setObjectName("SearchPage");
    setLayoutDirection(Qt::RightToLeft);
    // Places as the browser's layout table gives them, inside the page frame.
    const layout::Window& L = layout::kMainLibLayout;
    const QPoint frame = toQRect(layoutItem(L, "Pageframe1").rect).topLeft();
    auto place = [&](QWidget* w, const char* name) {
        w->setGeometry(toQRect(layoutItem(L, name).rect).translated(-frame));
    };
    auto applyFont = [&](QWidget* w) { applyTreeFont(w, host_.state()._printer); };

    Search_var_ = new QLineEdit(this);
    Search_var_->setObjectName("Search_var");
    // Right to left whatever is typed, as the other text boxes of the window.
    Search_var_->setLayoutDirection(Qt::RightToLeft);
    place(Search_var_, "Page2.Search_var");
    applyFont(Search_var_);
    followTheme(Search_var_);
    Search_var_->installEventFilter(this);

    // Two buttons without captions (the background picture labels them); none chosen at first, and an
    // exclusive group never returns to that state.
    Optiongroup1_ = new QWidget(this);
    Optiongroup1_->setObjectName("Optiongroup1");
    const QRect r1 = toQRect(layoutItem(L, "Page2.Optiongroup1.Option1").rect).translated(-frame);
    const QRect r2 = toQRect(layoutItem(L, "Page2.Optiongroup1.Option2").rect).translated(-frame);
    Optiongroup1_->setGeometry(r1.united(r2));
    modes_ = new QButtonGroup(Optiongroup1_);
    for (int id : {1, 2}) {
        auto* b = new QRadioButton(Optiongroup1_);
        b->setObjectName(QString("Option%1").arg(id));
        b->setGeometry((id == 1 ? r1 : r2).translated(-Optiongroup1_->pos()));
        modes_->addButton(b, id);
    }

    Contor_ = new QLabel(this);
    Contor_->setObjectName("Contor");
    place(Contor_, "Page2.Contor");

    asYouType_ = new QCheckBox(QString::fromUtf8(layoutItem(L, "Page2.AsYouType").caption), this);
    asYouType_->setObjectName("AsYouType");
    asYouType_->setLayoutDirection(Qt::RightToLeft);
    asYouType_->setFocusPolicy(Qt::NoFocus);
    place(asYouType_, "Page2.AsYouType");
    asYouType_->setChecked(loadSearchPageChoices(userStateFolder()).asYouType);
    connect(asYouType_, &QCheckBox::toggled, this, [this](bool on) {
        saveSearchPageChoices(userStateFolder(), {on});
        if (on) scheduleTypedSearch();
    });
    connect(Search_var_, &QLineEdit::textEdited, this, [this] {
        if (asYouType_->isChecked()) scheduleTypedSearch();
    });
    connect(modes_, &QButtonGroup::idClicked, this, [this] {
        if (asYouType_->isChecked()) scheduleTypedSearch();
    });

    StartSeach_ = new HotSpot(layoutItem(L, "Page2.StartSeach"), host_.paths(), this);
    StartSeach_->move(StartSeach_->pos() - frame);
    startseach21_ = StartSeach_->hover();
    if (startseach21_) startseach21_->move(StartSeach_->pos());
    StartSeach_->setToolTip(QString());
    resultIcon_ = host_.image("pen");
    const QIcon selected = host_.image("pencil");
    for (const QSize& size : selected.availableSizes())
        resultIcon_.addPixmap(selected.pixmap(size), QIcon::Selected);
    connect(StartSeach_, &HotSpot::clicked, this, [this] {
        if (typing_)
            enterWaiting_ = true; // the search as typed ends, and this one follows
        else if (!searching_)
            guard(routineName("StartSeach", "Click"), [&] { startSeachClick(); });
    });

    TreeView_ = new QTreeWidget(this);
    TreeView_->setObjectName("TreeView");
    TreeView_->setHeaderHidden(true);
    TreeView_->setRootIsDecorated(false);
    // Results run to hundreds of thousands of rows: one row height for all, no per-row measuring.
    TreeView_->setUniformRowHeights(true);
    TreeView_->setLayoutDirection(Qt::RightToLeft);
    TreeView_->setStyleSheet("QTreeView { background: white; }");
    markLabelsOnly(TreeView_);
    followTheme(TreeView_);
    place(TreeView_, "Page2.TreeView");
    applyFont(TreeView_);
    TreeView_->installEventFilter(this);
    onNodeClick(
        TreeView_,
        [this](QTreeWidgetItem* node) {
            guard(routineName("TreeView", "NodeClick"), [&] { nodeClick(node); });
        },
        [this] { return reselecting_; });
}

SearchPage::~SearchPage() {
    qDeleteAll(retired_);
}

int SearchPage::optionValue() const {
    const int id = modes_->checkedId();
    return id < 0 ? 0 : id;
}

bool SearchPage::eventFilter(QObject* watched, QEvent* event) {
    if (searching_ && !typing_) {
        // While the scan runs, Escape runs run_esc and other input waits (a click could close the
        // window under the scan).
        if (holdInputDuringLoop(watched, event, [this] { host_.run_esc(); })) return true;
    }
    if (watched == Search_var_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Taken here so that the key goes no further (it would clear the status message it causes).
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (typing_) {
                enterWaiting_ = true; // the search as typed ends, and searchmain follows
                return true;
            }
            guard(routineName("Search_var", "KeyPress"), [&] { searchVarEnter(); });
            return true;
        }
        if (key == Qt::Key_Escape) return true; // the search box does not close the window
    } else if (watched == TreeView_ && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        host_.closeWindow();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// A result node holds its record number and title only; what the tree asks of it (text, key, tag,
// pictures) is made when asked, for the rows on screen. A search of a hundred thousand results then
// costs the tree one small object a result.
class ResultNode final : public QTreeWidgetItem {
public:
    ResultNode(uint32_t recno, std::string title, QIcon icon)
        : QTreeWidgetItem(UserType), recno_(recno), title_(std::move(title)), icon_(std::move(icon)) {}

    QVariant data(int column, int role) const override {
        if (column == 0) switch (role) {
            case Qt::DisplayRole:
                return toQText(title_);
            case Qt::DecorationRole:
                return icon_;
            case kKeyRole:
                return QString::fromStdString(resultKey(recno_));
            case kTagRole:
                return QString::number(recno_);
            default:
                break;
            }
        return QTreeWidgetItem::data(column, role);
    }

private:
    uint32_t recno_;
    std::string title_;
    QIcon icon_;
};

void SearchPage::clearResults() {
    // The tree lets go of the old nodes at once; freeing them waits until the new results are shown.
    const bool scheduled = !retired_.isEmpty();
    retired_ += TreeView_->invisibleRootItem()->takeChildren();
    if (!scheduled && !retired_.isEmpty())
        QTimer::singleShot(100, this, [this] { qDeleteAll(std::exchange(retired_, {})); });
}

void SearchPage::searchVarEnter() {
    searchmain();
}

void SearchPage::startSeachClick() {
    searchmain();
}

void SearchPage::searchmain() {
    if (searching_) return;
    struct Hold {
        SearchHost& host;
        explicit Hold(SearchHost& h) : host(h) { host.hold(); }
        ~Hold() { host.release(); }
    } hold(host_);
    SharedState& st = host_.state();
    clearResults();
    fulltext::Query q = fulltext::makeQuery(fromQText(Search_var_->text()), optionValue());
    if (q.term.empty()) {
        host_.showStatus(ui("عبارت جستجو خالي مي باشد"));
        return;
    }
    query_ = std::move(q);
    st.WORD_HTML = query_.words;
    Contor_->setText("0");
    st.addam = false;

    QPointer<ProgressWindow> progress = new ProgressWindow(ui(" سيستم در حال جستجو "));
    progress->open();
    fulltext::ScanSummary summary;
    std::exception_ptr failure;
    UnreadInScan skipped;
    {
        // Escape runs run_esc from here until the scan has ended; key presses reach it because the
        // scan lets events through regularly.
        searching_ = true;
        qApp->installEventFilter(this);
        struct EndOfScan {
            SearchPage* page;
            ~EndOfScan() {
                qApp->removeEventFilter(page);
                page->searching_ = false;
            }
        } endOfScan{this};
        QCoreApplication::processEvents();

        try {
            summary = runScan([&] { return st.addam; },
                              [&](int percent, const std::string& text) {
                                  if (progress) progress->update(percent, toQ(text));
                              },
                              [&](uint32_t recno, const std::string& why) {
                                  if (skipped.empty()) skipped = UnreadInScan{recno};
                                  ++skipped.count;
                                  report(ReaderError(errc::TableCorrupt, why), "SEARCHMAIN");
                              });
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // The trap answers a failure once input reaches the reader again (it may ask the user).
    const bool ran = !failure || guard("SEARCHMAIN", [&] { std::rethrow_exception(failure); });
    summary.count = TreeView_->topLevelItemCount();

    if (progress) progress->complete(summary.cancelled || !ran ? ui("انصراف") : ui("اتمام"));
    Contor_->setText(QString::number(summary.count));
    if (!skipped.empty()) {
        ChapterTable& chapters = host_.catalogue().chapters();
        const std::string title = chapters.go(skipped.first) ? std::string(alltrim(chapters.name())) : "";
        chapters.goEnd(); // where the scan leaves the table
        msgbox(toQText(fulltext::unreadInScanText(skipped.count, skipped.first, title)), 48, ui("جستجو"));
    }
    if (summary.count == 0) {
        msgbox(ui("هيچ موردي يافت نشد"), 16, ui("جستجو"));
        host_.putContent(QString());
    }
}

fulltext::ScanSummary SearchPage::runScan(const std::function<bool()>& stop,
                                          std::function<void(int, const std::string&)> progress,
                                          std::function<void(uint32_t, const std::string&)> skipped) {
    // Results wait here until the next frame; the tree takes each batch in one insertion.
    QList<QTreeWidgetItem*> batch;
    int percent = 0;
    std::string text;
    auto flush = [&] {
        if (!batch.isEmpty()) TreeView_->addTopLevelItems(std::exchange(batch, {}));
        if (progress && !text.empty()) progress(percent, text);
    };
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    fulltext::ScanHooks hooks;
    hooks.found = [&](const fulltext::Hit& hit) {
        batch.append(new ResultNode(hit.recno, hit.title, resultIcon_));
        percent = hit.percent;
        text.assign(hit.text);
    };
    hooks.skipped = std::move(skipped);
    hooks.cancelled = [&] {
        if (sinceFrame.elapsed() >= kFrameMs) {
            flush();
            QCoreApplication::processEvents();
            sinceFrame.restart();
        }
        return stop();
    };
    hooks.pollInterval = std::chrono::milliseconds(kFrameMs);
    fulltext::ScanOptions options;
    options.threads = 0; // as many as the reader may use CPUs
    if (!indexOpened_) {
        indexOpened_ = true;
        index_ = fulltext::SearchIndex::openBeside(host_.catalogue().chapters());
    }
    options.index = index_.get();
    fulltext::ScanSummary summary;
    try {
        summary = fulltext::scan(host_.catalogue().chapters(), query_, hooks, options);
    } catch (...) {
        flush();
        throw;
    }
    // The last figures shown are the exact ones.
    flush();
    return summary;
}

void SearchPage::scheduleTypedSearch() {
    if (searching_) {
        if (typing_) typedAgain_ = true; // the one running ends, and the next starts after it
        return;
    }
    QTimer::singleShot(0, this, [this] {
        if (searching_) {
            if (typing_) typedAgain_ = true;
            return;
        }
        guard(routineName("Search_var", "Change"), [&] { typedSearch(); });
    });
}

void SearchPage::typedSearch() {
    struct Hold {
        SearchHost& host;
        explicit Hold(SearchHost& h) : host(h) { host.hold(); }
        ~Hold() { host.release(); }
    } hold(host_);
    clearResults();
    fulltext::Query q = fulltext::makeQuery(fromQ(Search_var_->text()), optionValue());
    if (q.term.empty()) {
        Contor_->setText(QString());
        return;
    }
    query_ = std::move(q);
    host_.state().WORD_HTML = query_.words;
    std::exception_ptr failure;
    {
        searching_ = typing_ = true;
        typedAgain_ = false;
        struct End {
            SearchPage* page;
            ~End() { page->searching_ = page->typing_ = false; }
        } end{this};
        try {
            // Chapters that cannot be read are said by the search that Enter starts.
            runScan([this] { return typedAgain_ || enterWaiting_; }, nullptr, nullptr);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    Contor_->setText(QString::number(TreeView_->topLevelItemCount()));
    if (failure) guard(routineName("Search_var", "Change"), [&] { std::rethrow_exception(failure); });
    if (enterWaiting_) {
        enterWaiting_ = typedAgain_ = false;
        QTimer::singleShot(0, this, [this] { guard("SEARCHMAIN", [&] { searchmain(); }); });
    } else if (typedAgain_) {
        typedAgain_ = false;
        scheduleTypedSearch();
    }
}

void SearchPage::nodeClick(QTreeWidgetItem* node) {
    if (!node) return;
    const QString tag = node->data(0, kTagRole).toString();
    if (tag.isEmpty()) return;
    openResult(tag.toUInt(), query_, optionValue());
}

bool SearchPage::openResult(uint32_t recno, const fulltext::Query& query, int option,
                            std::optional<qint64> place) {
    Catalogue& cat = host_.catalogue();
    if (!cat.chapters().go(recno)) return false;
    host_.leavingPage();
    SharedState& st = host_.state();
    std::string page;
    try {
        page = resultpage::resultPageText(st.html_header, cat.books(), cat.chapters(), query, option,
                                          fileUrl(host_.paths().baseDir()));
    } catch (const UnreadableChapter& e) {
        // The page says the chapter cannot be read (not the previous page); the log says why.
        page = pageText(st.html_header, unreadableChapterBody(cat.chapters().name(), e));
        report(e, routineName("TreeView", "NodeClick"));
    }
    const int64_t textStart = chapterTextStart(std::string_view(page).substr(st.html_header.size()));
    writeTempPage(st.TempFileHtml2, page, tempDirectory());
    if (WebBrowser* view = host_.webBrowser()) {
        view->navigate(pageAddress(st.TempFileHtml2));
        if (place) view->showPlace(*place);
        if (markHeldAsReference(page)) view->useMarksFonts();
        view->show();
    }
    host_.resultShown(recno, textStart, query, option);
    return true;
}

void SearchPage::pageShown() {
    if (TreeView_->topLevelItemCount() > 0) {
        QTreeWidgetItem* node = TreeView_->currentItem();
        if (!node) node = TreeView_->topLevelItem(0);
        reselecting_ = true;
        TreeView_->setCurrentItem(node);
        reselecting_ = false;
        guard(routineName("MENU3", "Click"), [&] { nodeClick(node); });
    } else {
        host_.putContent(QString());
    }
    Search_var_->setFocus();
}

} // namespace tavorin
