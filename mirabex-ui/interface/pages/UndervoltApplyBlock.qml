import QtQuick
import QtQuick.Controls
import Mirabex.Globals

// Asks for the confirmation of the chosen offset; the confirmation block takes its place.
// The page makes it as wide as the card's inner width.
Button {
    objectName: "undervolt_apply"
    text: MainWindow.undervolt_apply_label
    Accessible.name: text
    onClicked: MainWindow.undervolt_apply()
}
