import QtQuick
import Mirabex.Globals
import Mirabex.Widgets

// Asks for the confirmation of the chosen offset; the confirmation block takes its place.
// The page makes it as wide as the card's inner width.
PushButton {
    objectName: "undervolt_apply"
    text: MainWindow.undervolt_apply_label
    onClicked: MainWindow.undervolt_apply()
}
