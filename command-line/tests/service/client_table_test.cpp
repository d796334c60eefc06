// The service's places and turns among users, fed with users as both platforms name them: uids
// in decimal, and SIDs as the Windows service reads them from its clients' tokens (wine runs
// every process as one user, so these are the only place several Windows users are seen).
#include "service/client_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirabex::cli {
namespace {

using namespace std::chrono_literals;
using Clock = ClientTable::Clock;

const UserKey kAlice = "S-1-5-21-3623811015-3361044348-30300820-1013";
const UserKey kBob = "S-1-5-21-3623811015-3361044348-30300820-1014";
const UserKey kCarol = "S-1-5-21-3623811015-3361044348-30300820-1015";
const UserKey kDave = "S-1-5-21-3623811015-3361044348-30300820-1016";

const BacklightOperation kRead{};
BacklightOperation write(std::uint8_t level) { return {true, level}; }

const Clock::time_point kStart = Clock::now();

// Admits each user in turn; the places given, 0 for a user told busy.
std::vector<ConnectionId> admit_all(ClientTable& table, const std::vector<UserKey>& users) {
    std::vector<ConnectionId> ids;
    for (const UserKey& user : users) ids.push_back(table.admit(user, kStart).id.value_or(0));
    return ids;
}

TEST(ConnectionLimits, FollowTheDescriptorsTheServiceMayHold) {
    const struct {
        std::uint64_t descriptors;
        ConnectionLimits limits;
    } cases[] = {
        {UINT64_MAX, {256, 32}}, {1048576, {256, 32}}, {1024, {256, 32}}, {288, {256, 32}}, {287, {255, 31}},
        {128, {96, 12}},         {64, {32, 4}},        {40, {8, 1}},      {33, {1, 1}},     {32, {1, 1}},
        {0, {1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(connection_limits(c.descriptors), c.limits) << c.descriptors;
}

TEST(ClientTable, AUserAtItsShareIsToldBusyAndOthersStillGetPlaces) {
    ClientTable table({10, 3});
    const auto ids = admit_all(table, {kAlice, kAlice, kAlice, kAlice, kBob});
    EXPECT_NE(ids[2], 0u) << "the third of three is within the share";
    EXPECT_EQ(ids[3], 0u) << "one over the share";
    EXPECT_NE(ids[4], 0u);
    EXPECT_EQ(table.open_for(kAlice), 3u);
    // A place given back is one more to take.
    table.remove(ids[0]);
    EXPECT_TRUE(table.admit(kAlice, kStart).id.has_value());
    EXPECT_FALSE(table.admit(kAlice, kStart).id.has_value());
    // Answered connections still hold their place until they are closed.
    table.answered(ids[1]);
    EXPECT_FALSE(table.admit(kAlice, kStart).id.has_value());
}

// Limits lowered while connections are held: the newest silent connections of the users holding
// the most go until the total holds again, and the new share holds from the next connection on.
TEST(ClientTable, LoweredLimitsLetTheFullestUsersNewestSilentConnectionsGo) {
    ClientTable table({6, 4});
    const auto ids = admit_all(table, {kAlice, kAlice, kAlice, kBob, kBob, kCarol});
    table.answered(ids[2]);
    EXPECT_TRUE(table.shed().empty()) << "within its limits";
    table.set_limits({3, 1});
    EXPECT_EQ(table.shed(), (std::vector<ConnectionId>{ids[1], ids[4], ids[0]}));
    EXPECT_EQ(table.size(), 3u);
    EXPECT_FALSE(table.admit(kBob, kStart).id.has_value()) << "at the new share";
    const ClientTable::Admission dave = table.admit(kDave, kStart);
    EXPECT_EQ(dave.let_go, ids[5]);
    // Past the total with nothing silent left but the newcomer's: only it goes.
    table.set_limits({1, 1});
    table.answered(ids[3]);
    EXPECT_EQ(table.shed(), std::vector<ConnectionId>{dave.id.value_or(0)});
    EXPECT_EQ(table.size(), 2u);
}

// When every place is taken, a user under its share gets one: the newest silent connection of the
// user who holds the most is let go for it.
TEST(ClientTable, AFullTableLetsTheFullestUsersNewestSilentConnectionGo) {
    struct Case {
        const char* name;
        std::vector<UserKey> held;      // admitted in this order, all silent at first
        std::vector<std::size_t> busy;  // of those, the ones no longer silent (their request came)
        UserKey newcomer;
        int let_go;  // index into `held`, -1: nobody, and the newcomer is told busy
    };
    const Case cases[] = {
        {"the fullest user's newest", {kAlice, kAlice, kAlice, kBob, kBob}, {}, kCarol, 2},
        {"the newest of it, not the oldest", {kAlice, kBob, kAlice, kAlice, kBob}, {}, kCarol, 3},
        {"between users holding as many, the newest", {kAlice, kBob, kBob, kAlice, kCarol}, {}, kDave, 3},
        {"a connection whose request came is kept", {kAlice, kAlice, kAlice, kBob, kBob}, {2}, kCarol, 1},
        {"a user with nothing silent is passed over", {kAlice, kAlice, kAlice, kBob, kBob}, {0, 1, 2}, kCarol, 4},
        {"nothing silent at all: busy", {kAlice, kAlice, kAlice, kBob, kBob}, {0, 1, 2, 3, 4}, kCarol, -1},
        {"the newcomer holding the most gives up its own", {kAlice, kAlice, kBob, kCarol, kAlice}, {}, kAlice, 4},
    };
    for (const Case& c : cases) {
        ClientTable table({5, 4});
        const auto ids = admit_all(table, c.held);
        for (const std::size_t i : c.busy) table.answered(ids[i]);
        const ClientTable::Admission admission = table.admit(c.newcomer, kStart);
        if (c.let_go < 0) {
            EXPECT_FALSE(admission.id.has_value()) << c.name;
            EXPECT_FALSE(admission.let_go.has_value()) << c.name;
            EXPECT_EQ(table.size(), 5u) << c.name;
            continue;
        }
        EXPECT_TRUE(admission.id.has_value()) << c.name;
        EXPECT_EQ(admission.let_go, ids[static_cast<std::size_t>(c.let_go)]) << c.name;
        EXPECT_EQ(table.size(), 5u) << c.name;
        table.remove(*admission.let_go);
        EXPECT_EQ(table.size(), 5u) << c.name << ": the connection let go was already out of the table";
    }
}

// Whatever became of a connection's request, the connection is no longer silent: a newcomer who
// finds every place taken has another one let go, never this one, even told busy already (its
// client is reading that reply, or taking it, when its place is asked for).
TEST(ClientTable, AConnectionWhoseRequestCameIsNeverLetGoForANewcomer) {
    struct Case {
        const char* name;
        std::function<void(ClientTable&, ConnectionId first, ConnectionId newest)> request;
    };
    const Case cases[] = {
        {"answered without an operation", [](ClientTable& t, ConnectionId, ConnectionId newest) { t.answered(newest); }},
        {"waiting its turn", [](ClientTable& t, ConnectionId, ConnectionId newest) { t.queue(newest, kRead); }},
        {"carried out",
         [](ClientTable& t, ConnectionId, ConnectionId newest) {
             t.queue(newest, write(1));
             t.start_next(kStart);
         }},
        {"answered by its run",
         [](ClientTable& t, ConnectionId, ConnectionId newest) {
             t.queue(newest, write(1));
             t.start_next(kStart);
             t.finish();
         }},
        {"told busy: its user's earlier operation still waits",
         [](ClientTable& t, ConnectionId first, ConnectionId newest) {
             t.queue(first, kRead);
             EXPECT_FALSE(t.queue(newest, write(1)));
         }},
        {"told busy: it could not start in time",
         [](ClientTable& t, ConnectionId, ConnectionId newest) {
             t.queue(newest, write(1));
             EXPECT_EQ(t.take_late(kStart + kStartBound), std::vector<ConnectionId>{newest});
         }},
        {"told busy at the stop",
         [](ClientTable& t, ConnectionId, ConnectionId newest) {
             t.queue(newest, write(1));
             EXPECT_EQ(t.take_late(Clock::time_point::max()), std::vector<ConnectionId>{newest});
         }},
    };
    for (const Case& c : cases) {
        ClientTable table({4, 4});
        const auto ids = admit_all(table, {kAlice, kAlice, kAlice, kBob});
        c.request(table, ids[0], ids[2]);
        const ClientTable::Admission admission = table.admit(kCarol, kStart);
        EXPECT_TRUE(admission.id.has_value()) << c.name;
        EXPECT_EQ(admission.let_go, ids[1]) << c.name << ": Alice's newest silent one";
    }
}

// The Windows service's own numbers: four processes of one user holding every connection they
// can leave the other users their places.
TEST(ClientTable, OneUserAtItsCapLeavesTheInstancesToOthers) {
    ClientTable table({61, 8});
    int alice_kept = 0;
    for (int i = 0; i < 4 * 16; ++i) alice_kept += table.admit(kAlice, kStart).id ? 1 : 0;
    EXPECT_EQ(alice_kept, 8);
    int others_kept = 0;
    for (int i = 0; i < 20; ++i) others_kept += table.admit(i % 2 ? kBob : kCarol, kStart).id ? 1 : 0;
    EXPECT_EQ(others_kept, 16) << "eight each";
}

TEST(ClientTable, OneOperationWaitsPerUser) {
    ClientTable table({10, 5});
    const auto ids = admit_all(table, {kAlice, kAlice, kAlice, kBob});
    EXPECT_TRUE(table.queue(ids[0], kRead));
    EXPECT_FALSE(table.queue(ids[1], write(1))) << "the first still waits";
    EXPECT_TRUE(table.queue(ids[3], write(1))) << "another user's";
    // Once the first runs, its user may have the next one wait.
    ASSERT_EQ(table.start_next(kStart), kRead);
    EXPECT_TRUE(table.queue(ids[2], write(2)));
    EXPECT_FALSE(table.start_next(kStart).has_value()) << "one operation at a time";
    EXPECT_EQ(table.finish(), std::vector<ConnectionId>{ids[0]});
}

// The oldest waiting operation decides the next run, whoever comes first in the keys' order or
// whose connection came first: one who keeps asking waits behind each who asked before it, and
// a user who closes all its connections and comes straight back is no newcomer to go first.
TEST(ClientTable, TheOldestWaitingOperationDecidesTheNextRun) {
    ClientTable table({20, 5});
    const auto a = admit_all(table, {kAlice});
    const auto b = admit_all(table, {kBob, kBob});
    const auto c = admit_all(table, {kCarol, kCarol});

    // Carol's connections came last, and her key is last: she asked first.
    ASSERT_TRUE(table.queue(c[0], kRead));
    ASSERT_TRUE(table.queue(b[0], write(1)));
    ASSERT_EQ(table.start_next(kStart), kRead);
    ASSERT_TRUE(table.queue(c[1], kRead)) << "Carol asks again at once";
    EXPECT_EQ(table.finish(), std::vector<ConnectionId>{c[0]});

    EXPECT_EQ(table.start_next(kStart), write(1)) << "Bob before Carol's second";
    ASSERT_TRUE(table.queue(b[1], kRead));
    ASSERT_TRUE(table.queue(a[0], write(2)));
    EXPECT_EQ(table.finish(), std::vector<ConnectionId>{b[0]});

    EXPECT_EQ(table.start_next(kStart), kRead) << "Carol's second, asked before Alice's write";
    std::vector<ConnectionId> served = table.finish();
    std::sort(served.begin(), served.end());
    EXPECT_EQ(served, (std::vector<ConnectionId>{b[1], c[1]})) << "one run for both waiting reads";
    EXPECT_EQ(table.start_next(kStart), write(2)) << "Alice, never served, still after those who asked before her";
    EXPECT_EQ(table.finish(), std::vector<ConnectionId>{a[0]});
    EXPECT_FALSE(table.start_next(kStart).has_value());

    // Alice asks, served just now; Carol closes all her connections and comes straight back: she
    // goes after Alice, who asked first.
    const ConnectionId alice = *table.admit(kAlice, kStart).id;
    ASSERT_TRUE(table.queue(alice, write(0)));
    for (const ConnectionId id : c) table.remove(id);
    const ConnectionId carol = *table.admit(kCarol, kStart).id;
    ASSERT_TRUE(table.queue(carol, kRead));
    EXPECT_EQ(table.start_next(kStart), write(0));
    EXPECT_EQ(table.finish(), std::vector<ConnectionId>{alice});
    EXPECT_EQ(table.start_next(kStart), kRead);
}

// A run takes along every read that waits, the one asked after a waiting write too; the write
// then goes before a read asked during that run, and the user whose read was taken along asks
// again as anyone else.
TEST(ClientTable, ReadsWaitingTogetherShareOneRunWhateverWasAskedBetween) {
    ClientTable table({20, 5});
    const auto a = admit_all(table, {kAlice});
    const auto b = admit_all(table, {kBob, kBob});
    const auto d = admit_all(table, {kDave, kDave});

    ASSERT_TRUE(table.queue(d[0], kRead));
    ASSERT_EQ(table.start_next(kStart), kRead);
    ASSERT_TRUE(table.queue(a[0], kRead));
    ASSERT_TRUE(table.queue(d[1], write(2)));
    ASSERT_TRUE(table.queue(b[0], kRead));
    EXPECT_EQ(table.finish(), std::vector<ConnectionId>{d[0]});

    ASSERT_EQ(table.start_next(kStart), kRead) << "Alice's, Bob's along";
    ASSERT_TRUE(table.queue(b[1], kRead)) << "Bob's first was answered, so his next may wait";
    std::vector<ConnectionId> served = table.finish();
    std::sort(served.begin(), served.end());
    EXPECT_EQ(served, (std::vector<ConnectionId>{a[0], b[0]}));
    EXPECT_EQ(table.start_next(kStart), write(2));
    EXPECT_EQ(table.finish(), std::vector<ConnectionId>{d[1]});
    EXPECT_EQ(table.start_next(kStart), kRead);
    EXPECT_EQ(table.finish(), std::vector<ConnectionId>{b[1]});
}

// The writes that wait together are carried out by one run at the level asked last, and each
// writer gets that run's reply; one that went late is not among them.
TEST(ClientTable, WaitingWritesShareOneRunAtTheLevelAskedLast) {
    ClientTable table({20, 5});
    const ConnectionId reader = *table.admit(kAlice, kStart).id;
    const ConnectionId late = *table.admit(kDave, kStart).id;
    const std::vector<ConnectionId> writers{*table.admit(kBob, kStart + 1s).id, *table.admit(kCarol, kStart + 1s).id};
    ASSERT_TRUE(table.queue(reader, kRead));
    ASSERT_EQ(table.start_next(kStart), kRead);
    ASSERT_TRUE(table.queue(writers[0], write(1)));
    ASSERT_TRUE(table.queue(writers[1], write(2)));
    ASSERT_TRUE(table.queue(late, write(0))) << "asked last, but it came first";
    EXPECT_EQ(table.finish(), std::vector<ConnectionId>{reader});

    // Bob's and Carol's connections came later: theirs can still start when Dave's cannot.
    const auto at = kStart + kStartBound;
    EXPECT_EQ(table.start_next(at), write(2));
    std::vector<ConnectionId> served = table.finish();
    std::sort(served.begin(), served.end());
    EXPECT_EQ(served, writers);
    EXPECT_EQ(table.take_late(at), std::vector<ConnectionId>{late});
}

// Users who always have an operation waiting (each asks again as soon as it has its reply, or
// once told busy), runs of 300 ms: every operation starts within two runs of its asking, so
// well within its bound, whatever the number of users.
TEST(ClientTable, EveryOperationStartsWithinTwoRunsWhateverTheNumberOfUsers) {
    constexpr auto kRun = 300ms;
    static_assert(2 * kRun < kStartBound);
    const struct {
        int readers, writers;
    } cases[] = {{1, 1}, {10, 1}, {50, 1}, {100, 1}, {0, 2}, {0, 20}, {0, 100}, {50, 50}, {100, 100}};
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.readers) + " readers, " + std::to_string(c.writers) + " writers";
        ClientTable table({256, 32});
        struct Asker {
            UserKey user;
            bool writes;
            ConnectionId id = 0;
            int asked_at = 0;  // the runs started when it asked
        };
        std::vector<Asker> askers;
        // Uids as the Linux service names them; the writers' come first in the keys' order.
        for (int i = 0; i < c.writers; ++i) askers.push_back({std::to_string(1001 + i), true});
        for (int i = 0; i < c.readers; ++i) askers.push_back({std::to_string(3001 + i), false});
        auto now = kStart;
        int runs = 0;
        const auto ask = [&](Asker& asker) {
            asker.id = table.admit(asker.user, now).id.value_or(0);
            asker.asked_at = runs;
            return asker.id != 0 && table.queue(asker.id, asker.writes ? write(1) : kRead);
        };
        const auto asker_of = [&](ConnectionId id) -> Asker& {
            return *std::find_if(askers.begin(), askers.end(), [&](const Asker& asker) { return asker.id == id; });
        };
        bool asking = true;
        for (Asker& asker : askers) asking = ask(asker) && asking;

        int late = 0, worst_read = 0, worst_write = 0;
        while (asking && runs < 200) {
            for (const ConnectionId id : table.take_late(now)) {
                ++late;
                table.remove(id);
                asking = ask(asker_of(id)) && asking;
            }
            if (!table.start_next(now)) break;
            ++runs;
            now += kRun;
            for (const ConnectionId id : table.finish()) {
                Asker& asker = asker_of(id);
                // 1: the first run to start once it asked.
                int& worst = asker.writes ? worst_write : worst_read;
                worst = std::max(worst, runs - asker.asked_at);
                table.remove(id);
                asking = ask(asker) && asking;
            }
        }
        EXPECT_TRUE(asking) << name << ": a user could not ask again";
        EXPECT_EQ(runs, 200) << name << ": nothing to start after " << runs << " runs";
        // Those still waiting start at the next run at the soonest.
        for (const Asker& asker : askers) {
            int& worst = asker.writes ? worst_write : worst_read;
            worst = std::max(worst, runs + 1 - asker.asked_at);
        }
        EXPECT_EQ(late, 0) << name << ": operations told busy";
        EXPECT_LE(worst_write, 2) << name << ": runs until a write started";
        EXPECT_LE(worst_read, 2) << name << ": runs until a read started";
    }
}

// A relay of P users, each served before the victim, one of them asking during each run for the
// kind of operation the victim's is not (each asks again when the relay comes back to it): the
// victim's operation, asked during a run after one of theirs, starts within two runs, however
// long the relay.
TEST(ClientTable, ARelayOfUsersHoldsNoOperationOfTheOtherKindBack) {
    constexpr auto kRun = 300ms;
    const struct {
        bool relay_writes;
        std::size_t pool;
    } cases[] = {{false, 2}, {false, 10}, {false, 50}, {false, 100}, {true, 2}, {true, 10}, {true, 50}, {true, 100}};
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.pool) + (c.relay_writes ? " writing" : " reading");
        ClientTable table({256, 32});
        const UserKey victim = "1001";
        const BacklightOperation relayed = c.relay_writes ? write(1) : kRead;
        const BacklightOperation victims = c.relay_writes ? kRead : write(2);
        std::vector<UserKey> pool;
        for (std::size_t i = 0; i < c.pool; ++i) pool.push_back(std::to_string(3001 + i));
        auto now = kStart;
        int runs = 0;
        // A new connection of `user` asking for `operation`; 0 when it could not wait.
        const auto ask = [&](const UserKey& user, const BacklightOperation& operation) -> ConnectionId {
            const auto id = table.admit(user, now).id;
            return id && table.queue(*id, operation) ? *id : 0;
        };
        const auto run_once = [&] {
            const bool started = table.start_next(now).has_value();
            runs += started ? 1 : 0;
            now += kRun;
            for (const ConnectionId id : table.finish()) table.remove(id);
            return started;
        };
        // The pool served, then the victim.
        for (const UserKey& user : pool) ASSERT_NE(ask(user, relayed), 0u) << name;
        ASSERT_TRUE(run_once()) << name;
        ASSERT_NE(ask(victim, victims), 0u) << name;
        ASSERT_TRUE(run_once()) << name;

        // One of the pool asks and its run starts; the next asks during it, then the victim.
        std::size_t relay = 0;
        ASSERT_NE(ask(pool[relay++], relayed), 0u) << name;
        ASSERT_TRUE(table.start_next(now).has_value()) << name;
        ++runs;
        ASSERT_NE(ask(pool[relay++ % c.pool], relayed), 0u) << name;
        const int asked_at = runs;
        const ConnectionId victims_id = ask(victim, victims);
        ASSERT_NE(victims_id, 0u) << name;

        bool relayed_all = true;
        std::size_t late = 0;
        std::optional<int> started_at;
        while (!started_at && runs < asked_at + static_cast<int>(c.pool) + 2) {
            now += kRun;
            for (const ConnectionId id : table.finish()) {
                if (id == victims_id) started_at = runs;
                table.remove(id);
            }
            late += table.take_late(now).size();
            if (!table.start_next(now)) break;
            ++runs;
            relayed_all = ask(pool[relay++ % c.pool], relayed) != 0 && relayed_all;
        }
        EXPECT_TRUE(relayed_all) << name << ": a user of the relay could not ask again";
        EXPECT_EQ(late, 0u) << name << ": operations told busy";
        EXPECT_TRUE(started_at.has_value()) << name << ": the victim's operation never started";
        // 1: the first run to start once it asked.
        EXPECT_LE(started_at.value_or(runs + 1) - asked_at, 2) << name << ": runs until the victim's operation started";
    }
}

TEST(ClientTable, AnOperationThatCannotStartWithinItsBoundIsTakenBackAsLate) {
    ClientTable table({10, 5});
    const ConnectionId early = *table.admit(kAlice, kStart).id;
    const ConnectionId later = *table.admit(kBob, kStart + 1s).id;
    ASSERT_TRUE(table.queue(early, write(1)));
    ASSERT_TRUE(table.queue(later, write(2)));
    EXPECT_EQ(table.next_late(), kStart + kStartBound);
    EXPECT_TRUE(table.take_late(kStart + kStartBound - 1ms).empty());

    EXPECT_EQ(table.take_late(kStart + kStartBound), std::vector<ConnectionId>{early});
    EXPECT_EQ(table.next_late(), kStart + 1s + kStartBound);
    EXPECT_TRUE(table.admit(kAlice, kStart).id.has_value()) << "a late one still holds its place until it is closed";
    // One that goes late before it is taken back is never started.
    EXPECT_FALSE(table.start_next(kStart + 1s + kStartBound).has_value());
    EXPECT_EQ(table.take_late(Clock::time_point::max()), std::vector<ConnectionId>{later});
    EXPECT_FALSE(table.next_late().has_value());
    // Its user may ask again.
    const ConnectionId again = *table.admit(kBob, kStart + 10s).id;
    EXPECT_TRUE(table.queue(again, write(0)));
    EXPECT_EQ(table.start_next(kStart + 10s), write(0));
}

TEST(ClientTable, ConnectionsThatGoAwayTakeTheirOperationsAlong) {
    ClientTable table({10, 5});
    const auto ids = admit_all(table, {kAlice, kBob, kCarol});
    ASSERT_TRUE(table.queue(ids[0], kRead));
    ASSERT_TRUE(table.queue(ids[1], kRead));
    ASSERT_TRUE(table.queue(ids[2], write(1)));
    table.remove(ids[2]);
    ASSERT_EQ(table.start_next(kStart), kRead);
    table.remove(ids[0]);
    EXPECT_TRUE(table.running());
    EXPECT_EQ(table.finish(), std::vector<ConnectionId>{ids[1]});
    EXPECT_FALSE(table.running());
    EXPECT_FALSE(table.start_next(kStart).has_value()) << "the write went with its connection";
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.open_for(kCarol), 0u);
}

}  // namespace
}  // namespace mirabex::cli
