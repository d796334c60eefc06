// The user session for core tests: a start-at-login flag, scripted failures, and the health
// report and opened paths kept in memory. Every call is logged in order.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/user_session.h"

namespace mirabex::ui::fakes {

class FakeSession final : public UserSession {
public:
    bool run_key = false;
    // Failures to script; a set error is returned by every call of its kind.
    std::optional<IoError> set_run_key_error;
    std::optional<IoError> report_error;
    std::optional<IoError> open_error;
    std::filesystem::path downloads{"Downloads"};
    long long seconds = 1700000000;

    std::vector<std::string> calls;
    std::string last_report;
    std::vector<std::string> opened;

    bool run_key_present() override {
        calls.emplace_back("run_key_present");
        return run_key;
    }
    IoStatus set_run_key(std::string_view executable, bool on) override {
        calls.push_back("set_run_key " + std::string(executable) + (on ? " on" : " off"));
        if (set_run_key_error) return fail(*set_run_key_error);
        run_key = on;
        return Unit{};
    }
    IoResult<std::filesystem::path> write_health_report(std::string_view html) override {
        calls.emplace_back("write_health_report");
        if (report_error) return fail(*report_error);
        last_report = std::string(html);
        return downloads / ("sante-" + std::to_string(seconds) + ".html");
    }
    IoStatus open_in_explorer(std::string_view path) override {
        calls.push_back("open " + std::string(path));
        if (open_error) return fail(*open_error);
        opened.emplace_back(path);
        return Unit{};
    }
};

}  // namespace mirabex::ui::fakes
