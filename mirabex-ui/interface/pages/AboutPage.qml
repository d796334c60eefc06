import QtQuick
import QtQuick.Layouts
import Mirabex.Globals
import Mirabex.Widgets

// Page 9: the version, the notice, what this version may change, where the machine profiles
// come from, and where the project's sources and profiles live. Nothing on it reacts to a click.
Item {
    id: page
    objectName: "about_page"
    width: MainWindow.page_area_width
    height: MainWindow.page_area_height

    readonly property real window_width: MainWindow.page_area_width + 236
    readonly property real window_height: MainWindow.page_area_height + 30
    readonly property real column_width: window_width - 296
    readonly property real card_inner_width: window_width - 336

    // A card of the page: the surface, its border and its 20 px padding around a column.
    component Card: Rectangle {
        default property alias content: card_column.data
        Layout.fillWidth: true
        Layout.preferredHeight: card_column.implicitHeight + 40
        color: UiTheme.surface
        border.width: 1
        border.color: UiTheme.border
        radius: 12

        ColumnLayout {
            id: card_column
            x: 20
            y: 20
            width: page.card_inner_width
            spacing: 12
        }
    }

    // A place of the project: its picture and its name.
    component LinkRow: RowLayout {
        id: link
        property url icon
        property string name
        Layout.fillWidth: true
        spacing: 10

        Image {
            objectName: "about_link_icon"
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            Layout.alignment: Qt.AlignTop
            source: link.icon
            sourceSize: Qt.size(18, 18)
            fillMode: Image.PreserveAspectFit
            Accessible.role: Accessible.Graphic
            Accessible.name: ""
        }
        PlainText {
            objectName: "about_link_text"
            Layout.fillWidth: true
            Layout.minimumHeight: 18
            text: link.name
            font.family: UiTheme.font_family
            font.pixelSize: 14
            font.weight: Font.DemiBold
            font.letterSpacing: -0.2
            color: UiTheme.text_strong
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.NoWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    PageScrollView {
        id: scroll
        objectName: "about_scroll"
        anchors.fill: parent
        contentWidth: page.window_width - 236
        contentHeight: Math.max(page.window_height, 540, column.implicitHeight + 60)

        Item {
            width: scroll.contentWidth
            height: scroll.contentHeight

            ColumnLayout {
                id: column
                objectName: "about_column"
                x: 30
                y: 30
                width: page.column_width
                spacing: 16

                PageHeader {
                    objectName: "about_header"
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    kicker: "MIRABEX"
                    title: UiTextsGlobal.about_kicker
                    subtitle: UiTextsGlobal.about_subtitle
                }

                Card {
                    objectName: "about_information_card"

                    PlainText {
                        objectName: "about_version"
                        Layout.fillWidth: true
                        text: UiTextsGlobal.about_version
                        font.family: UiTheme.mono_font_family
                        font.pixelSize: 13
                        color: UiTheme.text
                        wrapMode: Text.NoWrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    WrappedText {
                        objectName: "about_notice"
                        Layout.fillWidth: true
                        width: page.card_inner_width
                        given: UiTextsGlobal.about_notice_text
                        font.pixelSize: 13
                        color: UiTheme.text
                    }
                    WrappedText {
                        objectName: "about_scope"
                        Layout.fillWidth: true
                        width: page.card_inner_width
                        given: UiTextsGlobal.about_scope_text
                        font.pixelSize: 12
                        color: UiTheme.text_muted
                    }
                    WrappedText {
                        objectName: "about_profiles"
                        Layout.fillWidth: true
                        width: page.card_inner_width
                        given: UiTextsGlobal.about_profiles_text
                        font.pixelSize: 12
                        color: UiTheme.text_muted
                    }
                }

                Card {
                    objectName: "about_links_card"

                    // The project's own places, named as a developer finds them: the source
                    // repository and the profiles folder that ships beside the program.
                    LinkRow {
                        objectName: "about_repository_row"
                        icon: "../images/source-code.svg"
                        name: "mirabex.git"
                    }
                    LinkRow {
                        objectName: "about_profiles_row"
                        icon: "../images/profiles-folder.svg"
                        name: "profiles/*.toml"
                    }
                }
            }
        }
    }
}
