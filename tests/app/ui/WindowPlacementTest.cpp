/*
 * Checks how window positions travel between widgets and the "WinPos" section of a settings file.
 * A position is a text of ten integers: the tests read index 1 as the show state (1 normal, 3
 * maximised) and indexes 6 to 9 as left, top, right and bottom. Some tests store a value with
 * SaveWinPos, others write the text by hand, and RestoreWinPos then applies it to a fresh widget
 * whose geometry is compared. Every TempSettings has a folder of its own, so no stored value
 * reaches another case. The last part looks up windows by object name.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "UiTestSupport.h"
#include "app/ui/WindowPlacement.h"

namespace {

using vek::ui::FormatWinPos;
using vek::ui::ParseWinPos;
using vek::ui::RestoreWinPos;
using vek::ui::SaveWinPos;
using vek::uitest::TempSettings;

// Accepted texts may differ in spaces and tabs, yet format back to one single-spaced form. Nine or
// eleven numbers, "2x0", "22.5" and an empty text must all be refused, not read in part.
TEST(WinPosText, ParsesExactlyTenIntegers) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"0 1 -1 -1 -1 -1 10 20 310 220", true},    {"  0  1 -1 -1 -1 -1 10 20 310 220  ", true},
        {"0\t1 -1 -1 -1 -1 10 20 310 220", true},   {"0 1 -1 -1 -1 -1 10 20 310", false},
        {"0 1 -1 -1 -1 -1 10 20 310 220 5", false}, {"0 1 -1 -1 -1 -1 10 20 310 2x0", false},
        {"0 1 -1 -1 -1 -1 10 20 310 22.5", false},  {"", false},
    };
    for (const Case& c : cases) {
        auto p = ParseWinPos(c.text);
        EXPECT_EQ(p.has_value(), c.ok) << c.text;
        // A text accepted against expectation has already failed above, so its formatted form is
        // not compared as well.
        if (p && c.ok) {
            EXPECT_EQ(FormatWinPos(*p), "0 1 -1 -1 -1 -1 10 20 310 220") << c.text;
        }
    }
}

TEST(WinPos, SavedPlacementIsRestoredOnAnotherWindow) {
    TempSettings s;
    QWidget a;
    a.setGeometry(40, 60, 300, 200);
    a.show();
    SaveWinPos(&a, &s.ini(), "vekpF");
    auto stored = ParseWinPos(s.ini().ReadString("WinPos", "vekpF", ""));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((*stored)[1], 1);
    // The stored right and bottom are left plus width and top plus height, unlike QRect::right(),
    // which is one less. A width of 300 therefore shows as a difference of exactly 300.
    EXPECT_EQ((*stored)[8] - (*stored)[6], 300);
    EXPECT_EQ((*stored)[9] - (*stored)[7], 200);

    QWidget b;
    b.setGeometry(0, 0, 100, 100);
    RestoreWinPos(&b, &s.ini(), "VEKPF");  // keys compare without case
    EXPECT_EQ(b.geometry(), a.geometry());
}

TEST(WinPos, MaximisedWindowKeepsItsNormalRectangleAndState) {
    TempSettings s;
    QWidget a;
    a.setGeometry(50, 50, 320, 240);
    a.show();
    a.showMaximized();
    // Lets pending window events be handled, so that the maximised state has settled before it is
    // saved.
    QApplication::processEvents();
    SaveWinPos(&a, &s.ini(), "veksF");
    auto stored = ParseWinPos(s.ini().ReadString("WinPos", "veksF", ""));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((*stored)[1], 3);
    // The width is still the 320 given before maximising, not that of the screen, so the window
    // has a size to return to.
    EXPECT_EQ((*stored)[8] - (*stored)[6], 320);

    QWidget b;
    RestoreWinPos(&b, &s.ini(), "veksF");
    EXPECT_TRUE(b.windowState() & Qt::WindowMaximized);
}

// The three values are one number short, not numbers at all, and a rectangle whose right edge (10)
// lies left of its left edge (300).
TEST(WinPos, UnusableValuesLeaveTheDesignedPosition) {
    const char* values[] = {"1 1 -1 -1 -1 -1 10 20 310", "garbage", "0 1 -1 -1 -1 -1 300 20 10 220"};
    for (const char* v : values) {
        TempSettings s;
        s.ini().WriteString("WinPos", "vekLstF", v);
        QWidget w;
        w.setGeometry(11, 22, 333, 244);
        RestoreWinPos(&w, &s.ini(), "vekLstF");
        EXPECT_EQ(w.geometry(), QRect(11, 22, 333, 244)) << v;
        w.show();  // a position the window was given stays on show
        EXPECT_EQ(w.geometry(), QRect(11, 22, 333, 244)) << v;
    }
}

// Only a window with neither a usable stored value nor a position of its own is centred. The
// stored case "40 60 340 260" must give a 300 by 200 window at (40, 60), overriding the 100 by 100
// it was resized to.
TEST(WinPos, AWindowNobodyPlacedIsCentredFullyOnScreenOnItsFirstShow) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* what;
        const char* stored;
        QSize size;
        QRect expected;  // empty: centred
    } cases[] = {
        {"nothing stored", "", QSize(300, 200), {}},
        {"an unusable value", "0 1 -1 -1 -1 -1 300 20 10 220", QSize(300, 200), {}},
        {"larger than the screen", "", area.size() + QSize(300, 200), {}},
        {"a stored placement", "0 1 -1 -1 -1 -1 40 60 340 260", QSize(100, 100), QRect(40, 60, 300, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempSettings s;
        s.ini().WriteString("WinPos", "vekpF", c.stored);
        QWidget w;
        w.resize(c.size);
        RestoreWinPos(&w, &s.ini(), "vekpF");
        w.show();
        const QRect frame = w.frameGeometry();
        EXPECT_TRUE(area.contains(frame));
        if (c.expected.isEmpty()) {
            // The two pixels allow for the rounding of centres to whole pixels.
            EXPECT_LE((frame.center() - area.center()).manhattanLength(), 2);
            // What the window system's frame adds around the contents. The frame as a whole is
            // limited to the screen, so the oversized window must end up exactly as large as the
            // available area.
            const QSize border = frame.size() - w.size();
            EXPECT_EQ(frame.size(), (c.size + border).boundedTo(area.size()));
        } else {
            EXPECT_EQ(w.geometry(), c.expected);
        }
        // Later shows leave the window where the user put it.
        w.hide();
        // A spot away from the centre, so that centring again on the second show would be noticed.
        w.move(area.topLeft() + QPoint(5, 7));
        w.show();
        EXPECT_EQ(w.pos(), area.topLeft() + QPoint(5, 7));
    }
}

TEST(WinPos, NoStoreDoesNothing) {
    QWidget w;
    w.setGeometry(11, 22, 333, 244);
    SaveWinPos(&w, nullptr, "vekpF");
    RestoreWinPos(&w, nullptr, "vekpF");
    EXPECT_EQ(w.geometry(), QRect(11, 22, 333, 244));
}

// The rectangle is 300 by 200 and far outside the screen. Its size must survive the move; here
// some overlap with the screen is enough.
TEST(WinPos, RectangleOffAllScreensIsBroughtBack) {
    TempSettings s;
    s.ini().WriteString("WinPos", "vekpF", "0 1 -1 -1 -1 -1 20000 20000 20300 20200");
    QWidget w;
    RestoreWinPos(&w, &s.ini(), "vekpF");
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.intersects(w.geometry()));
    EXPECT_EQ(w.geometry().size(), QSize(300, 200));
}

TEST(FormExists, FindsWindowsByNameWithoutCaseShownOrHidden) {
    // Made on the heap so that it can be deleted midway, after which its name must no longer be
    // found.
    auto* hidden = new QWidget;
    hidden->setObjectName("vekPlF");
    QWidget shown;
    shown.setObjectName("AboutF");
    shown.show();
    // Has a parent, so it is no window and its name must not be found. Declared after shown, it is
    // destroyed first; otherwise the parent would delete an object on the stack.
    QWidget child(&shown);
    child.setObjectName("notAWindow");

    EXPECT_TRUE(vek::ui::FormExists("VEKPLF"));
    EXPECT_TRUE(vek::ui::FormExists("aboutf"));
    EXPECT_EQ(vek::ui::FindForm("aboutF"), &shown);
    EXPECT_FALSE(vek::ui::FormExists("notAWindow"));
    EXPECT_FALSE(vek::ui::FormExists("vekPl"));
    delete hidden;
    EXPECT_FALSE(vek::ui::FormExists("vekPlF"));
}

}  // namespace

// Stricter than the overlap test above: the whole rectangle must end up inside the available area.
TEST(WinPos, WindowOverTheScreenEdgeIsBroughtFullyOnScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect cases[] = {
        QRect(area.right() - 100, area.top() + 10, 300, 200),   // over the right edge
        QRect(area.left() - 50, area.bottom() - 60, 300, 200),  // over the left and bottom edges
        QRect(area.left() + 5, area.top() + 5, area.width() + 400, area.height() + 300),  // larger than the screen
    };
    for (const QRect& r : cases) {
        TempSettings s;
        // Right and bottom are written as left plus width and top plus height. With an area from 0
        // to 999 across, the first case is stored as 899 to 1199 and has to move left.
        s.ini().WriteString("WinPos", "vekpF",
                            QString("0 1 -1 -1 -1 -1 %1 %2 %3 %4")
                                .arg(r.left())
                                .arg(r.top())
                                .arg(r.left() + r.width())
                                .arg(r.top() + r.height())
                                .toStdString());
        QWidget w;
        RestoreWinPos(&w, &s.ini(), "vekpF");
        EXPECT_TRUE(area.contains(w.geometry())) << r.x() << "," << r.y();
        // Width and height are limited separately, so a rectangle that fits keeps its size and
        // only the oversized one shrinks to the area.
        EXPECT_EQ(w.geometry().size(), r.size().boundedTo(area.size())) << r.x() << "," << r.y();
    }
}
