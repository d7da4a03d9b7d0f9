/*
 * Shows the built-in HTML guide in a window with navigation and a search field. One shared window
 * serves all callers and is created on first use. Requests for a topic become a jump to an anchor
 * named "topic-" and a number, and unknown topics lead to the contents. Links are handled by the
 * window itself, which keeps guide pages inside and passes other addresses to the system.
 */
#include "HelpWindow.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>

#include "Desktop.h"
#include "UiResources.h"
#include "WindowPlacement.h"

namespace vek::ui {

namespace {
// The browser takes this qrc: address, while QFile needs the ":/" form used in guideText(); both
// must name the same file.
const QString kGuide = QStringLiteral("qrc:/vek/help/guide.html");

QString guideText() {
    EnsureUiResources();
    QFile f(QStringLiteral(":/vek/help/guide.html"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}  // namespace

bool HelpWindow::TopicExists(int topic) {
    // The guide is read once and kept. If it could not be opened the text stays empty, no topic is
    // found, and showTopic falls back to the contents.
    static const QString text = guideText();
    // The closing quote belongs to the pattern: without it topic 1 would also match "topic-12".
    return text.contains(QStringLiteral("name=\"topic-%1\"").arg(topic));
}

HelpWindow* HelpWindow::Instance() {
    // The QPointer turns null when the window is deleted, so the next call creates a new one
    // instead of returning a dangling pointer.
    static QPointer<HelpWindow> window;
    if (!window) window = new HelpWindow;
    return window;
}

HelpWindow::HelpWindow() {
    EnsureUiResources();
    setObjectName(QStringLiteral("HelpF"));
    setWindowTitle(QStringLiteral("vekWarp Help"));
    resize(760, 620);
    PlaceOnFirstShow(this);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    // Stops the browser from following links by itself; the anchorClicked handler below decides
    // where each one goes.
    browser_->setOpenLinks(false);
    // The guide is a printed page in every window style.
    browser_->setStyleSheet(
        QStringLiteral("QTextBrowser { background: #ffffff; color: #1a1a1a; selection-background-color: #3a78b0;"
                       " selection-color: #ffffff; }"));
    browser_->document()->setDefaultStyleSheet(QStringLiteral("a { color: #1f5fa8; }"));
    // Links inside the guide stay here; addresses elsewhere go to the
    // system's browser.
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.isRelative() || url.scheme() == QLatin1String("qrc"))
            browser_->setSource(browser_->source().resolved(url));
        else
            OpenWithSystem(url);
    });
    setCentralWidget(browser_);

    auto* bar = addToolBar(QStringLiteral("Navigation"));
    bar->setMovable(false);
    QAction* back = bar->addAction(QStringLiteral("Back"), browser_, &QTextBrowser::backward);
    QAction* forward = bar->addAction(QStringLiteral("Forward"), browser_, &QTextBrowser::forward);
    // Both start disabled because there is no history yet; the browser's signals switch them from
    // then on.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    bar->addAction(QStringLiteral("Contents"), this, &HelpWindow::showContents);
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral(" Search: "), bar));
    searchEdit_ = new QLineEdit(bar);
    searchEdit_->setObjectName(QStringLiteral("helpSearch"));
    searchEdit_->setPlaceholderText(QStringLiteral("word or phrase"));
    searchEdit_->setMaximumWidth(220);
    searchEdit_->setClearButtonEnabled(true);
    connect(searchEdit_, &QLineEdit::returnPressed, this, [this] { find(searchEdit_->text()); });
    bar->addWidget(searchEdit_);

    browser_->setSource(QUrl(kGuide));
}

void HelpWindow::present() {
    show();
    raise();
    activateWindow();
}

void HelpWindow::showTopic(int topic) {
    if (topic == HelpTopic::Contents || !TopicExists(topic)) {
        showContents();
        return;
    }
    QUrl url(kGuide);
    // Topic 12, for example, gives the guide's address followed by "#topic-12".
    url.setFragment(QStringLiteral("topic-%1").arg(topic));
    browser_->setSource(url);
    browser_->scrollToAnchor(url.fragment());
    present();
}

// Does not check that the anchor exists and never calls showTopic, so the fallback from there
// cannot loop.
void HelpWindow::showContents() {
    QUrl url(kGuide);
    url.setFragment(QStringLiteral("topic-%1").arg(HelpTopic::Contents));
    browser_->setSource(url);
    browser_->scrollToAnchor(url.fragment());
    present();
}

void HelpWindow::showSearch(const QString& keyword) {
    present();
    searchEdit_->setFocus();
    // With no keyword the previous search stays in the field, selected, so typing replaces it.
    searchEdit_->selectAll();
    if (!keyword.isEmpty()) {
        searchEdit_->setText(keyword);
        find(keyword);
    }
}

// Searches onward from the cursor and selects the match, so repeating a search steps through the
// occurrences and then starts again at the first. Returns false for empty text or when the second
// pass from the top finds nothing either.
bool HelpWindow::find(const QString& text) {
    if (text.isEmpty()) return false;
    if (browser_->find(text)) return true;
    QTextCursor top(browser_->document());
    browser_->setTextCursor(top);  // wrap round to the first occurrence
    return browser_->find(text);
}

void ShowHelpTopic(int topic) { HelpWindow::Instance()->showTopic(topic); }
void ShowHelpContents() { HelpWindow::Instance()->showContents(); }

}  // namespace vek::ui
