// The Windows side of the single instance: only the running instance's own window is raised,
// not any other window that happens to carry its title.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/system/single_instance.h"
#include "support/instance_holder.h"

namespace mirabex::ui {
namespace {

// A hidden top-level window with the instance window's title in the test's own process, as an
// Explorer window showing the configuration folder `Mirabex` would be: another executable's.
class DecoyWindow {
public:
    explicit DecoyWindow(const std::string& title) {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = DefWindowProcW;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"MirabexDecoy";
        RegisterClassW(&window_class);
        const std::wstring wide(title.begin(), title.end());  // ASCII
        window_ = CreateWindowExW(0, window_class.lpszClassName, wide.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  nullptr, nullptr, window_class.hInstance, nullptr);
    }
    ~DecoyWindow() {
        if (window_ != nullptr) DestroyWindow(window_);
    }
    HWND get() const { return window_; }

private:
    HWND window_ = nullptr;
};

TEST(SingleInstanceWindows, OnlyAWindowOfTheSameExecutableIsRaised) {
    // The holder titles its window with the instance's name.
    const std::string name = testing_programs::unique_instance_name();
    testing_programs::InstanceHolder holder(".", name);
    ASSERT_TRUE(holder.ready());
    // Made after the holder's window, so it is the first of the title a search meets.
    DecoyWindow decoy(name);
    ASSERT_NE(decoy.get(), nullptr);
    ASSERT_EQ(FindWindowA(nullptr, name.c_str()), decoy.get());

    auto later = holder.ask();
    ASSERT_TRUE(later.ok()) << later.error().text;
    EXPECT_EQ(later->standard_output.substr(0, 7), "another");
    EXPECT_FALSE(IsWindowVisible(decoy.get())) << "the decoy was raised";

    const auto& first = holder.finish();
    ASSERT_TRUE(first.has_value() && first->ok());
    EXPECT_EQ((*first)->exit_code, 0u) << "the running instance's window was not shown";
}

TEST(SingleInstanceWindows, WithoutAWindowTheLaterStartGivesUpAndEnds) {
    // A first instance holding the mutex but showing no window of its title.
    const std::string name = testing_programs::unique_instance_name();
    InstanceSettings settings;
    settings.name = name;
    settings.window_title = "Mirabex no such window";
    settings.tries = 3;
    SingleInstanceGuard first = SingleInstanceGuard::acquire(settings);
    ASSERT_TRUE(first.guarded());
    EXPECT_EQ(SingleInstanceGuard::acquire(settings).answer(), SingleInstanceGuard::Answer::AnotherInstance);
}

}  // namespace
}  // namespace mirabex::ui
