// The service's pipe loop on a thread of the tests, told who its clients are: the users' places
// and instances made anew.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mirabex/hal/backlight.h"
#include "service/pipe_request.h"
#include "service/windows/service_control.h"
#include "service/windows/service_windows.h"

namespace mirabex::cli {
namespace {

using namespace std::chrono_literals;

using testing::exchange;
using testing::open_pipe;
using testing::open_pipe_within;
using testing::remove_service;
using testing::under_wine;

// Wine runs every process as one user, so here the service's loop is told who each client is
// from a record, in the order it takes them, instead of reading tokens: eight users of eight
// connections each, then one more user. The eight fill every place (each connection past them
// lets go the newest silent one of a user holding the most); the ninth user's client still gets
// one the same way and is served. Silent connections are let go after their bound, so a round
// counts only when it ended within it.
TEST(PipeServer, AUserUnderItsShareGetsAPlaceWhenTheOthersFillTheRest) {
    if (!under_wine()) GTEST_SKIP() << "serves the MirabexHal pipe: run in the tests' wine prefix";
    remove_service();
    std::mutex record_lock;
    std::vector<std::string> record;  // who the next clients are, the last one first
    const std::string late_user = "S-1-5-21-3623811015-3361044348-30300820-1099";
    const PipeClientUser recorded = [&](HANDLE) {
        std::lock_guard lock(record_lock);
        if (record.empty()) return late_user;
        std::string user = record.back();
        record.pop_back();
        return user;
    };
    const hal::KeyboardStatus status{true, hal::KeyboardSource::ThinkpadPm, 1, 2};
    const BacklightActions backlight{[&] { return hal::HalResult<hal::KeyboardStatus>(status); },
                                     [&](std::uint8_t) { return hal::HalResult<hal::KeyboardStatus>(status); }};
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE listening = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD code = NO_ERROR;
    std::thread server([&] { code = serve_pipe(stop, backlight, recorded, [&] { SetEvent(listening); }); });
    EXPECT_EQ(WaitForSingleObject(listening, 10000), WAIT_OBJECT_0) << "the pipe never listened";
    bool counted = false;
    for (int round = 0; round < 5 && !counted; ++round) {
        {
            std::lock_guard lock(record_lock);
            record.clear();
            for (int user = 8; user-- > 0;) {
                for (int i = 0; i < 8; ++i) record.push_back("S-1-5-21-3623811015-3361044348-30300820-" + std::to_string(1010 + user));
            }
        }
        const auto start = std::chrono::steady_clock::now();
        std::vector<HANDLE> held;
        for (int i = 0; i < 64; ++i) held.push_back(open_pipe_within(500ms));
        HANDLE late = open_pipe_within(500ms);
        const std::string reply = late == INVALID_HANDLE_VALUE ? "unreached" : exchange(late, "{\"op\":\"keyboard_read\"}\n");
        int let_go = 0;
        for (HANDLE pipe : held) {
            DWORD available = 0;
            let_go += pipe == INVALID_HANDLE_VALUE || !PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) ? 1 : 0;
        }
        const bool within = std::chrono::steady_clock::now() - start < 900ms;
        for (HANDLE pipe : held) {
            if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
        }
        if (late != INVALID_HANDLE_VALUE) CloseHandle(late);
        if (!within) {
            std::this_thread::sleep_for(1500ms);  // every place given back before the next round
            continue;
        }
        counted = true;
        EXPECT_EQ(reply, status_reply(status) + "\n");
        EXPECT_EQ(let_go, 4) << "three for the eighth user's last connections, one for the ninth user";
    }
    EXPECT_TRUE(counted) << "no round ended within the connections' bound";
    SetEvent(stop);
    server.join();
    EXPECT_EQ(code, static_cast<DWORD>(NO_ERROR));
    CloseHandle(listening);
    CloseHandle(stop);
}

// One user opening a connection on every instance at once: its share waits for its requests,
// each one past it is told busy at once and its instance made anew, the last one listening
// included. Once they are closed, as many can be opened again, round after round.
TEST(PipeServer, InstancesToldBusyAreMadeAnewEvenWhenEveryOneIsInUse) {
    if (!under_wine()) GTEST_SKIP() << "serves the MirabexHal pipe: run in the tests' wine prefix";
    remove_service();
    const PipeClientUser one_user = [](HANDLE) { return std::string("S-1-5-21-3623811015-3361044348-30300820-1013"); };
    const BacklightActions backlight{[] { return hal::HalResult<hal::KeyboardStatus>(hal::KeyboardStatus{}); },
                                     [](std::uint8_t) { return hal::HalResult<hal::KeyboardStatus>(hal::KeyboardStatus{}); }};
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE listening = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD code = NO_ERROR;
    std::thread server([&] { code = serve_pipe(stop, backlight, one_user, [&] { SetEvent(listening); }); });
    EXPECT_EQ(WaitForSingleObject(listening, 10000), WAIT_OBJECT_0) << "the pipe never listened";
    constexpr std::size_t kInstances = MAXIMUM_WAIT_OBJECTS - 2;
    for (int round = 0; round < 3; ++round) {
        std::vector<HANDLE> held;
        for (HANDLE pipe; held.size() < kInstances && (pipe = open_pipe()) != INVALID_HANDLE_VALUE;) held.push_back(pipe);
        EXPECT_EQ(held.size(), kInstances) << "round " << round;
        for (HANDLE pipe : held) CloseHandle(pipe);
        // The connections of the share end with their bound at the latest.
        std::this_thread::sleep_for(1500ms);
    }
    SetEvent(stop);
    server.join();
    EXPECT_EQ(code, static_cast<DWORD>(NO_ERROR));
    CloseHandle(listening);
    CloseHandle(stop);
}

}  // namespace
}  // namespace mirabex::cli
