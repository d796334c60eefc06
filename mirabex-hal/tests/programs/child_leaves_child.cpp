// Starts a copy of itself that sleeps for five minutes holding the same standard output and
// error, prints "left <pid of the copy>" and exits at once: what a script does with `sleep 300 &`.
// With a file name as its argument it writes that line into the file instead.
#include <cstdio>
#include <cstring>
#include <chrono>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "sleep") == 0) {
        std::this_thread::sleep_for(std::chrono::minutes(5));
        return 0;
    }
#ifdef _WIN32
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t command[MAX_PATH + 16];
    std::swprintf(command, sizeof command / sizeof command[0], L"\"%ls\" sleep", self);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(self, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) return 2;
    const unsigned long left = info.dwProcessId;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
#else
    const pid_t pid = ::fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        ::execl("/proc/self/exe", argv[0], "sleep", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const unsigned long left = static_cast<unsigned long>(pid);
#endif
    std::FILE* out = argc > 1 ? std::fopen(argv[1], "w") : stdout;
    if (out == nullptr) return 3;
    std::fprintf(out, "left %lu\n", left);
    std::fflush(out);
    return 0;
}
