/*
 * Copies text to the clipboard by feeding it to clip.exe through a pipe. platform_clipboard hands
 * out the port, whose copy_text calls copy_with_clip_exe with the system folder and the default
 * timeout. That function starts the child on three chosen standard handles, writes the encoded
 * bytes from a second thread and waits for the exit on the calling one. The order in which handles
 * are closed matters: clip.exe sees the end of its input only once no write end of the pipe is
 * open.
 */
#include "windows/clipboard_windows.h"

#include <windows.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "core/ports/clipboard_port.h"
#include "mirabex/hal/create_process.h"
#include "mirabex/hal/os_error.h"
#include "mirabex/hal/process.h"
#include "mirabex/hal/text.h"
#include "mirabex/os/file_io.h"

namespace mirabex::ui {
namespace windows_port {
namespace {

using Handle = os::UniqueHandle;

std::string os_error(DWORD code) { return hal::os_error_text(static_cast<int>(code)); }

std::wstring system_folder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const UINT n = GetSystemDirectoryW(buffer, MAX_PATH + 1);
    // When the buffer is too small the call returns the size it needs, so a count above MAX_PATH
    // means that no path was written.
    return n == 0 || n > MAX_PATH ? std::wstring() : std::wstring(buffer, n);
}

// An inheritable copy of the caller's own stream for the child, or of the null device when
// the program has none (a windowed program usually has none).
Handle inheritable_stream(DWORD which) {
    const HANDLE own = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (own != nullptr && own != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        return Handle(copy);
    }
    // Reached as well when the duplication fails. The null device swallows whatever clip.exe
    // prints.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                   OPEN_EXISTING, 0, nullptr);
    return Handle(nul == INVALID_HANDLE_VALUE ? nullptr : nul);
}

}  // namespace

std::string clip_input_bytes(std::string_view utf8) {
    const std::u16string units = mirabex::text::utf8_to_utf16(utf8);
    std::string bytes;
    bytes.reserve(2 + units.size() * 2);
    bytes.push_back(static_cast<char>(0xFF));
    bytes.push_back(static_cast<char>(0xFE));
    for (const char16_t unit : units) {
        // Low byte first: "é" is U+00E9 and becomes E9 00. A character outside the basic plane is
        // two units, so four bytes.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

Status<std::string> copy_with_clip_exe(std::string_view utf8, const std::wstring& folder,
                                       std::chrono::milliseconds timeout) {
    const std::wstring base = folder.empty() ? system_folder() : folder;
    if (base.empty()) return fail(os_error(GetLastError()));
    std::wstring program = base;
    if (program.back() != L'\\' && program.back() != L'/') program += L'\\';
    program += L"clip.exe";

    // The child's end of the pipe is the only inheritable one; ours stays private.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    const std::string bytes = clip_input_bytes(utf8);
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return fail(os_error(GetLastError()));
    Handle child_input(read_end);
    Handle input(write_end);
    // CreatePipe made both ends inheritable. A child holding a copy of the write end would keep
    // its own input open and wait for an end that never comes.
    SetHandleInformation(input.get(), HANDLE_FLAG_INHERIT, 0);
    Handle child_output = inheritable_stream(STD_OUTPUT_HANDLE);
    Handle child_error = inheritable_stream(STD_ERROR_HANDLE);
    if (!child_output || !child_error) return fail(os_error(GetLastError()));

    // Only the three standard handles go to clip.exe, whatever else this process holds open.
    HANDLE inherited[3] = {child_input.get(), child_output.get(), child_error.get()};
    SIZE_T attribute_size = 0;
    // This first call is expected to fail; it only reports how many bytes the list needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attribute_size);
    std::vector<unsigned char> storage(attribute_size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    // Without the list the start still goes ahead, but the child then inherits every inheritable
    // handle. The structure size and the creation flag below both follow have_list, as they must
    // agree on which structure is passed.
    const bool have_list = attribute_size > 0 && InitializeProcThreadAttributeList(attributes, 1, 0, &attribute_size) &&
                           UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                     sizeof inherited, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = have_list ? sizeof(STARTUPINFOEXW) : sizeof(STARTUPINFOW);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = inherited[0];
    startup.StartupInfo.hStdOutput = inherited[1];
    startup.StartupInfo.hStdError = inherited[2];
    if (have_list) startup.lpAttributeList = attributes;

    // Quoted because the folder may contain spaces.
    std::wstring command_line = L"\"" + program + L"\"";
    PROCESS_INFORMATION info{};
    const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | (have_list ? EXTENDED_STARTUPINFO_PRESENT : 0);
    const BOOL created = hal::windows_backend::create_process(program.c_str(), command_line.data(), TRUE, flags,
                                                              nullptr, &startup.StartupInfo, &info);
    // Kept before the attribute list is deleted, as later calls may overwrite the last error.
    const DWORD create_error = GetLastError();
    if (have_list) DeleteProcThreadAttributeList(attributes);
    if (!created) return fail(os_error(create_error));
    Handle process(info.hProcess);
    Handle thread(info.hThread);
    // With our copy of the read end still open, the pipe would not break when clip.exe ends, and a
    // blocked write would never return.
    child_input.reset();
    child_output.reset();
    child_error.reset();

    // The text is written from a thread of its own: a clip.exe that stops reading would block
    // the write, and the wait below must stay bounded whatever it does.
    DWORD write_error = ERROR_SUCCESS;
    std::thread writer([&] {
        write_error = static_cast<DWORD>(os::write_all(input.get(), bytes));
        // Closing the write end tells clip.exe that the text is complete; without it the child
        // would go on reading until the timeout.
        input.reset();
    });
    // The cap stays one below INFINITE, so a huge timeout cannot turn into an endless wait. The
    // default of 10 s gives 10000.
    const DWORD waited =
        WaitForSingleObject(process.get(), static_cast<DWORD>(std::min<long long>(timeout.count(), INFINITE - 1)));
    const DWORD wait_error = GetLastError();
    if (waited != WAIT_OBJECT_0) {
        // Ending clip.exe breaks its pipe, which ends a write still waiting.
        TerminateProcess(process.get(), 1);
        // TerminateProcess only requests the end, so up to five seconds are allowed for it to
        // happen.
        WaitForSingleObject(process.get(), 5000);
    }
    // The thread uses input, bytes and write_error by reference, so it has to end before this
    // function returns. write_error is read only after this point.
    writer.join();
    if (waited == WAIT_TIMEOUT) return fail(std::string("clip.exe ne répond pas, arrêté"));
    if (waited != WAIT_OBJECT_0) return fail(os_error(wait_error));
    DWORD code = 0;
    if (!GetExitCodeProcess(process.get(), &code)) return fail(os_error(GetLastError()));
    // A clip.exe that gave up early also broke the pipe: its own status says more.
    if (code != 0) return fail("clip.exe a renvoyé " + hal::exit_status_text(code));
    if (write_error != ERROR_SUCCESS) return fail(os_error(write_error));
    return Unit{};
}

}  // namespace windows_port

namespace {

class ClipExeClipboard final : public ClipboardPort {
public:
    Status<std::string> copy_text(std::string_view text) override { return windows_port::copy_with_clip_exe(text); }
};

}  // namespace

// The port passed in is ignored: clip.exe serves each copy on this platform.
std::shared_ptr<ClipboardPort> platform_clipboard(std::shared_ptr<ClipboardPort>) {
    return std::make_shared<ClipExeClipboard>();
}

}  // namespace mirabex::ui
