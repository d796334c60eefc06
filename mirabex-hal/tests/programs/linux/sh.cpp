// The tests' sh: see fake_shell.h.
#include "../fake_shell.h"

int main(int argc, char** argv) { return fake_shell_main(argc, argv, false); }
