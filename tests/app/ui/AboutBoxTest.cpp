/*
 * Checks the about box against a settings store that each test makes for itself. The labels come
 * from the Prog section, OK hides the window but keeps it alive, and closing leaves the stored
 * placement alone. Settings have to be written before the box is constructed, because labels and
 * position are read straight after that.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "UiTestSupport.h"
#include "app/ui/AboutBox.h"
#include "app/ui/WindowPlacement.h"

namespace {

using vek::ui::AboutBox;
using vek::uitest::TempSettings;

QString label(const QWidget& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }

TEST(AboutBox, ShowsTheProgKeysOfTheSettings) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys;
        QString name, version, bits, copyright;
    } cases[] = {
        {"all keys",
         {{"ProgName", "vekWarp"}, {"ProgVersion", "2.1.0"}, {"CopyYear", "2025"}, {"Bits", "64 bits"}},
         "vekWarp",
         "Version: 2.1.0",
         "64 bits",
         AboutBox::CopyrightNotice("2025")},
        {"no keys", {}, "", "Version: ", "", AboutBox::CopyrightNotice("")},
    };
    for (const Case& c : cases) {
        TempSettings s;
        for (auto [k, v] : c.keys) s.ini().WriteString("Prog", k, v);
        AboutBox box(&s.ini());
        EXPECT_EQ(box.objectName(), "AboutF");
        EXPECT_EQ(box.windowTitle(), "About");
        EXPECT_EQ(label(box, "ProgNameLab"), c.name) << c.what;
        EXPECT_EQ(label(box, "VersionLab"), c.version) << c.what;
        EXPECT_EQ(label(box, "BitsLab"), c.bits) << c.what;
        EXPECT_EQ(label(box, "CopyrightLab"), c.copyright) << c.what;
    }
    EXPECT_TRUE(AboutBox::CopyrightNotice("2025").contains("2025"));
    // An empty year has to close its gap as well: no two blanks may stand side by side.
    EXPECT_FALSE(AboutBox::CopyrightNotice("").contains("  "));
}

TEST(AboutBox, OkHidesTheBoxWhichStaysAvailable) {
    TempSettings s;
    auto* box = new AboutBox(&s.ini());
    box->show();
    QTest::mouseClick(box->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    vek::uitest::FlushDeletes();
    EXPECT_FALSE(box->isVisible());
    // The window is named AboutF, so this lookup also shows that case is ignored.
    EXPECT_TRUE(vek::ui::FormExists("aboutf"));
    delete box;
}

TEST(AboutBox, RestoresItsPlacementButNeverWritesIt) {
    TempSettings s;
    // The seventh and eighth numbers are the left and top edges, here 70 and 80, which come back
    // as the position.
    s.ini().WriteString("WinPos", "AboutF", "0 1 -1 -1 -1 -1 70 80 300 300");
    AboutBox box(&s.ini());
    EXPECT_EQ(box.pos(), QPoint(70, 80));
    box.show();
    box.close();
    EXPECT_EQ(s.ini().ReadString("WinPos", "AboutF", ""), "0 1 -1 -1 -1 -1 70 80 300 300");
}

}  // namespace
