import QtQuick
import QtQuick.Shapes
import Mirabex.Widgets

// A curve given as path commands in a 1000 x 100 box, stretched over the whole item with a
// stroke that stays 2 px wide whatever the stretch, so that the item's top, middle and bottom
// keep marking 100, 50 and 0 %. Qt's reader draws the part of a path before a fault, so a text
// that is not complete path data (PathData) draws no curve at all.
CurveItem {
    id: curve

    property color color: "transparent"

    visible: drawn

    Shape {
        width: curve.width
        height: curve.height
        antialiasing: true

        // The software scene graph paints a shape straight into the window, past the clip of the
        // page's scroll view and over whatever is drawn on top of it (the footer); drawn into a
        // layer of its own, the curve is clipped and covered like any other item. The layer
        // reaches 2 px past the box, so that a curve along 0 % or 100 % keeps its whole stroke.
        layer.enabled: GraphicsInfo.api === GraphicsInfo.Software
        layer.sourceRect: Qt.rect(-2, -2, width + 4, height + 4)

        ShapePath {
            strokeColor: curve.color
            strokeWidth: 2
            fillColor: "transparent"
            joinStyle: ShapePath.BevelJoin
            scale: Qt.size(curve.width / 1000, curve.height / 100)
            PathSvg { path: curve.drawn_path }
        }
    }
}
