// Floods the service's pipe from a process of its own: keeps up to `count` silent connections
// open (first argument, 10 by default), opens again every 100 ms those the service let go, and
// never writes a byte. Once it has opened what it could the first time, it signals the event
// named by its second argument, if any. It runs until the test ends it.
#include <windows.h>

#include <cwchar>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    const std::size_t count = argc > 1 ? static_cast<std::size_t>(std::wcstoul(argv[1], nullptr, 10)) : 10;
    HANDLE under_way = argc > 2 ? OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]) : nullptr;
    std::vector<HANDLE> open;
    for (;;) {
        for (auto it = open.begin(); it != open.end();) {
            DWORD available = 0;
            if (!PeekNamedPipe(*it, nullptr, 0, nullptr, &available, nullptr) || available > 0) {
                CloseHandle(*it);
                it = open.erase(it);
            } else {
                ++it;
            }
        }
        while (open.size() < count) {
            HANDLE pipe = CreateFileW(L"\\\\.\\pipe\\MirabexHal", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
            if (pipe == INVALID_HANDLE_VALUE) break;
            open.push_back(pipe);
        }
        if (under_way != nullptr) {
            SetEvent(under_way);
            CloseHandle(under_way);
            under_way = nullptr;
        }
        Sleep(100);
    }
}
