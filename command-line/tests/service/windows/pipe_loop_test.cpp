// The service's pipe loop on a thread of the tests, told who its clients are and how its
// instances are made again: the users' places, the provisional place of a client that has not
// spoken, the place shared by clients that cannot be identified, instances made anew; and the
// service's own reading of who a client is.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mirabex/hal/backlight.h"
#include "mirabex/hal/token.h"
#include "service/pipe_request.h"
#include "service/windows/service_control.h"
#include "service/windows/service_windows.h"

namespace mirabex::cli {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testing::exchange;
using testing::open_pipe;
using testing::open_pipe_until;
using testing::read_reply;
using testing::remove_service;
using testing::under_wine;

constexpr std::size_t kInstances = MAXIMUM_WAIT_OBJECTS - 2;
// The places of clients whose user is known: all the instances but one left for a client that
// has not spoken and one that listens.
constexpr std::size_t kKnownPlaces = kInstances - 2;
constexpr std::size_t kShare = 8;
// What the tests of who keeps a place give a connection for its request: with the service's own
// second, some sixty connections made through a loaded machine's wine server outlasted it, and
// the bound, not the loop, let them go.
constexpr auto kUnreachedBound = 10min;
// How long a test waits at most for what the loop is to do (ask who a client is, make an instance
// listen again): only a safety net, far beyond what that takes on a loaded machine.
constexpr auto kSafetyBound = 10s;

std::string sid(int number) { return "S-1-5-21-3623811015-3361044348-30300820-" + std::to_string(number); }

// Who the loop is told its clients are, in the order it asks, instead of reading their tokens
// (wine runs every process as one user): the users given, then one more user for any client
// past them. A test waits until the loop has asked as many times as it expects.
class RecordedUsers {
public:
    // The users of the next clients, the first one first; the asks are counted from none again.
    void expect(std::vector<std::string> users) {
        std::lock_guard lock(mutex_);
        users_.assign(users.begin(), users.end());
        asked_ = 0;
    }
    PipeClientUser asker() {
        return [this](HANDLE) {
            std::lock_guard lock(mutex_);
            ++asked_;
            changed_.notify_all();
            if (users_.empty()) return sid(1099);
            std::string user = users_.front();
            users_.pop_front();
            return user;
        };
    }
    // False when the loop had not asked `count` times within the safety bound.
    bool asked(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kSafetyBound, [&] { return asked_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> users_;
    std::size_t asked_ = 0;
};

// Fails the first making again of an instance after each arm(), as the system may refuse one,
// and counts the makings that went through after it.
class FailingRemake {
public:
    void arm() {
        std::lock_guard lock(mutex_);
        fail_next_ = true;
        failed_ = false;
        made_ = 0;
    }
    PipeRemake remake() {
        return [this](const std::function<HANDLE()>& make) {
            {
                std::lock_guard lock(mutex_);
                if (fail_next_) {
                    fail_next_ = false;
                    failed_ = true;
                    changed_.notify_all();
                    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
                    return INVALID_HANDLE_VALUE;
                }
            }
            HANDLE made = make();
            std::lock_guard lock(mutex_);
            if (failed_ && made != INVALID_HANDLE_VALUE) ++made_;
            changed_.notify_all();
            return made;
        };
    }
    // False when the armed failure, then a making after it, did not come within the safety bound.
    bool failed_then_made() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kSafetyBound, [&] { return failed_ && made_ > 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool fail_next_ = false;
    bool failed_ = false;
    int made_ = 0;
};

const hal::KeyboardStatus kStatus{true, hal::KeyboardSource::ThinkpadPm, 1, 2};

// The loop on a thread of its own, as the service thread runs it, with the service's bound for a
// request unless told otherwise; stopped at the end, when it must have ended without an error.
class ServedPipe {
public:
    explicit ServedPipe(PipeClientUser users, PipeRemake remake = {},
                        std::chrono::milliseconds request_bound = kRequestBound)
        : users_(std::move(users)),
          remake_(std::move(remake)),
          stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          listening_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        server_ = std::thread([this, request_bound] {
            code_ = serve_pipe(stop_, backlight_, users_, [this] { SetEvent(listening_); }, remake_, request_bound);
        });
        listens_ = WaitForSingleObject(listening_, 10000) == WAIT_OBJECT_0;
    }
    ~ServedPipe() {
        SetEvent(stop_);
        server_.join();
        EXPECT_EQ(code_, static_cast<DWORD>(NO_ERROR));
        CloseHandle(listening_);
        CloseHandle(stop_);
    }
    ServedPipe(const ServedPipe&) = delete;
    ServedPipe& operator=(const ServedPipe&) = delete;

    bool listens() const { return listens_; }

private:
    PipeClientUser users_;
    PipeRemake remake_;
    BacklightActions backlight_{[] { return hal::HalResult<hal::KeyboardStatus>(kStatus); },
                                [](std::uint8_t) { return hal::HalResult<hal::KeyboardStatus>(kStatus); }};
    HANDLE stop_;
    HANDLE listening_;
    DWORD code_ = NO_ERROR;
    bool listens_ = false;
    std::thread server_;
};

// A client that has sent the start of its request: the loop asks who it is. It waits for an
// instance until `end` at most.
HANDLE open_speaking(Clock::time_point end) {
    HANDLE pipe = open_pipe_until(end);
    DWORD n = 0;
    if (pipe != INVALID_HANDLE_VALUE) WriteFile(pipe, "{", 1, &n, nullptr);
    return pipe;
}

// Connected, and told nothing yet: the connection holds its place.
bool waiting(HANDLE pipe) {
    DWORD available = 0;
    return pipe != INVALID_HANDLE_VALUE && PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available == 0;
}

void close_all(const std::vector<HANDLE>& pipes) {
    for (HANDLE pipe : pipes) {
        if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
    }
}

// Every place of a known user held: one user at its share, then one connection for each of as
// many more users as places are left.
std::vector<std::string> users_filling_every_place() {
    std::vector<std::string> users(kShare, sid(1010));
    for (int user = 0; users.size() < kKnownPlaces; ++user) users.push_back(sid(2000 + user));
    return users;
}

// Two silent clients opened with overlapped handles, as they come: one of them the loop is to
// let go. `first_let_go` waits until the loop has let one go, or the safety bound passed.
struct SilentPair {
    HANDLE pipes[2] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};
    HANDLE events[2] = {CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    OVERLAPPED reads[2]{};
    char bytes[2]{};
    bool started[2]{};

    ~SilentPair() {
        for (int i = 0; i < 2; ++i) {
            if (started[i]) {
                DWORD n = 0;
                CancelIoEx(pipes[i], &reads[i]);
                GetOverlappedResult(pipes[i], &reads[i], &n, TRUE);
            }
            if (pipes[i] != INVALID_HANDLE_VALUE) CloseHandle(pipes[i]);
            CloseHandle(events[i]);
        }
    }

    // The one at `i`; false when no instance took it.
    bool open(int i) {
        pipes[i] = CreateFileW(testing::kPipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION | FILE_FLAG_OVERLAPPED, nullptr);
        return pipes[i] != INVALID_HANDLE_VALUE;
    }

    // Which one the loop let go (its read fails): 0, 1, or -1 when neither was within the
    // safety bound or a read could not start.
    int first_let_go() {
        for (int i = 0; i < 2; ++i) {
            reads[i].hEvent = events[i];
            if (!ReadFile(pipes[i], &bytes[i], 1, nullptr, &reads[i]) && GetLastError() != ERROR_IO_PENDING) return i;
            started[i] = true;
        }
        const auto bound = static_cast<DWORD>(std::chrono::milliseconds(kSafetyBound).count());
        const DWORD woken = WaitForMultipleObjects(2, events, FALSE, bound);
        if (woken != WAIT_OBJECT_0 && woken != WAIT_OBJECT_0 + 1) return -1;
        const int i = static_cast<int>(woken - WAIT_OBJECT_0);
        DWORD n = 0;
        started[i] = false;
        return GetOverlappedResult(pipes[i], &reads[i], &n, FALSE) ? -1 : i;
    }
};

// Beside every place of a known user held, a client that has not spoken takes the instance left
// for such clients and a second one the last instance listening: one of the two is let go, so
// that an instance listens again, and every client whose user is known keeps its place.
TEST(PipeServer, AClientThatHasNotSpokenIsLetGoFirst) {
    if (!under_wine()) GTEST_SKIP() << "serves the MirabexHal pipe: run in the tests' wine prefix";
    remove_service();
    RecordedUsers users;
    ServedPipe served(users.asker(), {}, kUnreachedBound);
    ASSERT_TRUE(served.listens()) << "the pipe never listened";
    users.expect(users_filling_every_place());
    const auto end = Clock::now() + kSafetyBound;
    std::vector<HANDLE> known;
    while (known.size() < kKnownPlaces) known.push_back(open_speaking(end));
    EXPECT_TRUE(users.asked(known.size())) << "the loop never asked who every speaking client was";
    SilentPair silent;
    const bool opened = silent.open(0) && silent.open(1);
    EXPECT_TRUE(opened);
    const int let_go = opened ? silent.first_let_go() : -1;
    EXPECT_NE(let_go, -1) << "neither silent client was let go";
    EXPECT_TRUE(let_go >= 0 && waiting(silent.pipes[1 - let_go]));
    EXPECT_EQ(std::count_if(known.begin(), known.end(), waiting), static_cast<std::ptrdiff_t>(kKnownPlaces))
        << "of the clients whose user is known, still waiting";
    close_all(known);
}

// Clients that cannot be identified share one place among them: the first holds it, the second
// is told busy as soon as it has spoken, and the first is served.
TEST(PipeServer, ClientsThatCannotBeIdentifiedShareOnePlace) {
    if (!under_wine()) GTEST_SKIP() << "serves the MirabexHal pipe: run in the tests' wine prefix";
    remove_service();
    RecordedUsers users;
    ServedPipe served(users.asker(), {}, kUnreachedBound);
    ASSERT_TRUE(served.listens()) << "the pipe never listened";
    users.expect({"", ""});
    const auto end = Clock::now() + kSafetyBound;
    HANDLE first = open_speaking(end);
    EXPECT_TRUE(users.asked(1));
    HANDLE second = open_speaking(end);
    EXPECT_EQ(second == INVALID_HANDLE_VALUE ? "unreached" : read_reply(second), busy_reply() + "\n");
    EXPECT_EQ(first == INVALID_HANDLE_VALUE ? "unreached" : exchange(first, "\"op\":\"keyboard_read\"}\n"),
              status_reply(kStatus) + "\n");
    close_all({first, second});
}

// An instance that the system refused to make again, after its client was told busy, is made on
// a later turn: with every place of a known user held, two silent clients still find an instance
// each, and the loop lets one of them go for the other.
TEST(PipeServer, AnInstanceThatCouldNotBeMadeAgainIsMadeOnALaterTurn) {
    if (!under_wine()) GTEST_SKIP() << "serves the MirabexHal pipe: run in the tests' wine prefix";
    remove_service();
    RecordedUsers users;
    FailingRemake remakes;
    ServedPipe served(users.asker(), remakes.remake(), kUnreachedBound);
    ASSERT_TRUE(served.listens()) << "the pipe never listened";
    // The user at its share comes a ninth time, and is told busy: its instance is the one the
    // system refuses to make again.
    std::vector<std::string> record = users_filling_every_place();
    record.insert(record.begin() + kShare, sid(1010));
    users.expect(record);
    remakes.arm();
    const auto end = Clock::now() + kSafetyBound;
    std::vector<HANDLE> known;
    while (known.size() < record.size()) known.push_back(open_speaking(end));
    EXPECT_TRUE(users.asked(known.size()));
    // Whichever client the loop asked about ninth (all of them asked, its reply is written).
    std::string busy;
    for (HANDLE pipe : known) {
        if (!waiting(pipe)) busy += read_reply(pipe);
    }
    EXPECT_EQ(busy, busy_reply() + "\n");
    if (!remakes.failed_then_made()) {
        close_all(known);
        FAIL() << "the instance refused once was never made again (told \"" << busy << "\")";
    }
    SilentPair silent;
    const bool opened = silent.open(0) && silent.open(1);
    EXPECT_TRUE(opened) << "no instance left for the second silent client";
    EXPECT_NE(opened ? silent.first_let_go() : -1, -1);
    close_all(known);
}

// Eight users of eight speaking connections each, then one more user: the eight fill every place
// (each connection past them lets go the newest silent one of a user holding the most); the
// ninth user's client still gets one the same way and is served.
TEST(PipeServer, AUserUnderItsShareGetsAPlaceWhenTheOthersFillTheRest) {
    if (!under_wine()) GTEST_SKIP() << "serves the MirabexHal pipe: run in the tests' wine prefix";
    remove_service();
    RecordedUsers users;
    ServedPipe served(users.asker(), {}, kUnreachedBound);
    ASSERT_TRUE(served.listens()) << "the pipe never listened";
    std::vector<std::string> record;
    for (int user = 0; user < 8; ++user) record.insert(record.end(), kShare, sid(1010 + user));
    users.expect(record);
    const auto end = Clock::now() + kSafetyBound;
    std::vector<HANDLE> held;
    while (held.size() < record.size()) held.push_back(open_speaking(end));
    // Once every one of them is taken in (the loop lets go for each as it asks who it is), so that
    // what is let go for the ninth user is all that remains to count.
    EXPECT_TRUE(users.asked(held.size()));
    HANDLE late = open_pipe_until(end);
    const std::string reply = late == INVALID_HANDLE_VALUE ? "unreached" : exchange(late, "{\"op\":\"keyboard_read\"}\n");
    int let_go = 0;
    for (HANDLE pipe : held) {
        DWORD available = 0;
        let_go += pipe == INVALID_HANDLE_VALUE || !PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) ? 1 : 0;
    }
    close_all(held);
    if (late != INVALID_HANDLE_VALUE) CloseHandle(late);
    EXPECT_EQ(reply, status_reply(kStatus) + "\n");
    EXPECT_EQ(let_go, static_cast<int>(record.size() - kKnownPlaces) + 1)
        << "one for each of the eighth user's connections past the places, one for the ninth user";
}

// One user opening a connection on every instance at once, each speaking: its share waits for
// its requests, each one past it is told busy and its instance made anew, the last one listening
// included. Once they are closed, as many can be opened again, round after round.
TEST(PipeServer, InstancesToldBusyAreMadeAnewEvenWhenEveryOneIsInUse) {
    if (!under_wine()) GTEST_SKIP() << "serves the MirabexHal pipe: run in the tests' wine prefix";
    remove_service();
    const ServedPipe served([](HANDLE) { return sid(1013); });
    ASSERT_TRUE(served.listens()) << "the pipe never listened";
    for (int round = 0; round < 3; ++round) {
        // Those closed are given back as the loop sees them go, the share's at their bound at the
        // latest: each connection waits for an instance listening again.
        const auto end = Clock::now() + kSafetyBound;
        std::vector<HANDLE> held;
        DWORD n = 0;
        for (HANDLE pipe; held.size() < kInstances && (pipe = open_pipe_until(end)) != INVALID_HANDLE_VALUE;) {
            WriteFile(pipe, "{", 1, &n, nullptr);
            held.push_back(pipe);
        }
        EXPECT_EQ(held.size(), kInstances) << "round " << round;
        close_all(held);
    }
}

// The service's own reading of who a client is, on a pipe of the test's own: the user of the
// client's token once it has spoken (under wine, the one user every process runs as), and the
// thread acting as itself again afterwards; nobody for a handle that is no pipe.
TEST(ServicePipe, TheClientsUserIsReadFromItsOwnToken) {
    const auto not_acting = [] {
        HANDLE token = nullptr;
        const bool opened = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
        const DWORD code = GetLastError();
        if (opened) CloseHandle(token);
        return !opened && code == ERROR_NO_TOKEN;
    };
    HANDLE own = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own));
    const std::string self = hal::windows_backend::token_user_sid_text(own).value_or("unread");
    CloseHandle(own);

    const std::wstring name = L"\\\\.\\pipe\\MirabexTestIdentity-" + std::to_wstring(GetCurrentProcessId());
    HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
    HANDLE client = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    char byte = 0;
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(client, "{", 1, &n, nullptr));
    ASSERT_TRUE(ReadFile(server, &byte, 1, &n, nullptr));
    EXPECT_EQ(client_token_user(server), self);
    EXPECT_TRUE(not_acting()) << "the thread still acts as the client";
    CloseHandle(client);
    CloseHandle(server);

    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(client_token_user(event), "");
    EXPECT_TRUE(not_acting());
    CloseHandle(event);
}

}  // namespace
}  // namespace mirabex::cli
