// The action journal: `journal.log` in the configuration folder, one tab-separated line for
// every change the program makes or refuses to make on the machine. Only ever appended to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/system/environment.h"
#include "core/system/io_error.h"

namespace mirabex::ui {

// The action names the program writes.
namespace journal_action {
inline constexpr std::string_view kBacklight = "rétroéclairage";
inline constexpr std::string_view kPowerPlan = "plan d'alimentation";
inline constexpr std::string_view kStartWithWindows = "démarrage Windows";
inline constexpr std::string_view kPreferences = "préférences";
inline constexpr std::string_view kReset = "réinitialisation";
inline constexpr std::string_view kUndervolt = "undervolt";
}  // namespace journal_action

// The reason the program gives for its read-only refusals.
inline constexpr std::string_view kReadOnlyReason = "mode lecture seule";

struct JournalOutcome {
    enum class Kind : std::uint8_t { Ok, Failed, NotApplied };
    Kind kind = Kind::Ok;
    std::string reason;  // empty for Ok

    static JournalOutcome ok() { return {}; }
    static JournalOutcome failed(std::string reason) { return {Kind::Failed, std::move(reason)}; }
    static JournalOutcome not_applied(std::string reason) { return {Kind::NotApplied, std::move(reason)}; }

    friend bool operator==(const JournalOutcome&, const JournalOutcome&) = default;
};

struct JournalEntry {
    JournalOutcome outcome;
    std::string detail;       // what was asked or done
    std::string_view action;  // one of journal_action
    std::uint64_t secs = 0;   // seconds since 1970-01-01 00:00:00 UTC
    bool automatic = false;   // the program acted on its own (author "mirabex")
};

// "YYYY-MM-DDTHH:MM:SSZ" on the proleptic Gregorian calendar.
std::string journal_time_stamp(std::uint64_t secs);

// The entry's whole line, line feed included: time stamp, author, action, detail and result,
// each separated by one tab; tabs and line breaks inside the fields become spaces.
std::string journal_line(const JournalEntry& entry);

class Journal {
public:
    // Writes into the configuration folder that `environment` names, at its time. The
    // environment must outlive the journal.
    explicit Journal(const Environment& environment = process_environment()) noexcept : environment_(&environment) {}

    // Journals an entry stamped now. A journal that cannot be written never stops the action:
    // "journal non écrit : {}" goes to the standard error stream and the caller goes on.
    void record(bool automatic, std::string_view action, std::string_view detail, const JournalOutcome& outcome) const;

    // Appends the entry's line with a single write, the file opened and closed for it, and
    // returns the journal's path.
    IoResult<std::filesystem::path> append(const JournalEntry& entry) const;

private:
    const Environment* environment_;
};

}  // namespace mirabex::ui
