// The laptop root of the "this machine" tests, under the override the backend reads.
#include "support/known_machine.h"

#include "support/linux/machine_roots.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace mirabex::testing {

struct KnownMachine::Impl {
    TempDir root;
    ScopedEnv env;
};

KnownMachine::KnownMachine() : impl_(std::make_unique<Impl>()) {
    write_laptop_root(impl_->root.fs_path(), false);
    impl_->env.set("MIRABEX_LINUX_ROOT", impl_->root.path());
    // What that root's meminfo, stat and power supplies say.
    facts_ = KnownFacts{8046780ULL * 1024, 4, true};
}

KnownMachine::~KnownMachine() = default;

}  // namespace mirabex::testing
