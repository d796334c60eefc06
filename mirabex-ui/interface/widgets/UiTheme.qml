pragma Singleton
import QtQuick

// Colours, fonts and shared constants of the interface, fixed for the whole run.
// Colours with transparency are written #RRGGBBAA throughout the interface; Qt reads eight
// digits as #AARRGGBB, so every such colour goes through rgba() here and nowhere else.
QtObject {
    function rgba(hex) {
        const v = hex.replace("#", "")
        return Qt.rgba(parseInt(v.substr(0, 2), 16) / 255, parseInt(v.substr(2, 2), 16) / 255,
                       parseInt(v.substr(4, 2), 16) / 255, v.length >= 8 ? parseInt(v.substr(6, 2), 16) / 255 : 1)
    }

    readonly property color accent: "#ef7d63"
    readonly property color accent_light: "#ff9479"
    readonly property color accent_dark: "#d1634c"
    readonly property color window_background: "#100c0c"
    readonly property color border: rgba("#ffffff26")
    readonly property color border_strong: rgba("#ffffff40")
    // Windows fonts, asked for by name; where they are missing the application's font
    // substitutions stand in for them (register_interface_types).
    readonly property string font_family: "Segoe UI"
    readonly property color border_medium: rgba("#ffffff38")
    readonly property color critical: "#ff8a72"
    readonly property color good: "#35d07f"
    readonly property color warning: "#ffb020"
    // The read-only notice: the warning amber, faint behind the text and a little stronger
    // on the border.
    readonly property color warning_surface: rgba("#ffb0201f")
    readonly property color warning_border: rgba("#ffb02059")
    readonly property color info: "#4da3ff"
    readonly property string mono_font_family: "Consolas"
    readonly property color surface: rgba("#ffffff0f")
    readonly property color surface_selected: rgba("#ffffff1c")
    readonly property color surface_strong: rgba("#ffffff26")
    readonly property color text: "#ece7e5"
    readonly property color text_disabled: "#655856"
    readonly property color text_muted: "#9a8d8a"
    readonly property color text_strong: "#fff8f6"

    // Colours of the shell itself that are not theme entries.
    readonly property color sidebar_background: rgba("#ffffff0a")
    readonly property color overlay_background: rgba("#000000e6")

    // The colour of a status level: 0 good, 1 warning, anything else critical.
    function level_color(level) {
        return level === 0 ? good : level === 1 ? warning : critical
    }

    // The two standard animations of the controls, to be spread into an animation:
    //   NumberAnimation { duration: UiTheme.const_animation_150ms_ease_out.duration
    //                     easing.type: UiTheme.const_animation_150ms_ease_out.easing_type
    //                     easing.bezierCurve: UiTheme.const_animation_150ms_ease_out.bezier_curve }
    // The ease-out is CSS's cubic-bezier(0, 0, 0.58, 1), written as Qt's spline (control
    // points, then the end point).
    readonly property var const_animation_150ms: ({
        duration: 150, easing_type: Easing.Linear, bezier_curve: []
    })
    readonly property var const_animation_150ms_ease_out: ({
        duration: 150, easing_type: Easing.BezierSpline, bezier_curve: [0, 0, 0.58, 1, 1, 1]
    })
    readonly property int animation_duration: const_animation_150ms.duration

    // A right-pointing triangle with rounded left corners, white at opacity 0.5442, in a
    // 6 x 8 view box; shown at a width, its height follows in the ratio 8 : 6.
    readonly property url const_image_arrow_6x8: Qt.resolvedUrl("images/arrow-6x8.svg")
    readonly property real const_image_arrow_6x8_aspect: 8 / 6
}
