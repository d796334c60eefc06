#include "core/config/start_at_login.h"

namespace mirabex::ui {

std::string run_value_data(std::string_view executable) {
    std::string data = "\"";
    data += executable;
    data += "\" --background";
    return data;
}

std::string desktop_exec_argument(std::string_view argument) {
    // First the Exec quoting (a backslash before ", `, $ and \; %% for a literal %), then the
    // escapes of every string value, which a reader undoes first: so a backslash of the
    // quoting is doubled again.
    std::string quoted;
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    std::string out = "\"";
    for (const char c : quoted) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    out += '"';
    return out;
}

std::string autostart_entry_text(std::string_view executable) {
    std::string text = "[Desktop Entry]\nType=Application\nName=Mirabex\nExec=";
    text += desktop_exec_argument(executable);
    text += " --background\nTerminal=false\n";
    return text;
}

}  // namespace mirabex::ui
