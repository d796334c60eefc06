// The window's contract object: properties, their start values, notifications and handlers.
#include <QMetaProperty>
#include <QSignalSpy>

#include "../core/support/window_properties.h"
#include "qt/main_window.h"
#include "qt/ui_globals_qt.h"
#include "support/shell_fixture.h"
#include "window/window_contract.h"

using namespace mirabex::ui;

namespace {

// Exercises the window object through Qt's meta-object system, by property and method names held
// in strings, as a caller that knows nothing of its C++ type would. Each test builds its own
// object, so no state passes from one test to the next. The tests go from the declared properties
// and their start values to writes and their notifications, then to the row models and the
// registered handlers; the last two do the same for two separate objects, the backlight state and
// the text table. The helper turns a property name into a spy on that property's notify signal,
// which must be created before the write it is to count.
QSignalSpy notify_spy(QObject& object, const char* name) {
    const QMetaObject* meta = object.metaObject();
    const QMetaProperty p = meta->property(meta->indexOfProperty(name));
    return QSignalSpy(&object, p.notifySignal());
}

// The core writes properties by name through its window port: every name of the core's list
// is a property of this object with the matching type, and nothing else is.
TEST(MainWindowContract, MatchesTheCoreList) {
    qt::MainWindow window;
    const QMetaObject* meta = window.metaObject();
    int values = 0;
    // Starting at the offset skips the properties inherited from base classes, such as QObject's
    // objectName, which are not part of the contract.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        // Row models are left out of both the lookup and the count, so the core's list is not
        // expected to name them.
        if (p.metaType().id() == qMetaTypeId<QAbstractItemModel*>()) continue;
        const auto kind = main_window_property_kind(p.name());
        if (!p.isWritable()) {
            // The page area's size: the window's layout writes it, nothing else can.
            EXPECT_FALSE(kind.has_value()) << p.name();
            continue;
        }
        // Just the writable properties that hold a value are counted, for the comparison of totals
        // after the loop.
        ++values;
        // This must be an assertion that stops the test, because the switch dereferences the
        // optional.
        ASSERT_TRUE(kind.has_value()) << p.name();
        switch (*kind) {
            case PropertyKind::boolean: EXPECT_EQ(p.metaType().id(), QMetaType::Bool) << p.name(); break;
            case PropertyKind::integer: EXPECT_EQ(p.metaType().id(), QMetaType::Int) << p.name(); break;
            case PropertyKind::real:
                // Either floating type will do for a real; battery_percent, for one, is declared
                // as a float.
                EXPECT_TRUE(p.metaType().id() == QMetaType::Double || p.metaType().id() == QMetaType::Float) << p.name();
                break;
            case PropertyKind::text: EXPECT_EQ(p.metaType().id(), QMetaType::QString) << p.name(); break;
            // The card is a custom type without a fixed QMetaType enumerator, so the meta types
            // themselves are compared.
            case PropertyKind::card: EXPECT_EQ(p.metaType(), QMetaType::fromType<qt::MetricCardData>()) << p.name(); break;
        }
    }
    // The loop proves that each counted property is in the core's list; equal totals prove the
    // other direction, that no listed name lacks a property.
    EXPECT_EQ(values, static_cast<int>(main_window_properties().size()));
}

TEST(MainWindowContract, EveryPropertyExistsWithItsStartValue) {
    qt::MainWindow window;
    struct Expected {
        const char* name;
        QMetaType::Type type;
        QVariant value;
    };
    const QString empty;
    // Two entries do not start at zero or false: throttle_verdict_level and backlight_max_level
    // both start at 2.
    const Expected scalars[] = {
        {"page_index", QMetaType::Int, 0},
        {"notice_acknowledged", QMetaType::Bool, false},
        {"read_only", QMetaType::Bool, false},
        {"logical_core_count", QMetaType::Int, 0},
        {"throttle_verdict_level", QMetaType::Int, 2},
        {"power_status_known", QMetaType::Bool, false},
        {"battery_charging", QMetaType::Bool, false},
        {"battery_percent", QMetaType::Float, 0.0F},
        {"backlight_available", QMetaType::Bool, false},
        {"backlight_known", QMetaType::Bool, false},
        {"backlight_level", QMetaType::Int, 0},
        {"backlight_max_level", QMetaType::Int, 2},
        {"run_in_background_checked", QMetaType::Bool, false},
        {"start_with_windows_checked", QMetaType::Bool, false},
        {"auto_quiet_checked", QMetaType::Bool, false},
        {"undervolt_write_enabled", QMetaType::Bool, false},
        {"undervolt_confirm_visible", QMetaType::Bool, false},
        {"undervolt_offset_mv", QMetaType::Int, 0},
    };
    for (const Expected& e : scalars) {
        const QVariant v = window.property(e.name);
        // Reading an unknown name gives an invalid variant, so a missing property stops here under
        // its own name.
        ASSERT_TRUE(v.isValid()) << e.name;
        // The type is checked apart from the value because variants of different numeric types can
        // compare equal after conversion.
        EXPECT_EQ(v.metaType().id(), e.type) << e.name;
        EXPECT_EQ(v, e.value) << e.name;
    }

    for (const char* name : mirabex::ui::testing::kWindowTexts) {
        const QVariant v = window.property(name);
        ASSERT_TRUE(v.isValid()) << name;
        EXPECT_EQ(v.metaType().id(), QMetaType::QString) << name;
        EXPECT_EQ(v.toString(), empty) << name;
    }

    const char* models[] = {"nav_items",   "page_sections", "hardware_rows", "metric_curves",
                            "health_alerts", "core_rows",   "thermal_chart", "compatibility_rows"};
    for (const char* name : models) {
        // The model must exist before anything is published: the property holds an empty model,
        // not a null pointer.
        auto* model = window.property(name).value<QAbstractItemModel*>();
        ASSERT_NE(model, nullptr) << name;
        EXPECT_EQ(model->rowCount(), 0) << name;
    }

    const auto card = window.property("power_card").value<qt::MetricCardData>();
    EXPECT_EQ(card, qt::MetricCardData{});

    // Nothing beyond the contract: every declared property is one of the lists above or the
    // two lengths the layout computes.
    const int declared = window.metaObject()->propertyCount() - window.metaObject()->propertyOffset();
    // The three lists hold 18 scalars, the texts and 8 models. The terms added below are 1 for
    // power_card and 2 for the layout's lengths, so a new property fails this test until it is
    // listed.
    const std::size_t listed = std::size(scalars) + std::size(mirabex::ui::testing::kWindowTexts) + std::size(models);
    EXPECT_EQ(declared, static_cast<int>(listed) + 1 + 2);
}

TEST(MainWindowContract, AnEqualWriteNotifiesNobody) {
    qt::MainWindow window;
    struct Write {
        const char* name;
        QVariant value;
    };
    // Each value differs from the property's start value, page_index going from 0 to 3 for
    // example. The first write therefore has to notify, and a count of 1 shows that the second did
    // not.
    const Write writes[] = {
        {"page_index", 3},          {"notice_acknowledged", true}, {"battery_percent", 42.5F},
        {"thermal_status", "prêt"}, {"backlight_max_level", 3},    {"undervolt_offset_mv", -20},
    };
    for (const Write& w : writes) {
        QSignalSpy spy = notify_spy(window, w.name);
        window.setProperty(w.name, w.value);
        window.setProperty(w.name, w.value);
        EXPECT_EQ(spy.count(), 1) << w.name;
        // Reading the value back shows that the one notification came with a stored value.
        EXPECT_EQ(window.property(w.name), w.value) << w.name;
    }

    // The start value itself is an equal write.
    QSignalSpy level_spy = notify_spy(window, "throttle_verdict_level");
    window.setProperty("throttle_verdict_level", 2);
    EXPECT_EQ(level_spy.count(), 0);

    // The card is compared by its content: the two writes below wrap it in two separate variants,
    // and still the second must be seen as equal.
    qt::MetricCardData card;
    card.caption = "Consommation";
    card.latest = 12.5F;
    QSignalSpy card_spy = notify_spy(window, "power_card");
    window.setProperty("power_card", QVariant::fromValue(card));
    window.setProperty("power_card", QVariant::fromValue(card));
    EXPECT_EQ(card_spy.count(), 1);
}

TEST(MainWindowContract, PublishingEqualRowsLeavesTheModelAlone) {
    qt::MainWindow window;
    // The model is fetched once and watched throughout, so the window has to update this same
    // object on every publication rather than replace it.
    auto* model = window.nav_items();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    auto rows = make_nav_items(UiTexts::french());
    window.set_nav_items(rows);
    window.set_nav_items(rows);
    // The first publication inserts its 12 rows as one range, hence one signal; the second finds
    // them equal and inserts nothing.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model->rowCount(), 12);

    // One changed label is one changed row; the other entries are kept as they are.
    rows[4].label = "Température";
    window.set_nav_items(rows);
    // Stops the test when there is no signal, since the next line reads the first one.
    ASSERT_EQ(changed.count(), 1);
    // The first argument of dataChanged is the top left index of the changed range.
    EXPECT_EQ(changed.first().at(0).value<QModelIndex>().row(), 4);
    EXPECT_EQ(model->data(model->index(4, 0), model->roleNames().key("label")).toString(),
              QStringLiteral("Température"));

    // An empty publication empties the model; it does not keep the previous rows.
    window.set_nav_items({});
    // The 12 rows leave in a single removal, as they came in a single insertion.
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model->rowCount(), 0);

    // Rows are read by their field names.
    window.set_compatibility_rows({{"Rétroéclairage", "sonde", "Bloqué par le BIOS ou le pilote", 2}});
    auto* compat = window.compatibility_rows();
    const QHash<int, QByteArray> roles = compat->roleNames();
    // Roles are numbered from Qt::UserRole in the order of the record's fields, so the fourth
    // field has offset 3. An unknown name would give key 0 and a negative difference.
    EXPECT_EQ(roles.key("level") - Qt::UserRole, 3);
    EXPECT_EQ(compat->data(compat->index(0, 0), roles.key("status")).toString(),
              QStringLiteral("Bloqué par le BIOS ou le pilote"));
    EXPECT_EQ(compat->data(compat->index(0, 0), roles.key("level")).toInt(), 2);
}

TEST(MainWindowContract, PageSectionsCarryTheirRowsAsModels) {
    qt::MainWindow window;
    window.set_page_sections({{"", {}}, {"Note BIOS", {{"Version BIOS", "", "N2HET77W"}, {"Date", "SMBIOS", "2024"}}}});
    // The cast is not checked at run time: it holds as long as the window hands out this model
    // type, and it is needed to reach get().
    auto* sections = static_cast<qt::PageSectionListModel*>(window.page_sections());
    ASSERT_EQ(sections->rowCount(), 2);
    const QVariantMap bios = sections->get(1);
    EXPECT_EQ(bios.value("note").toString(), QStringLiteral("Note BIOS"));
    // The nested rows travel in the map as a QObject pointer, so they are taken out as one and
    // then cast to a model.
    auto* rows = qobject_cast<QAbstractItemModel*>(bios.value("rows").value<QObject*>());
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->data(rows->index(0, 0), rows->roleNames().key("source")).toString(), QString());
    // A section without rows still carries a model with no rows, so a reader needs no null check
    // for it.
    auto* empty_rows = qobject_cast<QAbstractItemModel*>(sections->get(0).value("rows").value<QObject*>());
    ASSERT_NE(empty_rows, nullptr);
    EXPECT_EQ(empty_rows->rowCount(), 0);
    // Row 5 lies beyond the two sections; the answer is an empty map instead of an access out of
    // range.
    EXPECT_TRUE(sections->get(5).isEmpty());
}

TEST(MainWindowContract, OneHandlerPerCallbackAndTheLastRegistrationWins) {
    qt::MainWindow window;
    // Raising without a handler does nothing.
    window.page_selected(4);
    window.notice_continue();
    window.backlight_level_requested();

    int first = 0;
    int second = 0;
    // Starts at a page number that is not raised here, so a handler that did not run cannot look
    // like one that did.
    int last_page = -1;
    window.on_page_selected([&](int page) {
        ++first;
        last_page = page;
    });
    window.on_page_selected([&](int page) {
        ++second;
        last_page = page;
    });
    window.page_selected(7);
    // The second registration replaced the first instead of joining it, so the first counter stays
    // at zero.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(last_page, 7);

    // A callback and a property of the same meaning live side by side.
    int level_requests = 0;
    window.on_backlight_level_requested([&] { ++level_requests; });
    // Writing the property must not run the handler of the similarly named callback; the count of
    // 1 below belongs to the call alone.
    window.setProperty("backlight_level", 1);
    // Calling by name works only while the callback is visible to the meta-object system as a
    // signal, slot or invokable method.
    QMetaObject::invokeMethod(&window, "backlight_level_requested");
    EXPECT_EQ(level_requests, 1);

    bool toggled = false;
    window.on_auto_quiet_toggled([&](bool on) { toggled = on; });
    QMetaObject::invokeMethod(&window, "auto_quiet_toggled", Q_ARG(bool, true));
    EXPECT_TRUE(toggled);
}

TEST(BacklightState, DerivedFlagsFollowLevelAndMaximum) {
    qt::BacklightState state;
    EXPECT_FALSE(state.property("available").toBool());
    EXPECT_FALSE(state.property("on").toBool());
    // The maximum starts at 1 here, while the window's own backlight_max_level starts at 2.
    EXPECT_EQ(state.property("max_level").toInt(), 1);
    EXPECT_FALSE(state.property("at_maximum").toBool());

    struct Case {
        int level, max_level;
        bool on, at_maximum;
    };
    // The light counts as on above level 0, and as at its maximum when it is on and the level
    // reaches or passes the maximum. So 3 of 2 is at the maximum, while 0 of 0 is not, although
    // the two numbers are equal.
    const Case cases[] = {{2, 2, true, true}, {3, 2, true, true}, {1, 2, true, false},
                          {0, 0, false, false}, {-1, -5, false, false}, {1, 1, true, true}};
    QSignalSpy at_max(&state, &qt::BacklightState::at_maximum_changed);
    int expected_changes = 0;
    bool previous = false;
    for (const Case& c : cases) {
        state.setProperty("max_level", c.max_level);
        state.setProperty("level", c.level);
        EXPECT_EQ(state.property("on").toBool(), c.on) << c.level << "/" << c.max_level;
        EXPECT_EQ(state.property("at_maximum").toBool(), c.at_maximum) << c.level << "/" << c.max_level;
        // Counts the changes between settled cases: true, true, false, false, false, true after a
        // false start gives 3.
        if (c.at_maximum != previous) ++expected_changes;
        previous = c.at_maximum;
    }
    // A lower bound, because the two properties are written one after the other: going from 1 of 2
    // to 0 of 0 passes through 1 of 0, which may notify as well.
    EXPECT_GE(at_max.count(), expected_changes);
}

TEST(UiTextsGlobal, FilledFromTheTableAndEmptyBefore) {
    qt::UiTextsGlobal texts;
    EXPECT_EQ(texts.property("notice_title").toString(), QString());
    texts.fill(UiTexts::english());
    EXPECT_EQ(texts.property("notice_title").toString(), QStringLiteral("Notice: unofficial project"));
    EXPECT_EQ(texts.property("about_version").toString(), QStringLiteral("Version 0.1.0"));
    EXPECT_EQ(texts.property("readonly_keyboard_kicker").toString(), QStringLiteral("READ-ONLY · KEYBOARD"));
    // A second fill on the same object replaces the first language's texts.
    texts.fill(UiTexts::french());
    EXPECT_EQ(texts.property("soon_text").toString(), QStringLiteral("bientôt"));
    // The notice on the about page has to repeat the start notice word for word.
    EXPECT_EQ(texts.property("about_notice_text").toString(), texts.property("notice_body").toString());
}

}  // namespace
