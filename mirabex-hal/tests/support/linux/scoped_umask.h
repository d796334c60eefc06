// The process's umask set for the life of the object, for a test whose files' modes depend on
// it, whatever the umask the tests were started with.
#pragma once

#include <sys/stat.h>

namespace mirabex::testing {

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : before_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(before_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t before_;
};

}  // namespace mirabex::testing
