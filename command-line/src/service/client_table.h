// How the service shares itself among users, the same on both platforms: who gets a place
// among the open connections, and in which order the users' backlight operations are carried
// out. The platforms' loops only move the bytes and follow what this decides.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mirabex/hal/backlight.h"
#include "service/pipe_request.h"

namespace mirabex::cli {

// Whose a connection is: the uid in decimal on Linux, the user's SID on Windows.
using UserKey = std::string;
using ConnectionId = std::uint64_t;

// The client writes its line at once: a connection has this long in all to deliver it, and as
// long again to take a reply that did not go out in one piece.
inline constexpr std::chrono::milliseconds kRequestBound{1000};
inline constexpr std::chrono::milliseconds kReplyBound{1000};
// An operation that starts later than this after its connection came could end (its script
// taking its whole bound) after the client gave up, and a write carried out would reach it as
// a failure: it is told busy instead, and the client runs its own script.
inline constexpr std::chrono::milliseconds kStartBound =
    hal::kBacklightExchangeTimeout - hal::kBacklightScriptTimeout - kReplyBound;
static_assert(kStartBound >= kRequestBound);

struct ConnectionLimits {
    std::size_t total = 256;    // open at once, whoever holds them
    std::size_t per_user = 32;  // held by one user
    friend bool operator==(const ConnectionLimits&, const ConnectionLimits&) = default;
};

// The limits of a service that may hold `descriptors` open files: what its fixed descriptors and
// a running script need is kept aside, and one user may hold an eighth of the rest.
ConnectionLimits connection_limits(std::uint64_t descriptors);

class ClientTable {
public:
    using Clock = std::chrono::steady_clock;

    explicit ClientTable(ConnectionLimits limits) : limits_(limits) {}

    // What the service may hold changed while it runs: the caps hold from the next connection
    // on. Past a lowered total, shed() names the connections to close at once.
    void set_limits(ConnectionLimits limits) { limits_ = limits; }
    // The connections let go, already out of the table, until it holds no more than its total
    // (or nothing silent is left): each the newest silent one of the user holding the most.
    std::vector<ConnectionId> shed();

    // A new connection of `user`, come at `now`. `id` is its place, or nullopt when the user
    // holds its share already (or no place can be made): it is told busy. A user under its share
    // always gets a place: when every place is taken, `let_go` names the connection to close
    // first, the newest silent one of the user who holds the most.
    struct Admission {
        std::optional<ConnectionId> id;
        std::optional<ConnectionId> let_go;
    };
    Admission admit(const UserKey& user, Clock::time_point now);

    // The connection's request asks for `operation`, which waits for its turn. False, and
    // nothing queued, when its user's earlier operation still waits: it is told busy.
    bool queue(ConnectionId id, const BacklightOperation& operation);
    // The connection has its reply without an operation (its request asked for none, or it was
    // told busy): it holds its place until it is removed, but is no longer silent.
    void answered(ConnectionId id);
    // The connection is gone: closed once answered, let go, or left by its client.
    void remove(ConnectionId id);

    // When nothing runs: the operation to carry out next. The oldest operation waiting within
    // its bound decides the kind, and the run answers every operation of that kind that waits
    // within its bound: a read every waiting read, a write every waiting write, at the level
    // asked last (each writer's reply then holds the level that run left). With one operation
    // waiting per user, users are served in the order they asked: an operation waits for the run
    // under way and at most one run of the other kind, however many users ask after it.
    // nullopt when an operation runs or none waits within its bound.
    std::optional<BacklightOperation> start_next(Clock::time_point now);
    bool running() const { return running_.has_value(); }
    // The operation under way has its reply: the connections it is for, still open.
    std::vector<ConnectionId> finish();
    // The waiting operations that can no longer start within their bound (all of them when
    // `now` is max): their connections are to be told busy.
    std::vector<ConnectionId> take_late(Clock::time_point now);
    // When the next waiting operation goes late; nullopt when none waits.
    std::optional<Clock::time_point> next_late() const;

    std::size_t size() const { return entries_.size(); }
    std::size_t open_for(const UserKey& user) const;

private:
    enum class Stage { Silent, Waiting, Running, Answered };
    struct Entry {
        UserKey user;
        Clock::time_point came;
        Stage stage = Stage::Silent;
        BacklightOperation operation;
        std::uint64_t asked = 0;  // when its operation was queued, in the order of all of them
    };

    std::optional<ConnectionId> newest_silent_of_the_fullest() const;

    ConnectionLimits limits_;
    ConnectionId next_id_ = 1;
    std::map<ConnectionId, Entry> entries_;
    std::map<UserKey, std::size_t> per_user_;
    std::map<UserKey, ConnectionId> waiting_;  // one a user
    std::uint64_t asked_ = 0;
    std::optional<std::vector<ConnectionId>> running_;
};

}  // namespace mirabex::cli
