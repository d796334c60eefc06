// The single instance on Windows: the named mutex, and the running instance's window found by
// its title and raised by the later start. Only a window of a process running this same
// executable counts: an Explorer window showing a folder called "Mirabex" has that title too.
#include <windows.h>

#include <string>
#include <thread>

#include "core/system/single_instance.h"
#include "mirabex/hal/text.h"
#include "mirabex/os/unique_handle.h"

namespace mirabex::ui {
namespace {

std::wstring widen(std::string_view utf8) {
    const std::u16string wide = text::utf8_to_utf16(utf8);
    return std::wstring(wide.begin(), wide.end());
}

// The full Win32 path of the process's executable; empty when it cannot be read.
std::wstring image_path(HANDLE process) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD size = static_cast<DWORD>(path.size());
        if (QueryFullProcessImageNameW(process, 0, path.data(), &size)) {
            path.resize(size);
            return path;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

std::wstring image_path_of(DWORD process_id) {
    const os::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
    if (!process) return {};
    return image_path(process.get());
}

bool same_path(const std::wstring& a, const std::wstring& b) {
    return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// A top-level window titled `title` of another process running `own_image`.
HWND find_instance_window(const std::wstring& title, const std::wstring& own_image) {
    const DWORD own_id = GetCurrentProcessId();
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, nullptr, title.c_str())) != nullptr) {
        DWORD process_id = 0;
        if (GetWindowThreadProcessId(window, &process_id) == 0 || process_id == own_id) continue;
        if (same_path(image_path_of(process_id), own_image)) return window;
    }
    return nullptr;
}

void raise_running_instance(const InstanceSettings& settings) {
    const std::wstring title = widen(settings.window_title);
    const std::wstring own_image = image_path(GetCurrentProcess());
    if (own_image.empty()) return;
    for (int attempt = 0; attempt < settings.tries; ++attempt) {
        if (HWND window = find_instance_window(title, own_image)) {
            ShowWindow(window, SW_RESTORE);
            ShowWindow(window, SW_SHOW);
            SetForegroundWindow(window);
            return;
        }
        std::this_thread::sleep_for(settings.pause);
    }
}

}  // namespace

struct SingleInstanceGuard::State {
    os::UniqueHandle mutex;
};

SingleInstanceGuard::SingleInstanceGuard(Answer answer, std::unique_ptr<State> state) noexcept
    : answer_(answer), state_(std::move(state)) {}
SingleInstanceGuard::SingleInstanceGuard(SingleInstanceGuard&&) noexcept = default;
SingleInstanceGuard& SingleInstanceGuard::operator=(SingleInstanceGuard&&) noexcept = default;
SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::guarded() const noexcept { return state_ != nullptr && state_->mutex.valid(); }

SingleInstanceGuard SingleInstanceGuard::acquire(const InstanceSettings& settings) {
    const std::wstring name = L"Local\\" + widen(settings.name);
    os::UniqueHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
    if (!mutex) return {Answer::FirstInstance, nullptr};
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        mutex.reset();
        raise_running_instance(settings);
        return {Answer::AnotherInstance, nullptr};
    }
    auto state = std::make_unique<State>();
    state->mutex = std::move(mutex);
    return {Answer::FirstInstance, std::move(state)};
}

void SingleInstanceGuard::on_activate(std::function<void()>) {}

}  // namespace mirabex::ui
