// The notification-area icon: its menu in both languages, its tooltip and life without a tray.
#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <string>

#include "qt/tray_icon.h"
#include "texts/ui_texts.h"
#include "window/shell_texts.h"
#include "window/tooltip_text.h"

using namespace mirabex::ui;

namespace {

// Checks a tray icon's menu, callbacks, tooltip and standard-error line on a platform without a
// notification area, and the cutting of texts to a UTF-16 limit. label_plans() rewrites the first
// three menu entries and titles() reads the whole menu back in order, so one icon can be checked
// in French and then in English. Triggered entries reach their callbacks through the event loop,
// so the events are processed before the counts are compared. Standard error is captured while an
// icon is constructed, because that is when the missing area can be reported.
QStringList titles(const qt::TrayIcon& tray) {
    QStringList out;
    for (QAction* action : tray.menu()->actions()) out << action->text();
    return out;
}

void label_plans(qt::TrayIcon& tray, const UiTexts& texts) {
    for (int plan = 0; plan < 3; ++plan) {
        tray.set_plan_label(plan, QString::fromStdString(std::string(texts[kPlanLabelEntries[plan]])));
    }
}

TEST(TrayIcon, MenuTitlesInBothLanguages) {
    ::testing::internal::CaptureStderr();
    qt::TrayIcon tray;
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(tray.tooltip(), QStringLiteral("Mirabex"));
    EXPECT_TRUE(tray.visible());

    label_plans(tray, UiTexts::french());
    EXPECT_EQ(titles(tray), (QStringList{"Équilibré", "Haute performance", "Économie d'énergie", "Open Mirabex", "Quit"}));
    label_plans(tray, UiTexts::english());
    // The last two titles are the same in both languages, as label_plans() touches entries 0 to 2
    // alone.
    EXPECT_EQ(titles(tray), (QStringList{"Balanced", "High performance", "Power saver", "Open Mirabex", "Quit"}));
    for (QAction* action : tray.menu()->actions()) {
        EXPECT_TRUE(action->isEnabled());
        EXPECT_FALSE(action->isCheckable());
        EXPECT_FALSE(action->isSeparator());
    }
}

TEST(TrayIcon, EntriesRaiseTheirCallbackOnceTheMenuHasClosed) {
    ::testing::internal::CaptureStderr();
    qt::TrayIcon tray;
    ::testing::internal::GetCapturedStderr();
    std::vector<int> plans;
    int opens = 0;
    int quits = 0;
    tray.on_power_plan_selected([&](int plan) { plans.push_back(plan); });
    tray.on_open([&] { ++opens; });
    tray.on_quit([&] { ++quits; });

    const QList<QAction*> actions = tray.menu()->actions();
    // Fatal on a mismatch, since the steps below index entries up to 4.
    ASSERT_EQ(actions.size(), 5);
    actions[2]->trigger();
    EXPECT_TRUE(plans.empty());  // queued: runs after the menu is gone
    QCoreApplication::processEvents();
    actions[0]->trigger();
    actions[3]->trigger();
    actions[4]->trigger();
    QCoreApplication::processEvents();
    // The plan passed is the entry's position in the menu; entry 2 came with the first round of
    // events, entry 0 with the second.
    EXPECT_EQ(plans, (std::vector<int>{2, 0}));
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(quits, 1);

    // A later registration replaces the earlier one.
    int replaced = 0;
    tray.on_open([&] { ++replaced; });
    // Runs the callback directly: the count is checked with no events processed in between.
    tray.raise_open();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(replaced, 1);
}

TEST(TrayIcon, WithoutANotificationAreaOneLineOnStandardError) {
    // The offscreen platform has no notification area.
    ::testing::internal::CaptureStderr();
    // The capture spans construction, hiding, showing again and a new tooltip, so the single line
    // expected below also proves that none of these repeats it.
    qt::TrayIcon tray;
    tray.set_visible(false);
    tray.set_visible(true);
    tray.set_tooltip(QStringLiteral("Mirabex : lecture seule"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(tray.shown_in_notification_area());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("zone de notification"), std::string::npos);
    EXPECT_EQ(tray.tooltip(), QStringLiteral("Mirabex : lecture seule"));
}

TEST(TooltipText, CutAt127Utf16UnitsWithoutSplittingAPair) {
    const std::string emoji = "\xF0\x9F\x94\xA5";  // U+1F525, two UTF-16 units
    struct Case {
        std::string text;
        std::size_t expected_units;
    };
    // The 130-byte case swaps two of its letters for one two-byte letter, leaving 129 units; the
    // cut keeps 127 units, which are 128 bytes, so a limit counted in bytes would fail here.
    const Case cases[] = {
        {std::string(127, 'a'), 127},
        {std::string(200, 'a'), 127},
        {std::string(126, 'a') + emoji, 126},           // the pair would need units 127 and 128
        {std::string(125, 'a') + emoji + "bc", 127},    // the pair fits exactly
        {std::string(130, 'e').replace(0, 2, "é"), 127},  // two-byte UTF-8 is one unit
        {"", 0},
    };
    for (const Case& c : cases) {
        const std::string cut = cut_to_utf16_units(c.text);
        const QString q = QString::fromStdString(cut);
        EXPECT_EQ(static_cast<std::size_t>(q.size()), c.expected_units) << c.text;
        // The cut may shorten the text but not alter what it keeps.
        EXPECT_TRUE(QString::fromStdString(c.text).startsWith(q));
        // A high surrogate at the end would be half a pair; the empty case is excluded first
        // because back() needs a character.
        EXPECT_FALSE(!q.isEmpty() && q.back().isHighSurrogate());
    }

    ::testing::internal::CaptureStderr();
    qt::TrayIcon tray;
    ::testing::internal::GetCapturedStderr();
    // The same rule through the icon: 126 units and a pair make 128, so the whole pair is dropped.
    tray.set_tooltip(QString(126, QLatin1Char('x')) + QString::fromStdString(emoji));
    EXPECT_EQ(tray.tooltip().size(), 126);
}

}  // namespace
