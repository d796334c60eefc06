import QtQuick
import Mirabex.Widgets

// One feature of the compatibility matrix: its name, the status in the colour of its level
// (green available, amber not supported here, coral blocked or anything unexpected) and the
// detection's reason underneath, all shown exactly as the detection wrote them.
BulletRow {
    required property var model
    required property int index

    objectName: "matrix_row"
    label: model.label
    detail: model.reason
    status: model.status
    level: model.level
}
