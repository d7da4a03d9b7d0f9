/*
 * Checks the help window against the guide it shows. Some tests drive the window through
 * ShowHelpTopic and then look at the browser's address and scroll position; the others read the
 * HTML itself and compare its contents table, headings and links. ShowHelpTopic takes no window,
 * so the tests reach the one it uses through Instance(), and what one test leaves on show is still
 * there for the next.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>

#include "app/ui/HelpWindow.h"
#include "app/ui/UiResources.h"
#include "app/ui/WindowPlacement.h"

namespace {

using namespace vek::ui;

// The path lies in Qt's resource system, so the resources are made available before the file is
// opened. A failed open is reported but does not stop the test; the text is then empty.
QString guide() {
    EnsureUiResources();
    QFile f(":/vek/help/guide.html");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

// The block holding the heading "N. ..." of a topic, and whether it shows.
bool headingVisible(QTextBrowser* b, int topic) {
    QTextDocument* doc = b->document();
    // Contents is topic 1 and has no number, so a topic's heading number is one less than its id:
    // topic 5 is searched for as "4. ". The blank after the dot matters, because the contents
    // table has a cell holding just "4.", which would otherwise be found first.
    QString prefix = topic == HelpTopic::Contents ? QString("vekWarp user guide") : QString("%1. ").arg(topic - 1);
    for (QTextBlock blk = doc->begin(); blk.isValid(); blk = blk.next()) {
        if (!blk.text().startsWith(prefix)) continue;
        QRectF r = doc->documentLayout()->blockBoundingRect(blk);
        // The block's rectangle is in document coordinates and the scroll value is the document
        // height at the top edge of the view, so the two can be compared directly. One pixel of
        // slack absorbs rounding.
        int top = b->verticalScrollBar()->value();
        return r.top() >= top - 1 && r.bottom() <= top + b->viewport()->height() + 1;
    }
    return false;
}

TEST(HelpWindow, EveryTopicOpensAtItsSection) {
    HelpWindow* w = HelpWindow::Instance();
    w->resize(700, 500);
    const int topics[] = {HelpTopic::Contents,
                          HelpTopic::LoadingData,
                          HelpTopic::LandmarkFiles,
                          HelpTopic::MatrixFiles,
                          HelpTopic::LinksAndSliders,
                          HelpTopic::Consensus,
                          HelpTopic::PrincipalWarps,
                          HelpTopic::ThinPlateSplines,
                          HelpTopic::PartialWarps,
                          HelpTopic::SlidingSemilandmarks,
                          HelpTopic::Comparisons,
                          HelpTopic::SpecimenPlotWindow,
                          HelpTopic::SplineWindow,
                          HelpTopic::PartialWarpsWindow,
                          HelpTopic::MainWindow,
                          HelpTopic::ReportWindow,
                          HelpTopic::PrincipalWarpsWindow,
                          HelpTopic::PlotOptions,
                          HelpTopic::WindowStyles,
                          HelpTopic::SettingsFile,
                          HelpTopic::PlotOutput,
                          HelpTopic::RelativeWarps};
    // visit them out of order so that each jump has to move the view
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < int(std::size(topics)); ++i) {
            // The first pass runs forwards, the second backwards: with 22 topics, i = 0 then picks
            // index 21.
            int topic = topics[pass == 0 ? i : int(std::size(topics)) - 1 - i];
            SCOPED_TRACE(topic);
            EXPECT_TRUE(HelpWindow::TopicExists(topic));
            ShowHelpTopic(topic);
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(w->browser()->source().fragment(), QString("topic-%1").arg(topic));
            EXPECT_TRUE(headingVisible(w->browser(), topic));
        }
    EXPECT_TRUE(FormExists("helpf"));
}

TEST(HelpWindow, ContentsAreNumberedFromOneAndMatchTheHeadings) {
    const QString html = guide();
    // The groups are the printed number, the anchor name and the title.
    static const QRegularExpression row(R"re(<td>(\d+)\.</td><td><a href="#(topic-\d+)">([^<]*)</a>)re");
    int expected = 1;
    for (auto it = row.globalMatch(html); it.hasNext(); ++expected) {
        const QRegularExpressionMatch m = it.next();
        EXPECT_EQ(m.captured(1).toInt(), expected) << m.captured(3).toStdString();
        // The three-argument arg() fills the places in one step, so a percent sign in a title is
        // not taken for another place.
        const QString heading =
            QString(R"re(<a name="%1">%2. %3</a>)re").arg(m.captured(2), m.captured(1), m.captured(3));
        EXPECT_TRUE(html.contains(heading)) << heading.toStdString();
    }
    // The counter starts at 1, so this asks for at least ten rows; a pattern that matched nothing
    // would otherwise pass unnoticed.
    EXPECT_GT(expected, 10);
}

TEST(HelpWindow, ContentsAndUnknownTopicsShowTheTableOfContents) {
    HelpWindow* w = HelpWindow::Instance();
    for (int topic : {HelpTopic::Contents, 0, 999, -3}) {
        // Moves away from the contents first, so that a call that did nothing would be caught.
        ShowHelpTopic(HelpTopic::SettingsFile);
        ShowHelpTopic(topic);
        EXPECT_EQ(w->browser()->source().fragment(), "topic-1") << topic;
        EXPECT_TRUE(headingVisible(w->browser(), HelpTopic::Contents)) << topic;
    }
    ShowHelpTopic(HelpTopic::SettingsFile);
    ShowHelpContents();
    EXPECT_TRUE(headingVisible(w->browser(), HelpTopic::Contents));
}

TEST(HelpWindow, EveryLinkOfTheGuideLeadsToAnAnchor) {
    QString html = guide();
    QSet<QString> anchors;
    static const QRegularExpression nameRe("name=\"([^\"]+)\"");
    for (auto it = nameRe.globalMatch(html); it.hasNext();) anchors.insert(it.next().captured(1));
    static const QRegularExpression hrefRe("href=\"#([^\"]+)\"");
    int links = 0;
    for (auto it = hrefRe.globalMatch(html); it.hasNext(); ++links) {
        QString target = it.next().captured(1);
        EXPECT_TRUE(anchors.contains(target)) << target.toStdString();
    }
    EXPECT_GE(links, 20);
}

TEST(HelpWindow, SearchFindsWordsAndWrapsRound) {
    HelpWindow* w = HelpWindow::Instance();
    w->showSearch();
    EXPECT_TRUE(w->find("semilandmark"));
    EXPECT_EQ(w->browser()->textCursor().selectedText().toLower(), "semilandmark");
    int first = w->browser()->textCursor().position();
    int guard = 0;
    // Each search goes on from the last match, so coming back to the first position proves the
    // wrap. The guard ends the loop after 100 steps if that never happens, and the check below
    // then fails.
    while (w->find("semilandmark") && w->browser()->textCursor().position() != first && ++guard < 100) {}
    EXPECT_EQ(w->browser()->textCursor().position(), first);
    EXPECT_FALSE(w->find("xyzzy-not-in-guide"));
}

}  // namespace
