// A stand-in for the backlight script's shell (powershell.exe, sh). It writes to the file named
// by MIRABEX_FAKE_RECORD its arguments, one per line, then a line "--- script" and the content
// of the file that follows "-File" (powershell) or is its first argument (sh); it prints
// MIRABEX_FAKE_REPLY on standard output and exits with MIRABEX_FAKE_EXIT (0 by default);
// with MIRABEX_FAKE_HANG set it never ends, with MIRABEX_FAKE_DELAY it answers only after that
// many seconds. With MIRABEX_FAKE_ENV_RECORD it writes "TEMP=..."
// and "TMP=..." lines to that file.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

inline int fake_shell_main(int argc, char** argv, bool script_after_file_flag) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::string script_path;
    for (int i = 1; i < argc; ++i) {
        if (script_after_file_flag && std::strcmp(argv[i], "-File") == 0 && i + 1 < argc) script_path = argv[i + 1];
    }
    if (!script_after_file_flag && argc > 1) script_path = argv[1];

    if (const char* record = std::getenv("MIRABEX_FAKE_RECORD")) {
        if (std::FILE* out = std::fopen(record, "wb")) {
            for (int i = 1; i < argc; ++i) {
                std::fputs(argv[i], out);
                std::fputc('\n', out);
            }
            std::fputs("--- script\n", out);
            if (std::FILE* in = std::fopen(script_path.c_str(), "rb")) {
                char buffer[4096];
                std::size_t n = 0;
                while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, out);
                std::fclose(in);
            }
            std::fclose(out);
        }
    }
    if (const char* record = std::getenv("MIRABEX_FAKE_ENV_RECORD")) {
        if (std::FILE* out = std::fopen(record, "wb")) {
            for (const char* name : {"TEMP", "TMP"}) {
                const char* value = std::getenv(name);
                std::fprintf(out, "%s=%s\n", name, value != nullptr ? value : "");
            }
            std::fclose(out);
        }
    }
    if (std::getenv("MIRABEX_FAKE_HANG") != nullptr && *std::getenv("MIRABEX_FAKE_HANG") != '\0') {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (const char* delay = std::getenv("MIRABEX_FAKE_DELAY")) std::this_thread::sleep_for(std::chrono::seconds(std::atoi(delay)));
    if (const char* reply = std::getenv("MIRABEX_FAKE_REPLY")) std::fputs(reply, stdout);
    const char* diagnostics = std::getenv("MIRABEX_FAKE_STDERR");
    std::fputs(diagnostics != nullptr ? diagnostics : "ignored diagnostics\n", stderr);
    const char* code = std::getenv("MIRABEX_FAKE_EXIT");
    return code != nullptr ? std::atoi(code) : 0;
}
