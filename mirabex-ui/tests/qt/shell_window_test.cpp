// The window as a user meets it: layout, page switch, sidebar navigation and the notice.
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlError>
#include <QPointer>

#include <cmath>
#include <vector>

#include "support/pixels.h"
#include "support/shell_fixture.h"
#include "window/ui_records.h"

using namespace mirabex::ui;
using mirabex::ui::testing::ShellTest;

namespace {

bool inside(QQuickItem* item, QQuickItem* ancestor) {
    for (; item != nullptr; item = item->parentItem()) {
        if (item == ancestor) return true;
    }
    return false;
}

// A start in the background never shows the window, and a later start finds the running one
// by its native top-level window: that window must exist from the start, hidden.
TEST_F(ShellTest, TheNativeWindowExistsHiddenAsSoonAsTheWindowIsMade) {
    auto created = qt::ShellWindow::create();
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
    shell = std::move(created).value();
    EXPECT_NE(window()->handle(), nullptr);
    EXPECT_FALSE(window()->isVisible());
    EXPECT_FALSE(window()->isExposed());

    // Filled as start-up fills it, it carries the title that the later start looks for.
    qt::fill_shell_texts(shell->globals(), UiTexts::select(false));
    EXPECT_EQ(window()->title(), QStringLiteral("Mirabex"));
    EXPECT_FALSE(window()->isVisible());
}

TEST_F(ShellTest, OpensAtItsSizeAndThePageAreaFollowsTheWindow) {
    open();
    EXPECT_EQ(window()->width(), 1120);
    EXPECT_EQ(window()->height(), 720);
    EXPECT_EQ(window()->minimumSize(), QSize(860, 560));
    EXPECT_EQ(window()->title(), QStringLiteral("Mirabex"));
    EXPECT_DOUBLE_EQ(contract().property("page_area_width").toDouble(), 884.0);
    EXPECT_DOUBLE_EQ(contract().property("page_area_height").toDouble(), 690.0);

    window()->resize(860, 560);
    settle();
    EXPECT_DOUBLE_EQ(contract().property("page_area_width").toDouble(), 624.0);
    EXPECT_DOUBLE_EQ(contract().property("page_area_height").toDouble(), 530.0);
    // Only the layout sets them: a write by name (the core's way in) is refused.
    EXPECT_FALSE(contract().setProperty("page_area_width", 100.0));
    EXPECT_FALSE(contract().setProperty("page_area_height", 100.0));
    EXPECT_DOUBLE_EQ(contract().property("page_area_width").toDouble(), 624.0);
    QQuickItem* page = slot_item("system_page_slot");
    ASSERT_NE(page, nullptr);
    EXPECT_DOUBLE_EQ(page->width(), 624.0);
    EXPECT_DOUBLE_EQ(page->height(), 530.0);
}

TEST_F(ShellTest, OnlyTheSelectedPageExistsAndLeavingItDestroysIt) {
    open(false, false);
    QPointer<QQuickItem> first_system = slot_item("system_page_slot");
    ASSERT_FALSE(first_system.isNull());
    EXPECT_EQ(first_system->objectName(), QStringLiteral("system_page"));

    contract().setProperty("page_index", 2);
    settle();
    EXPECT_TRUE(first_system.isNull());
    EXPECT_EQ(slot_item("system_page_slot"), nullptr);
    ASSERT_NE(slot_item("monitoring_page_slot"), nullptr);

    contract().setProperty("page_index", 0);
    settle();
    EXPECT_EQ(slot_item("monitoring_page_slot"), nullptr);
    ASSERT_NE(slot_item("system_page_slot"), nullptr);

    // BIOS, Profiles and Stability share one list page instance, whose title follows.
    contract().setProperty("page_index", 1);
    settle();
    QPointer<QQuickItem> list = slot_item("info_list_page_slot");
    ASSERT_FALSE(list.isNull());
    EXPECT_EQ(list->property("title").toString(), QStringLiteral("BIOS"));
    for (auto [page, title] : {std::pair{7, "Profils"}, std::pair{8, "Stabilité"}}) {
        contract().setProperty("page_index", page);
        settle();
        EXPECT_EQ(slot_item("info_list_page_slot"), list.data());
        EXPECT_EQ(list->property("title").toString(), QString::fromUtf8(title));
    }
    contract().setProperty("page_index", 9);
    settle();
    EXPECT_TRUE(list.isNull());
    ASSERT_NE(slot_item("about_page_slot"), nullptr);

    // Outside 0..11 no page exists; a valid index brings one back.
    const char* page_slots[] = {"system_page_slot",  "monitoring_page_slot", "performance_page_slot", "battery_page_slot",
                           "devices_page_slot", "thermal_page_slot",    "info_list_page_slot",   "diagnostics_page_slot",
                           "settings_page_slot", "about_page_slot"};
    for (int invalid : {12, -1}) {
        contract().setProperty("page_index", invalid);
        settle();
        for (const char* slot : page_slots) EXPECT_EQ(slot_item(slot), nullptr) << slot << " at " << invalid;
    }
    contract().setProperty("page_index", 11);
    settle();
    EXPECT_NE(slot_item("diagnostics_page_slot"), nullptr);
}

// Pages are built long after the load, and a binding of theirs may warn: the warning goes
// to the log, not into the list that only the load's messages went to.
TEST_F(ShellTest, WarningsAfterTheLoadReachNothingOfTheLoad) {
    open();
    QQmlError warning;
    warning.setDescription(QStringLiteral("a page's binding failed"));
    for (int i = 0; i < 200; ++i) emit shell->engine().warnings({warning});
    settle();
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(ShellTest, TheNoticeStaysAcrossPageChangesAndGoesWhenAcknowledged) {
    open();
    QPointer<QQuickItem> notice = slot_item("notice_slot");
    ASSERT_FALSE(notice.isNull());
    ASSERT_NE(slot_item("system_page_slot"), nullptr);  // built under the notice
    contract().setProperty("page_index", 4);
    settle();
    EXPECT_EQ(slot_item("notice_slot"), notice.data());

    QPointer<QQuickItem> page = slot_item("thermal_page_slot");
    ASSERT_FALSE(page.isNull());  // else the check below would compare two nulls
    contract().setProperty("notice_acknowledged", true);
    settle();
    EXPECT_TRUE(notice.isNull());
    EXPECT_EQ(slot_item("thermal_page_slot"), page.data());
}

class NavigationTest : public ShellTest {
protected:
    void SetUp() override {
        open(false, false);
        contract().on_page_selected([this](int page) {
            selected.push_back(page);
            // The handler already sees the new index.
            index_seen_by_handler = contract().property("page_index").toInt();
        });
    }
    QQuickItem* entry(int i) const { return find(("nav_entry_" + std::to_string(i)).c_str()); }
    bool entry_has_focus(int i) const { return entry(i) != nullptr && entry(i)->property("has_focus").toBool(); }

    std::vector<int> selected;
    int index_seen_by_handler = -1;
};

TEST_F(NavigationTest, ClickSpaceAndReturnSelectThePage) {
    ASSERT_NE(entry(11), nullptr);
    EXPECT_TRUE(entry(0)->property("selected").toBool());

    click(entry(3));
    EXPECT_EQ(contract().property("page_index").toInt(), 3);
    EXPECT_EQ(selected, std::vector<int>{3});
    EXPECT_EQ(index_seen_by_handler, 3);
    EXPECT_TRUE(entry(3)->property("selected").toBool());
    EXPECT_FALSE(entry(0)->property("selected").toBool());
    EXPECT_TRUE(entry_has_focus(3));  // the ring shows after a click too
    EXPECT_NE(slot_item("performance_page_slot"), nullptr);

    // Clicking the selected entry selects it again.
    click(entry(3));
    EXPECT_EQ(selected, (std::vector<int>{3, 3}));

    // The core moving the page selects the entry without raising the callback.
    contract().setProperty("page_index", 6);
    settle();
    EXPECT_TRUE(entry(6)->property("selected").toBool());
    EXPECT_EQ(selected.size(), 2U);

    // Keys act on the focused entry (still entry 3).
    key(Qt::Key_Space);
    EXPECT_EQ(contract().property("page_index").toInt(), 3);
    contract().setProperty("page_index", 0);
    key(Qt::Key_Return);
    EXPECT_EQ(contract().property("page_index").toInt(), 3);
    key(Qt::Key_A);
    EXPECT_EQ(selected, (std::vector<int>{3, 3, 3, 3}));

    // Tab moves the focus to the next entry, and Return there selects it.
    key(Qt::Key_Tab);
    EXPECT_TRUE(entry_has_focus(4));
    key(Qt::Key_Enter);
    EXPECT_EQ(contract().property("page_index").toInt(), 4);
}

TEST_F(NavigationTest, ADisabledEntryTakesFocusButSelectsNothing) {
    auto rows = make_nav_items(UiTexts::french());
    rows[5].enabled = false;
    contract().set_nav_items(rows);
    settle();
    QQuickItem* disabled = entry(5);
    ASSERT_NE(disabled, nullptr);
    auto* note = disabled->findChild<QQuickItem*>("nav_note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->property("text").toString(), QStringLiteral("bientôt"));
    EXPECT_EQ(entry(4)->findChild<QQuickItem*>("nav_note")->property("text").toString(), QString());
    auto* label = disabled->findChild<QQuickItem*>("nav_label");
    EXPECT_EQ(label->property("color").value<QColor>(), QColor("#655856"));

    click(disabled);
    EXPECT_EQ(contract().property("page_index").toInt(), 0);
    EXPECT_TRUE(selected.empty());
    EXPECT_TRUE(entry_has_focus(5));
    key(Qt::Key_Space);
    key(Qt::Key_Return);
    EXPECT_EQ(contract().property("page_index").toInt(), 0);
    EXPECT_TRUE(selected.empty());
}

TEST_F(ShellTest, TheNoticeButtonWaitsForTheBoxAndRaisesOnce) {
    open();
    int continues = 0;
    contract().on_notice_continue([&] {
        ++continues;
        contract().setProperty("notice_acknowledged", true);
    });
    QQuickItem* box = find("notice_check");
    QQuickItem* button = find("notice_continue");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(box->property("checked").toBool());
    EXPECT_FALSE(button->isEnabled());

    click(button);
    EXPECT_EQ(continues, 0);
    click(box);
    EXPECT_TRUE(button->isEnabled());
    click(box);
    EXPECT_FALSE(button->isEnabled());
    click(box);
    ASSERT_TRUE(button->isEnabled());
    click(button);
    EXPECT_EQ(continues, 1);
    EXPECT_EQ(find("notice_page"), nullptr);

    // Once it is gone the sidebar takes clicks at once.
    click(find("nav_entry_2"));
    EXPECT_EQ(contract().property("page_index").toInt(), 2);
}

TEST_F(ShellTest, NothingBeneathTheNoticeIsReachable) {
    open();
    int selections = 0;
    contract().on_page_selected([&](int) { ++selections; });
    QQuickItem* notice = find("notice_page");
    ASSERT_NE(notice, nullptr);

    // Pointer: a click on a sidebar entry does nothing.
    click(find("nav_entry_4"));
    EXPECT_EQ(contract().property("page_index").toInt(), 0);

    // Keyboard: Tab only ever lands inside the overlay, with the button disabled and enabled.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 8; ++i) {
            key(i % 3 == 2 ? Qt::Key_Backtab : Qt::Key_Tab);
            QQuickItem* focused = window()->activeFocusItem();
            ASSERT_NE(focused, nullptr);
            EXPECT_TRUE(inside(focused, notice)) << "focus escaped to " << focused->objectName().toStdString();
            key(Qt::Key_Return);
            key(Qt::Key_Space);  // may toggle the box; never reaches an entry
        }
        QQuickItem* box = find("notice_check");
        box->setProperty("checked", !box->property("checked").toBool());
        settle();
    }
    EXPECT_EQ(selections, 0);
    EXPECT_EQ(contract().property("page_index").toInt(), 0);
    EXPECT_FALSE(find("window_content")->isEnabled());
}

TEST_F(ShellTest, EnglishTextsInTheShell) {
    open(true);
    EXPECT_EQ(window()->title(), QStringLiteral("Mirabex"));
    EXPECT_EQ(find("nav_entry_6")->property("label").toString(), QStringLiteral("Devices"));
    EXPECT_EQ(find("notice_continue")->property("text").toString(), QStringLiteral("Continue"));
    EXPECT_EQ(find("notice_check")->property("text").toString(), QStringLiteral("I understand"));
}

// The window icon, the tray icon and the sidebar logo all come from the one 512 px picture; a
// missing or misnamed picture would leave the logo blank and the icon empty, with no error.
TEST_F(ShellTest, TheProgramPictureServesEverySizeAndPixelRatio) {
    open();
    const QIcon icon = window()->icon();
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(512, 512)});
    for (int size : {16, 24, 32, 48, 64, 128}) {
        EXPECT_EQ(icon.pixmap(QSize(size, size)).size(), QSize(size, size)) << size;
        // On a screen at twice the density the icon is drawn from twice the pixels.
        const QPixmap sharp = icon.pixmap(QSize(size, size), 2.0);
        EXPECT_EQ(sharp.size(), QSize(2 * size, 2 * size)) << size;
        EXPECT_DOUBLE_EQ(sharp.devicePixelRatio(), 2.0);
    }
    EXPECT_EQ(qt::program_icon().availableSizes(), icon.availableSizes());

    QQuickItem* logo = find("brand_logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->property("status").toInt(), 1);  // Image.Ready
    EXPECT_EQ(logo->property("sourceSize").toSize(), QSize(72, 72));
    EXPECT_DOUBLE_EQ(logo->width(), 72.0);
}

// At the window's smallest size the column is lower than its content: the status card goes
// out of it first, and the navigation stays whole, the last entry above the column's bottom
// padding with its rounded corners drawn, whichever page is selected. At the usual size the
// column is laid out as designed.
TEST_F(ShellTest, EveryNavigationEntryIsWholeAtTheSmallestSize) {
    open(false, false);
    QQuickItem* logo = find("brand_logo");
    QQuickItem* heading = find("nav_heading");
    ASSERT_NE(logo, nullptr);
    ASSERT_NE(heading, nullptr);
    QQuickItem* sidebar = find("sidebar");
    ASSERT_NE(sidebar, nullptr);
    const auto in_sidebar = [&](QQuickItem* item) { return item->mapRectToItem(sidebar, QRectF(0, 0, item->width(), item->height())); };

    window()->resize(1120, 720);
    settle();
    EXPECT_DOUBLE_EQ(in_sidebar(logo).top(), 14 + 4);
    EXPECT_DOUBLE_EQ(in_sidebar(heading).top(), 14 + 86 + 2);
    EXPECT_DOUBLE_EQ(in_sidebar(find("nav_entry_0")).top(), 14 + 86 + 2 + in_sidebar(heading).height() + 2 + 6 + 2);

    window()->resize(860, 560);
    settle();
    ASSERT_DOUBLE_EQ(sidebar->height(), 530);
    for (int page = 0; page < 12; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        contract().setProperty("page_index", page);
        settle();
        const QRectF first = in_sidebar(find("nav_entry_0"));
        const QRectF last = in_sidebar(find("nav_entry_11"));
        EXPECT_EQ(last.top() - first.top(), 11 * (32 + 2));
        EXPECT_DOUBLE_EQ(last.height(), 32);
        EXPECT_LE(last.bottom(), sidebar->height() - 10);
        // The heading and the entries below the logo, the logo whole inside the column.
        const QRectF picture = in_sidebar(logo);
        EXPECT_GE(picture.top(), 14);
        EXPECT_DOUBLE_EQ(picture.height(), 72);
        EXPECT_LE(picture.bottom(), in_sidebar(heading).top());
        EXPECT_LE(in_sidebar(heading).bottom() + 2 + 6 + 2, first.top());

        // The selected entry's last row of pixels is drawn, lighter than the column just under it.
        const QImage image = window()->grabWindow();
        const QRectF selected = in_sidebar(find(("nav_entry_" + std::to_string(page)).c_str()));
        const QPoint inside(static_cast<int>(selected.center().x()), static_cast<int>(selected.bottom()) - 1);
        const QPoint below(inside.x(), static_cast<int>(selected.bottom()) + 1);
        ASSERT_LT(below.y(), static_cast<int>(sidebar->height()) - 1);
        EXPECT_GT(image.pixelColor(inside).lightness(), image.pixelColor(below).lightness() + 4);

        // Under the last entry, down to the column's border, only the column shows: no sliver of
        // the status card it pushed out. The column's left padding gives its colour on each row.
        int lighter_rows = 0;
        for (int y = static_cast<int>(std::ceil(last.bottom())) + 1; y < static_cast<int>(sidebar->height()) - 1; ++y) {
            const int column = image.pixelColor(7, y).lightness();
            for (int x = 14; x < 222; ++x) {
                if (image.pixelColor(x, y).lightness() > column + 4) {
                    ++lighter_rows;
                    break;
                }
            }
        }
        EXPECT_EQ(lighter_rows, 0) << "rows under the last entry show something lighter than the column";
    }
}

}  // namespace
