// Prints each argument it received as the C runtime parsed it, one per record: the length in
// decimal, a colon, then the bytes. Exits with the number of arguments.
#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    for (int i = 1; i < argc; ++i) std::printf("%zu:%s", std::strlen(argv[i]), argv[i]);
    return argc - 1;
}
