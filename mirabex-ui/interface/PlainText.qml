import QtQuick

// Every text that can show data: never interpreted as markup.
Text {
    textFormat: Text.PlainText
}
