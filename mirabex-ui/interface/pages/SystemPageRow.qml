import QtQuick

// The delegate of the System page's hardware list: one DetailStack per row of hardware_rows,
// 18 px in from the card's edge. The page sets the width and stacks the rows.
DetailStack {
    required property var model
    required property int index

    x: 18
    label: model.label
    value: model.value
    source: model.source
}
