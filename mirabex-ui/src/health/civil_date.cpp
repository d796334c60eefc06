#include "health/civil_date.h"

namespace mirabex::ui {

CivilDate civil_date(std::uint64_t unix_seconds) noexcept {
    // H. Hinnant's civil_from_days, over 400-year eras counted from 0000-03-01, so that the leap
    // day ends each year of the era.
    const std::int64_t days = static_cast<std::int64_t>(unix_seconds / 86400) + 719468;
    const std::int64_t era = days / 146097;
    const std::int64_t day_of_era = days - era * 146097;
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    const std::int64_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    const std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

}  // namespace mirabex::ui
