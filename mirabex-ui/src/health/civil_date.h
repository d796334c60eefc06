// The calendar date of a Unix time, for the time stamps of the journal and the health report.
#pragma once

#include <cstdint>

namespace mirabex::ui {

struct CivilDate {
    std::int64_t year;
    std::int64_t month;  // 1..12
    std::int64_t day;    // 1..31
};

// The UTC day of `unix_seconds` on the proleptic Gregorian calendar, exact over the whole range
// (the year outgrows four digits near its end).
CivilDate civil_date(std::uint64_t unix_seconds) noexcept;

}  // namespace mirabex::ui
