// Writes 1 MiB to standard output and 1 MiB to standard error, interleaved, then exits 7.
// With the argument "endless" it goes on writing to both until it is stopped.
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const bool endless = argc > 1 && std::strcmp(argv[1], "endless") == 0;
    const std::string out_chunk(4096, 'o');
    const std::string err_chunk(4096, 'e');
    for (int i = 0; endless || i < 256; ++i) {
        std::fwrite(out_chunk.data(), 1, out_chunk.size(), stdout);
        std::fflush(stdout);
        std::fwrite(err_chunk.data(), 1, err_chunk.size(), stderr);
        std::fflush(stderr);
    }
    return 7;
}
