// Windows: the runner's kill-on-close job object ends every descendant of a program.
#include "service/descendants.h"

namespace mirabex::cli {

bool adopt_orphaned_descendants() { return true; }

void end_adopted_descendants() {}

}  // namespace mirabex::cli
