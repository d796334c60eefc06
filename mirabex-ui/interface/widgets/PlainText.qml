import QtQuick

// Every text of the interface: never interpreted as markup, so that a machine string, a
// device name or an error text that looks like HTML is shown as it is and loads nothing.
Text {
    textFormat: Text.PlainText
}
