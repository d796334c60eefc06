// SystemReport: the record printed by the system-report collector.
#pragma once

namespace mirabex::hal {

// Filled in by the system-report records; until then an empty record.
struct SystemReport {};

}  // namespace mirabex::hal
