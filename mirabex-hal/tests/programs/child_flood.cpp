// Writes 1 MiB to standard output and 1 MiB to standard error, interleaved, then exits 7.
#include <cstdio>
#include <string>

int main() {
    const std::string out_chunk(4096, 'o');
    const std::string err_chunk(4096, 'e');
    for (int i = 0; i < 256; ++i) {
        std::fwrite(out_chunk.data(), 1, out_chunk.size(), stdout);
        std::fflush(stdout);
        std::fwrite(err_chunk.data(), 1, err_chunk.size(), stderr);
        std::fflush(stderr);
    }
    return 7;
}
