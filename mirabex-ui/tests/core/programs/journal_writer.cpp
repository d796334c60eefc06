// Appends COUNT journal lines tagged TAG to the journal of the configuration root ROOT, as
// fast as it can: two of these at once must never cut or mix a line.
//   journal_writer ROOT TAG COUNT
#include <cstdlib>
#include <string>

#include "core/config/journal.h"
#include "support/fake_environment.h"

int main(int argc, char** argv) {
    using namespace mirabex::ui;
    if (argc != 4) return 2;
    const fakes::FakeEnvironment environment(mirabex::path_from_utf8(argv[1]));
    const Journal journal(environment);
    const int count = std::atoi(argv[3]);
    // Long lines make a torn write easy to see.
    const std::string padding(2000, 'x');
    for (int i = 0; i < count; ++i) {
        const JournalEntry entry{JournalOutcome::ok(), std::string(argv[2]) + " " + std::to_string(i) + " " + padding,
                                 journal_action::kBacklight, 0, false};
        if (!journal.append(entry)) return 1;
    }
    return 0;
}
