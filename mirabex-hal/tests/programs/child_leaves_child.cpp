// Starts a copy of itself that sleeps for five minutes holding the same standard output and
// error, prints "left <pid of the copy>" and exits at once: what a script does with `sleep 300 &`.
// With a file name as its argument it writes that line into the file instead. With "detached"
// (Linux) the copy first leaves the program's session, as `setsid sleep 30 &` does, and sleeps for
// thirty seconds: no end of the program's group reaches it, and it holds the output open.
#include <cstdio>
#include <cstring>
#include <chrono>
#include <thread>
#ifdef _WIN32
#include <windows.h>

#include "mirabex/hal/create_process.h"
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "sleep") == 0) {
        std::this_thread::sleep_for(std::chrono::minutes(5));
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "sleep-detached") == 0) {
        std::this_thread::sleep_for(std::chrono::seconds(30));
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
    if (!mirabex::hal::windows_backend::create_process(self, command, TRUE, 0, nullptr, &startup, &info)) return 2;
    const unsigned long left = info.dwProcessId;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    const char* record = argc > 1 ? argv[1] : nullptr;
#else
    const bool detached = argc > 1 && std::strcmp(argv[1], "detached") == 0;
    const char* record = argc > 1 && !detached ? argv[1] : nullptr;
    // Closed by the copy's exec: the program exits only once the copy has left its session.
    int started[2];
    if (::pipe2(started, O_CLOEXEC) != 0) return 2;
    const pid_t pid = ::fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        if (detached && ::setsid() < 0) ::_exit(126);
        ::execl("/proc/self/exe", argv[0], detached ? "sleep-detached" : "sleep", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(started[1]);
    char byte;
    while (::read(started[0], &byte, 1) < 0 && errno == EINTR) {
    }
    const unsigned long left = static_cast<unsigned long>(pid);
#endif
    std::FILE* out = record != nullptr ? std::fopen(record, "w") : stdout;
    if (out == nullptr) return 3;
    std::fprintf(out, "left %lu\n", left);
    std::fflush(out);
    return 0;
}
