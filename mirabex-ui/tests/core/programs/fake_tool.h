// A stand-in for a system program (reg.exe, explorer.exe, xdg-open). Each run appends to the
// file named by MIRABEX_FAKE_RECORD one record: "--- call", its arguments one per line, then
// "--- end", in one write. It prints MIRABEX_FAKE_REPLY on standard output and
// MIRABEX_FAKE_STDERR on standard error, and exits with MIRABEX_FAKE_EXIT (0 by default); the
// _QUERY, _ADD, ... forms of the three, named after its first argument, win over them.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "core/system/environment.h"

inline const char* fake_setting(const char* name, const std::string& verb) {
    std::string specific = std::string(name) + "_" + verb;
    if (const char* value = std::getenv(specific.c_str())) return value;
    return std::getenv(name);
}

inline int fake_tool_main() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    // The arguments as the program really got them, in UTF-8 on every platform.
    const std::vector<std::string> arguments = mirabex::ui::process_arguments();
    std::string verb = arguments.size() > 1 ? arguments[1] : "";
    for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    if (const char* record = std::getenv("MIRABEX_FAKE_RECORD")) {
        std::string text = "--- call\n";
        for (std::size_t i = 1; i < arguments.size(); ++i) text += arguments[i] + "\n";
        text += "--- end\n";
        if (std::FILE* out = std::fopen(record, "ab")) {
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
        }
    }
    if (const char* reply = fake_setting("MIRABEX_FAKE_REPLY", verb)) std::fputs(reply, stdout);
    if (const char* diagnostics = fake_setting("MIRABEX_FAKE_STDERR", verb)) std::fputs(diagnostics, stderr);
    const char* code = fake_setting("MIRABEX_FAKE_EXIT", verb);
    return code != nullptr ? std::atoi(code) : 0;
}
