import QtQuick
import QtQuick.Controls

// The scroll view of every page: it never scrolls sideways, shows its bar whenever there is more
// below (not only while scrolling), and stops at the content's top and end under the wheel and
// under a touchpad's momentum, as a desktop list does, instead of overshooting and springing back.
ScrollView {
    id: view

    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    ScrollBar.vertical.policy: contentHeight > height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

    // Held by a property, not given as content, so that it never stands for the page's content;
    // it follows whichever flickable the view scrolls.
    readonly property Binding stops_at_bounds: Binding {
        target: view.contentItem
        property: "boundsBehavior"
        value: Flickable.StopAtBounds
    }
}
