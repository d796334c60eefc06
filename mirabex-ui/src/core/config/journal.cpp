/*
 * Turns journal entries into single text lines and appends them to the journal file. record()
 * stamps an entry with the environment's time and passes it to append(), which opens the
 * configuration folder afresh, formats the line with journal_line() and writes it. append() hands
 * its error to the caller, while record() reports it on standard error and returns normally.
 */
#include "core/config/journal.h"

#include <fmt/format.h>

#include "core/config/config_files.h"
#include "core/system/standard_error.h"
#include "health/civil_date.h"

namespace mirabex::ui {
namespace {

constexpr const char* kJournalFile = "journal.log";

// Keeps one entry on one line with five columns. Going byte by byte is fine for UTF-8 text, whose
// multi-byte characters never contain these ASCII values.
void append_cleaned(std::string& line, std::string_view field) {
    for (const char c : field) line.push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
}

}  // namespace

std::string journal_time_stamp(std::uint64_t secs) {
    const CivilDate date = civil_date(secs);
    // For 90061 seconds the date is 1970-01-02 and 3661 seconds of the day remain, giving
    // "1970-01-02T01:01:01Z".
    const std::uint64_t of_day = secs % 86400;
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", date.year, date.month, date.day, of_day / 3600,
                       of_day / 60 % 60, of_day % 60);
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
    // `action` stays a view into the caller's text, which is enough because the entry does not
    // outlive this call.
    const JournalEntry entry{outcome, std::string(detail), action, unix_seconds(environment_->now()), automatic};
    auto appended = append(entry);
    if (appended) return;
    write_standard_error("journal non écrit : " + appended.error().text + "\n");
}

IoResult<std::filesystem::path> Journal::append(const JournalEntry& entry) const {
    // `true` lets the folder be created, so the first journalled action works before any
    // preferences were saved.
    auto folder = open_config_folder(true, *environment_);
    if (!folder) return fail(std::move(folder).error());
    if (auto written = folder->append(kJournalFile, journal_line(entry)); !written) return fail(std::move(written).error());
    return folder->path() / kJournalFile;
}

}  // namespace mirabex::ui
