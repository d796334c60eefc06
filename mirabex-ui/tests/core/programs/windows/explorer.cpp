// The tests' explorer.exe: records its arguments (see fake_tool.h).
#include "../fake_tool.h"

int main() { return fake_tool_main(); }
