// Prints, for each variable named in its arguments, "NAME=value" or "NAME unset", one per line.
#include <cstdio>
#include <cstdlib>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    for (int i = 1; i < argc; ++i) {
        const char* value = std::getenv(argv[i]);
        if (value != nullptr) {
            std::printf("%s=%s\n", argv[i], value);
        } else {
            std::printf("%s unset\n", argv[i]);
        }
    }
    return 0;
}
