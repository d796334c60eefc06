#include "core/config/journal.h"

#include <fmt/format.h>

#include <cstdio>

#include "core/config/config_files.h"

namespace mirabex::ui {
namespace {

constexpr const char* kJournalFile = "journal.log";

void append_cleaned(std::string& line, std::string_view field) {
    for (const char c : field) line.push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
}

}  // namespace

std::string journal_time_stamp(std::uint64_t secs) {
    // Days since 1970-01-01 to a civil date (era-based, exact for every day count here).
    const std::int64_t days = static_cast<std::int64_t>(secs / 86400);
    const std::uint64_t of_day = secs % 86400;
    const std::int64_t z = days + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t day_of_era = z - era * 146097;
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    const std::int64_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    const std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year, month, day, of_day / 3600, of_day / 60 % 60,
                       of_day % 60);
}

std::string journal_line(const JournalEntry& entry) {
    std::string line = journal_time_stamp(entry.secs);
    line += entry.automatic ? "\tmirabex\t" : "\tutilisateur\t";
    append_cleaned(line, entry.action);
    line += '\t';
    append_cleaned(line, entry.detail);
    line += '\t';
    switch (entry.outcome.kind) {
        case JournalOutcome::Kind::Ok: line += "ok"; break;
        case JournalOutcome::Kind::Failed:
            line += "échec : ";
            append_cleaned(line, entry.outcome.reason);
            break;
        case JournalOutcome::Kind::NotApplied:
            line += "non appliqué : ";
            append_cleaned(line, entry.outcome.reason);
            break;
    }
    line += '\n';
    return line;
}

void Journal::record(bool automatic, std::string_view action, std::string_view detail,
                     const JournalOutcome& outcome) const {
    const JournalEntry entry{outcome, std::string(detail), action, unix_seconds(environment_->now()), automatic};
    auto appended = append(entry);
    if (appended) return;
    const std::string message = "journal non écrit : " + appended.error().text + "\n";
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fflush(stderr);
}

IoResult<std::filesystem::path> Journal::append(const JournalEntry& entry) const {
    auto folder = open_config_folder(true, *environment_);
    if (!folder) return fail(std::move(folder).error());
    if (auto written = folder->append(kJournalFile, journal_line(entry)); !written) return fail(std::move(written).error());
    return folder->path() / kJournalFile;
}

}  // namespace mirabex::ui
