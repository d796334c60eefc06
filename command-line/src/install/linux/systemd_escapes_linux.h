// systemd's quoting and C-style escapes, as its unit files hold them and systemctl show prints them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mirabex::cli::linux_service {

// Undoes the escape whose backslash is at `at` in `text` into `out`, as systemd reads them: \a \b
// \f \n \r \t \v \s (a space), \ooo (three octal digits), \xhh, \unnnn and \Unnnnnnnn; any other
// character after the backslash stands for itself (\\, \", \', and the \$ and \` that systemctl
// show adds for the shell). Returns where the text goes on.
std::size_t undo_systemd_escape(std::string_view text, std::size_t at, std::string& out);

// A list property (DropInPaths=, say) as systemctl show prints it (systemd 252, Debian 12's):
// words apart by spaces, each one that holds a space, a control character or a character the
// shell would take for its own in double quotes, with C-style escapes there (\n, \t, \033, \\,
// \", \$, ...). The words as systemd holds them, whatever bytes they are.
std::vector<std::string> shown_words(std::string_view value);

}  // namespace mirabex::cli::linux_service
