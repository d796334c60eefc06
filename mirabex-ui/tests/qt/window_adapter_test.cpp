// The core's window port on the real window: what the core writes by name arrives in the
// contract the pages read, what the pages do reaches the core's handlers.
#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qt/ui_globals_qt.h"
#include "qt/window_adapter.h"
#include "support/bounds.h"
#include "support/shell_fixture.h"

using namespace mirabex::ui;
namespace ui = mirabex::ui;

namespace {

class WindowAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto created = qt::ShellWindow::create();
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
        port = std::make_unique<qt::WindowAdapter>(std::move(created).value());
    }

    qt::MainWindow& contract() const { return port->shell().contract(); }
    QQuickWindow* window() const { return port->shell().window(); }

    QSignalSpy notify_spy(QObject& object, const char* name) const {
        const QMetaObject* meta = object.metaObject();
        return QSignalSpy(&object, meta->property(meta->indexOfProperty(name)).notifySignal());
    }

    std::unique_ptr<qt::WindowAdapter> port;
};

// One write per kind of the contract, read back both through the port and as QML sees it.
TEST_F(WindowAdapterTest, WritesEveryKindByName) {
    ui::MetricCardData card{"M 0 100 L 1000 0", "note", "ligne", "power", "Énergie", "9.8 W", 9.75F};
    const struct {
        const char* name;
        PropertyValue value;
        QVariant seen_by_qml;
    } cases[] = {
        {"page_index", 4, QVariant(4)},
        {"read_only", true, QVariant(true)},
        {"battery_percent", 76.5, QVariant(76.5F)},
        {"mtm_value", std::string("20W0-00T9 « Nano » é"), QVariant(QStringLiteral("20W0-00T9 « Nano » é"))},
        {"power_card", card, QVariant::fromValue(qt::to_qt(card))},
    };
    for (const auto& c : cases) {
        QSignalSpy changed = notify_spy(contract(), c.name);
        port->set_property(c.name, c.value);
        EXPECT_EQ(contract().property(c.name), c.seen_by_qml) << c.name;
        EXPECT_EQ(port->property(c.name), c.value) << c.name;
        // The same value again notifies nobody: a timer that republishes redraws nothing.
        port->set_property(c.name, c.value);
        EXPECT_EQ(changed.count(), 1) << c.name;
    }
}

// A page writes some properties itself (the check boxes, the selected page): the core reads
// what the page wrote.
TEST_F(WindowAdapterTest, ReadsWhatThePagesWrote) {
    contract().setProperty("page_index", 11);
    contract().setProperty("run_in_background_checked", true);
    EXPECT_EQ(port->property("page_index"), PropertyValue(11));
    EXPECT_EQ(port->property("run_in_background_checked"), PropertyValue(true));
}

// Names outside the contract and values of another kind change nothing, and never make up a
// property that QML would then see.
TEST_F(WindowAdapterTest, RefusesUnknownNamesAndOtherKinds) {
    ::testing::internal::CaptureStderr();
    port->set_property("page_area_width", 3.0);  // the layout's own
    port->set_property("no_such_property", true);
    port->set_property("page_index", std::string("4"));
    port->set_text_global("no_such_text", "x");
    const std::string errors = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(contract().property("page_area_width").toDouble(), 3.0);
    EXPECT_EQ(contract().property("page_index"), QVariant(0));
    EXPECT_TRUE(contract().dynamicPropertyNames().isEmpty());
    EXPECT_TRUE(port->shell().globals().texts()->dynamicPropertyNames().isEmpty());
    EXPECT_NE(errors.find("no_such_property"), std::string::npos);
    EXPECT_NE(errors.find("no_such_text"), std::string::npos);

    // Each fault is told once, however often it is repeated.
    ::testing::internal::CaptureStderr();
    port->set_property("no_such_property", true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(WindowAdapterTest, WritesTheRootGlobals) {
    port->set_text_global("notice_title", "Avertissement : projet non officiel");
    EXPECT_EQ(port->shell().globals().texts()->property("notice_title").toString(),
              QStringLiteral("Avertissement : projet non officiel"));

    qt::BacklightState& backlight = *port->shell().globals().backlight();
    QSignalSpy at_maximum(&backlight, &qt::BacklightState::at_maximum_changed);
    port->set_backlight_global({true, true, 2, 2});
    EXPECT_TRUE(backlight.property("available").toBool());
    EXPECT_TRUE(backlight.property("known").toBool());
    EXPECT_EQ(backlight.property("level").toInt(), 2);
    EXPECT_EQ(backlight.property("max_level").toInt(), 2);
    EXPECT_TRUE(backlight.at_maximum());
    port->set_backlight_global({false, false, 0, 2});
    EXPECT_FALSE(backlight.at_maximum());
    EXPECT_EQ(at_maximum.count(), 2);
}

// A republished list with one row changed tells the views that one row: their delegates stay.
TEST_F(WindowAdapterTest, PublishesRowsInPlace) {
    std::vector<ui::CoreLoadRow> rows{{"M 0 0", "2.8 GHz", "Cœur 0", "12 %", 12.0F},
                                      {"M 0 0", "1.9 GHz", "Cœur 1", "3 %", 3.0F}};
    port->set_core_rows(rows);
    auto* model = contract().property("core_rows").value<QAbstractItemModel*>();
    ASSERT_EQ(model->rowCount(), 2);

    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    rows[1].load = "40 %";
    port->set_core_rows(rows);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().value<QModelIndex>().row(), 1);

    port->set_page_sections({{"note BIOS", {{"Version BIOS", "SMBIOS type 0", "N2XET35W"}}}});
    auto* sections = contract().property("page_sections").value<QAbstractItemModel*>();
    ASSERT_EQ(sections->rowCount(), 1);
    EXPECT_EQ(sections->data(sections->index(0, 0), Qt::UserRole).toString(), QStringLiteral("note BIOS"));
}

// The pages raise the contract's invokables; the handler the core gave the port runs, and a
// later registration replaces the earlier.
TEST_F(WindowAdapterTest, PageCallbacksReachTheHandlers) {
    std::vector<std::string> seen;
    port->on_page_selected([&](int page) { seen.push_back("page " + std::to_string(page)); });
    port->on_backlight_level_requested([&] { seen.push_back("backlight level"); });
    port->on_auto_quiet_toggled([&](bool on) { seen.push_back(on ? "auto quiet on" : "auto quiet off"); });
    port->on_undervolt_step([&](int mv) { seen.push_back("step " + std::to_string(mv)); });
    port->on_hide_now([&] { seen.push_back("first hide"); });
    port->on_hide_now([&] { seen.push_back("hide"); });

    QMetaObject::invokeMethod(&contract(), "page_selected", Q_ARG(int, 6));
    QMetaObject::invokeMethod(&contract(), "backlight_level_requested");
    QMetaObject::invokeMethod(&contract(), "auto_quiet_toggled", Q_ARG(bool, true));
    QMetaObject::invokeMethod(&contract(), "undervolt_step", Q_ARG(int, -10));
    QMetaObject::invokeMethod(&contract(), "hide_now");
    EXPECT_EQ(seen, (std::vector<std::string>{"page 6", "backlight level", "auto quiet on", "step -10", "hide"}));
}

TEST_F(WindowAdapterTest, ShowsHidesAndKeepsTheWindowOnCloseRequests) {
    EXPECT_FALSE(port->visible());
    port->show_and_raise();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window(), mirabex::ui::testing::kBoundMs));
    EXPECT_TRUE(port->visible());

    // The close button asks the core, which decides; the window stays as it is meanwhile.
    int close_requests = 0;
    port->on_close_requested([&] { ++close_requests; });
    window()->close();
    EXPECT_EQ(close_requests, 1);
    EXPECT_TRUE(port->visible());

    port->hide();
    EXPECT_FALSE(port->visible());
    port->show_and_raise();
    EXPECT_TRUE(port->visible());

    // Minimised, it stays in the desktop's window list; it comes back at its former size.
    port->minimize();
    EXPECT_TRUE(window()->windowStates() & Qt::WindowMinimized);
    EXPECT_TRUE(port->visible());
    port->show_and_raise();
    EXPECT_FALSE(window()->windowStates() & Qt::WindowMinimized);
    EXPECT_TRUE(port->visible());
}

}  // namespace
