import QtQuick
import Mirabex.Globals
import Mirabex.Widgets

// Page 0: which machine this is and how that was established. The left column holds the title
// (the commercial name), the identity card, the profile export and health report buttons with
// the result of their last run, and the note card; the right column lists the hardware. Every
// value is a binding to the window's properties; the buttons only raise the window's callbacks.
Item {
    id: page
    objectName: "system_page"
    width: MainWindow.page_area_width
    height: MainWindow.page_area_height

    PageScrollView {
        id: scroll
        objectName: "system_scroll"
        anchors.fill: parent
        // As wide as the page, so nothing ever scrolls sideways; at least as tall as the window
        // (and 700 px), and as tall as the columns need when they need more.
        contentWidth: page.width
        contentHeight: Math.max(MainWindow.page_area_height + 30, 700, content.needed_height)

        Item {
            id: content
            width: scroll.contentWidth
            height: scroll.contentHeight
            readonly property real needed_height: 30 + Math.max(left_column.height, right_column.height) + 30

            Column {
                id: left_column
                objectName: "system_left_column"
                x: 30
                y: 30
                width: 340
                spacing: 14

                PageHeader {
                    objectName: "system_header"
                    width: 340
                    height: implicitHeight
                    kicker: "MIRABEX"
                    title: MainWindow.product_name_value
                    subtitle: UiTextsGlobal.system_subtitle
                }

                Rectangle {
                    objectName: "identity_card"
                    width: 340
                    height: identity_rows.height + 12
                    color: UiTheme.surface
                    border.width: 1
                    border.color: UiTheme.border
                    radius: 12

                    Column {
                        id: identity_rows
                        y: 6
                        width: parent.width

                        InfoRow {
                            objectName: "identity_manufacturer"
                            x: 18
                            width: 304
                            label: UiTextsGlobal.manufacturer_label
                            value: MainWindow.manufacturer_value
                            source: MainWindow.manufacturer_source
                        }
                        InfoRow {
                            objectName: "identity_mtm"
                            x: 18
                            width: 304
                            label: UiTextsGlobal.mtm_label
                            value: MainWindow.mtm_value
                            source: MainWindow.mtm_source
                        }
                        InfoRow {
                            objectName: "identity_bios_version"
                            x: 18
                            width: 304
                            label: UiTextsGlobal.bios_version_label
                            value: MainWindow.bios_version_value
                            source: MainWindow.bios_version_source
                        }
                        InfoRow {
                            objectName: "identity_bios_date"
                            x: 18
                            width: 304
                            label: UiTextsGlobal.bios_date_label
                            value: MainWindow.bios_date_value
                            source: MainWindow.bios_date_source
                        }
                        InfoRow {
                            objectName: "identity_profile"
                            x: 18
                            width: 304
                            label: UiTextsGlobal.machine_profile_label
                            value: MainWindow.machine_profile_value
                        }
                        InfoRow {
                            objectName: "identity_data_source"
                            x: 18
                            width: 304
                            label: UiTextsGlobal.data_source_label
                            value: MainWindow.data_source_value
                        }
                    }
                }

                Column {
                    objectName: "system_actions"
                    width: 340
                    spacing: 6

                    Row {
                        spacing: 10

                        PushButton {
                            objectName: "export_profile_button"
                            text: MainWindow.export_profile_label
                            onClicked: MainWindow.export_profile()
                        }
                        PushButton {
                            objectName: "health_report_button"
                            text: MainWindow.health_report_label
                            onClicked: MainWindow.health_report()
                        }
                    }

                    WrappedText {
                        objectName: "export_profile_status"
                        width: 340
                        given: MainWindow.export_profile_status
                        font.pixelSize: 11
                        color: UiTheme.text_muted
                    }
                    WrappedText {
                        objectName: "health_report_status"
                        width: 340
                        given: MainWindow.health_report_status
                        font.pixelSize: 11
                        color: UiTheme.text_muted
                    }
                }

                Rectangle {
                    objectName: "system_note_card"
                    width: 340
                    height: note_texts.height + 28
                    color: UiTheme.surface
                    border.width: 1
                    border.color: UiTheme.border
                    radius: 12

                    Column {
                        id: note_texts
                        x: 14
                        y: 14
                        width: 312
                        spacing: 6

                        WrappedText {
                            objectName: "system_scope_text"
                            width: 312
                            given: UiTextsGlobal.about_scope_text
                            font.pixelSize: 11
                            color: UiTheme.text_muted
                        }
                        WrappedText {
                            objectName: "system_extra_text"
                            width: 312
                            given: MainWindow.system_extra_text
                            font.pixelSize: 11
                            color: UiTheme.text
                        }
                    }
                }
            }

            Column {
                id: right_column
                objectName: "system_right_column"
                x: 30 + 340 + 20
                y: 30
                width: Math.max(0, content.width - x - 30)
                spacing: 10

                SectionLabel {
                    width: right_column.width
                    text: UiTextsGlobal.hardware_kicker
                }

                Rectangle {
                    id: hardware_card
                    objectName: "hardware_card"
                    width: right_column.width
                    height: hardware_rows.height + 12
                    color: UiTheme.surface
                    border.width: 1
                    border.color: UiTheme.border
                    radius: 12

                    Column {
                        id: hardware_rows
                        y: 6
                        width: hardware_card.width

                        Repeater {
                            model: MainWindow.hardware_rows
                            SystemPageRow {
                                width: hardware_card.width - 36
                            }
                        }
                    }
                }
            }
        }
    }
}
