// Never ends on its own: the caller's time bound has to stop it.
#include <chrono>
#include <cstdio>
#include <thread>

int main() {
    std::fputs("started\n", stdout);
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
