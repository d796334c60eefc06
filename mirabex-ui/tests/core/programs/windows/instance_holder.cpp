// A stand-in for mirabex-ui's first step, for tests of two processes:
//   instance_holder hold FOLDER NAME READY   takes the instance mutex, opens a hidden window
//                                             titled NAME, creates READY, then waits (at most
//                                             20 s) until a later start shows the window
//   instance_holder ask FOLDER NAME          a later start
// It prints "first", "another" or "unguarded", then "activated" once its window is shown.
// FOLDER is not used on Windows. The window takes the instance's name as its title so that
// tests running side by side never raise each other's windows.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/system/single_instance.h"
#include "mirabex/hal/utf8_path.h"

int main(int argc, char** argv) {
    using namespace mirabex::ui;
    if (argc < 4) return 2;
    const std::string mode = argv[1];
    InstanceSettings settings;
    settings.name = argv[3];
    settings.window_title = argv[3];
    SingleInstanceGuard guard = SingleInstanceGuard::acquire(settings);
    std::puts(!guard.is_first_instance() ? "another" : guard.guarded() ? "first" : "unguarded");
    std::fflush(stdout);
    if (mode != "hold" || !guard.is_first_instance() || argc < 5) return 0;

    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"MirabexInstanceHolder";
    RegisterClassW(&window_class);
    const std::wstring title(settings.name.begin(), settings.name.end());  // ASCII
    HWND window = CreateWindowExW(0, window_class.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                  nullptr, nullptr, window_class.hInstance, nullptr);
    if (window == nullptr) return 4;
    std::ofstream(mirabex::path_from_utf8(argv[4])) << "ready\n";

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!IsWindowVisible(window)) {
        if (std::chrono::steady_clock::now() > deadline) return 3;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    std::puts("activated");
    DestroyWindow(window);
    return 0;
}
