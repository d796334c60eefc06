// What assistive technologies are told about a push button: whether it can be used, and its
// actions once each.
#include <QAccessible>

#include "support/widget_fixture.h"

using mirabex::ui::testing::WidgetTest;

namespace {

class AccessibleButtonTest : public WidgetTest {};

TEST_F(AccessibleButtonTest, ReportsWhetherTheButtonCanBeUsed) {
    // The button starts disabled and declares its own press handler, the two conditions examined
    // below.
    QQuickItem* button = load(QStringLiteral("Button { text: \"Allumer\"; enabled: false; Accessible.name: text;"
                                             " Accessible.onPressAction: clicked() }"),
                              QStringLiteral("import QtQuick.Controls\n"));
    ASSERT_NE(button, nullptr);
    // Qt keeps ownership of this interface, so it is not deleted here. The same pointer is queried
    // again after the button is enabled, so it must report the current state.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Allumer"));
    EXPECT_TRUE(iface->state().disabled);
    EXPECT_FALSE(iface->state().focusable);

    button->setEnabled(true);
    EXPECT_FALSE(iface->state().disabled);
    // Exactly one: declaring a press handler must not list the press action a second time.
    EXPECT_EQ(iface->actionInterface()->actionNames().count(QAccessibleActionInterface::pressAction()), 1);
}

}  // namespace
