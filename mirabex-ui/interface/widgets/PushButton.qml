import QtQuick
import QtQuick.Controls

// The standard push button, named for assistive technology by its caption. Qt 6.4's buttons
// ignore the accessibility press action, so a screen reader's "press" is passed on as a click
// here; a disabled button does not respond to it either.
Button {
    Accessible.name: text
    Accessible.onPressAction: {
        if (enabled) clicked()
    }
}
