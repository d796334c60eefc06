// Every Linux test program makes its fixtures as a careful user would: whatever umask it was
// started with, group and others never write what it makes. Under umask 000 a fixture tree or a
// program copied for a test is one anyone may change, which the privileged checks rightly
// refuse; a stricter umask (077) is kept as it is. A test whose files' modes depend on the umask
// sets its own (ScopedUmask). Linked into each test program; the programs the tests start
// inherit it.
#include <sys/stat.h>

namespace {

const bool careful_umask = [] {
    ::umask(::umask(0) | S_IWGRP | S_IWOTH);
    return true;
}();

}  // namespace
