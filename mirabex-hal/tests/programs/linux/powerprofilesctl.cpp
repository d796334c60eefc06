// The tests' powerprofilesctl: records its arguments, prints MIRABEX_FAKE_REPLY and, when
// MIRABEX_FAKE_STDERR is set, that text on standard error (see fake_shell.h).
#include "../fake_shell.h"

int main(int argc, char** argv) { return fake_shell_main(argc, argv, true); }
