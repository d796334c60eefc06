/*
 * Implements UserSession by forwarding each call to the free functions for start at login,
 * Downloads and opening files. All calls share one PlatformContext built from the environment
 * given at creation.
 */
#include "core/config/user_session.h"

#include "core/config/downloads.h"
#include "core/config/opener.h"
#include "core/config/start_at_login.h"

namespace mirabex::ui {
namespace {

// The session of the environment's user, through this platform's own system operations.
class NativeUserSession final : public UserSession {
public:
    // The context keeps only a pointer, so the environment must outlive the session.
    explicit NativeUserSession(const Environment& environment) : context_{&environment, {}} {}

    // The `ui::` is needed here and below: unqualified, the name would find the member itself.
    bool run_key_present() override { return ui::run_key_present(context_); }
    IoStatus set_run_key(std::string_view executable, bool on) override { return ui::set_run_key(executable, on, context_); }
    IoResult<std::filesystem::path> write_health_report(std::string_view html) override {
        return write_health_report_file(html, context_);
    }
    IoStatus open_in_explorer(std::string_view path) override { return ui::open_in_explorer(path, context_); }

private:
    PlatformContext context_;
};

}  // namespace

std::shared_ptr<UserSession> native_user_session(const Environment& environment) {
    return std::make_shared<NativeUserSession>(environment);
}

}  // namespace mirabex::ui
