// The Run value through reg.exe.
#include "core/config/start_at_login.h"
#include "mirabex/hal/text.h"
#include "windows/system_tools_windows.h"

namespace mirabex::ui {
namespace {

// Shared by the presence check and the check before a removal, so both ask about the same value.
std::vector<std::string> query_arguments() { return {"query", std::string(kRunKey), "/v", std::string(kRunValueName)}; }

// Joins our sentence and what reg.exe wrote on standard error. The decoding is lossy because those
// bytes need not be valid UTF-8.
IoError refused(std::string_view what, const hal::ProgramOutput& output) {
    return IoError::program(std::string(what) + " : " +
                            std::string(text::trim(text::decode_utf8_lossy(output.standard_error))));
}

}  // namespace

// False also when reg.exe could not be run: the caller gets no error from here.
bool run_key_present(const PlatformContext& context) {
    auto run = windows_port::run_reg(query_arguments(), context);
    return run.ok() && run->exit_code == 0;
}

IoStatus set_run_key(std::string_view executable, bool on, const PlatformContext& context) {
    if (on) {
        // /f overwrites an existing value without the confirmation question that reg.exe would
        // otherwise ask.
        auto run = windows_port::run_reg({"add", std::string(kRunKey), "/v", std::string(kRunValueName), "/t", "REG_SZ",
                                          "/d", run_value_data(executable), "/f"},
                                         context);
        if (!run) return fail(program_start_error(run.error(), "reg.exe"));
        if (run->exit_code != 0) return fail(refused("impossible d'activer le démarrage Windows", *run));
        return Unit{};
    }
    // Asking first makes switching off repeatable: reg.exe fails when told to delete a value that
    // does not exist, and that would be shown as a refusal.
    auto query = windows_port::run_reg(query_arguments(), context);
    if (!query) return fail(program_start_error(query.error(), "reg.exe"));
    if (query->exit_code != 0) return Unit{};  // not there: nothing to remove
    auto run = windows_port::run_reg({"delete", std::string(kRunKey), "/v", std::string(kRunValueName), "/f"}, context);
    if (!run) return fail(program_start_error(run.error(), "reg.exe"));
    if (run->exit_code != 0) return fail(refused("impossible de désactiver le démarrage Windows", *run));
    return Unit{};
}

}  // namespace mirabex::ui
