// Test-only: everything the window shows, as JSON: every contract property, every row list
// (the rows of each page section included), the texts and backlight globals and the icon.
#pragma once

#include <QJsonObject>

namespace mirabex::ui::qt {

class ShellWindow;
class TrayIcon;

// `tray` may be null (the fixture mode has its own icon, the program's is the core's).
QJsonObject dump_window(const ShellWindow& shell, const TrayIcon* tray);

}  // namespace mirabex::ui::qt
