// The service's places and turns among users.
#include "service/client_table.h"

#include <algorithm>

namespace mirabex::cli {

namespace {

// The standard streams, the listener, the stop signal, the worker's wake-up and a running
// script's files and pipes, with room to spare.
constexpr std::uint64_t kReservedDescriptors = 32;
// The defaults of ConnectionLimits serve as the ceilings here.
constexpr ConnectionLimits kMostLimits{};
constexpr std::size_t kUsersSharing = 8;

}  // namespace

// 1024 descriptors leave 992, capped at 256 in total and 32 a user; 64 leave 32, hence 4 a user.
// At 32 or fewer both limits are 1: the comparison avoids an unsigned wrap, and the clamp keeps a
// small share from rounding to 0.
ConnectionLimits connection_limits(std::uint64_t descriptors) {
    const std::uint64_t room = descriptors > kReservedDescriptors ? descriptors - kReservedDescriptors : 1;
    const auto total = static_cast<std::size_t>(std::min<std::uint64_t>(room, kMostLimits.total));
    return {total, std::clamp<std::size_t>(total / kUsersSharing, 1, kMostLimits.per_user)};
}

ClientTable::Admission ClientTable::admit(const UserKey& user, Clock::time_point now) {
    // The user's own share is tested first, so a user who has used it up cannot push out anyone's
    // connection.
    if (open_for(user) >= limits_.per_user) return {};
    Admission admission;
    if (entries_.size() >= limits_.total) {
        admission.let_go = newest_silent_of_the_fullest();
        if (!admission.let_go) return {};
        remove(*admission.let_go);
    }
    // Identifiers only grow, so the order of `entries_` is the order of arrival;
    // newest_silent_of_the_fullest() relies on it.
    const ConnectionId id = next_id_++;
    entries_.emplace(id, Entry{user, now});
    ++per_user_[user];
    admission.id = id;
    return admission;
}

std::vector<ConnectionId> ClientTable::shed() {
    std::vector<ConnectionId> let_go;
    while (entries_.size() > limits_.total) {
        // Chosen afresh on each pass, since every removal changes who holds the most.
        const auto id = newest_silent_of_the_fullest();
        if (!id) break;
        remove(*id);
        let_go.push_back(*id);
    }
    return let_go;
}

std::optional<ConnectionId> ClientTable::newest_silent_of_the_fullest() const {
    // The newest silent connection of each user, newest first.
    std::map<UserKey, ConnectionId> newest;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        // try_emplace keeps the first connection met for a user, which is the newest as the walk
        // goes backwards.
        if (it->second.stage == Stage::Silent) newest.try_emplace(it->second.user, it->first);
    }
    std::optional<ConnectionId> chosen;
    std::size_t most = 0;
    for (const auto& [user, id] : newest) {
        // Counts the user's connections in every stage, not just the silent ones: a user with five
        // open and one silent is chosen before one with three silent.
        const std::size_t held = open_for(user);
        // Between users holding as many, the one whose silent connection came last.
        if (!chosen || held > most || (held == most && id > *chosen)) {
            chosen = id;
            most = held;
        }
    }
    return chosen;
}

bool ClientTable::queue(ConnectionId id, const BacklightOperation& operation) {
    const auto it = entries_.find(id);
    if (it == entries_.end()) return false;
    Entry& entry = it->second;
    // The insertion is also the test: it fails when the user has an operation waiting, and that
    // earlier one keeps its turn.
    if (!waiting_.try_emplace(entry.user, id).second) {
        entry.stage = Stage::Answered;
        return false;
    }
    entry.stage = Stage::Waiting;
    entry.operation = operation;
    entry.asked = ++asked_;
    return true;
}

void ClientTable::answered(ConnectionId id) {
    // Waiting and Running are left alone: remove() goes by the stage to find the list that still
    // names the connection.
    if (const auto it = entries_.find(id); it != entries_.end() && it->second.stage == Stage::Silent) {
        it->second.stage = Stage::Answered;
    }
}

void ClientTable::remove(ConnectionId id) {
    const auto it = entries_.find(id);
    if (it == entries_.end()) return;
    const Entry& entry = it->second;
    // The other lists are cleaned before the entry goes, as `entry` refers into it. An identifier
    // left behind would make the at() calls of start_next() or finish() throw.
    if (entry.stage == Stage::Waiting) waiting_.erase(entry.user);
    if (entry.stage == Stage::Running) std::erase(*running_, id);
    // Users with nothing open are dropped, so the map does not grow with everyone who ever
    // connected.
    if (--per_user_[entry.user] == 0) per_user_.erase(entry.user);
    entries_.erase(it);
}

std::optional<BacklightOperation> ClientTable::start_next(Clock::time_point now) {
    if (running_ || waiting_.empty()) return std::nullopt;
    // The exact opposite of the test in take_late(): at the bound itself an operation is late and
    // can no longer start.
    const auto on_time = [&](const Entry& entry) { return now < entry.came + kStartBound; };
    const Entry* oldest = nullptr;
    for (const auto& [user, id] : waiting_) {
        const Entry& entry = entries_.at(id);
        if (on_time(entry) && (!oldest || entry.asked < oldest->asked)) oldest = &entry;
    }
    if (!oldest) return std::nullopt;

    const bool write = oldest->operation.write;
    BacklightOperation operation = oldest->operation;
    std::uint64_t asked_last = 0;
    // Being set is what marks a run as under way. If all its connections leave, the list is empty
    // but still holds back the next run until finish().
    running_.emplace();
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        Entry& entry = entries_.at(it->second);
        if (entry.operation.write != write || !on_time(entry)) {
            ++it;
            continue;
        }
        // `waiting_` is ordered by user, not by time, so the last request has to be searched for.
        // Of two writes numbered 3 and 5, both are served by this run and the operation of 5 is
        // carried out.
        if (entry.asked > asked_last) {
            asked_last = entry.asked;
            operation = entry.operation;
        }
        entry.stage = Stage::Running;
        running_->push_back(it->second);
        it = waiting_.erase(it);
    }
    return operation;
}

std::vector<ConnectionId> ClientTable::finish() {
    std::vector<ConnectionId> served = running_.value_or(std::vector<ConnectionId>{});
    running_.reset();
    // at() finds every identifier, since remove() also takes a connection that leaves out of
    // `running_`.
    for (const ConnectionId id : served) entries_.at(id).stage = Stage::Answered;
    return served;
}

// Looks only at waiting operations; one already running is left to finish().
std::vector<ConnectionId> ClientTable::take_late(Clock::time_point now) {
    std::vector<ConnectionId> late;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        Entry& entry = entries_.at(it->second);
        if (now == Clock::time_point::max() || entry.came + kStartBound <= now) {
            entry.stage = Stage::Answered;
            late.push_back(it->second);
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
    return late;
}

std::optional<ClientTable::Clock::time_point> ClientTable::next_late() const {
    std::optional<Clock::time_point> next;
    for (const auto& [user, id] : waiting_) {
        // The same sum as in take_late(), so a loop that wakes at this moment finds the operation
        // late.
        const auto late = entries_.at(id).came + kStartBound;
        if (!next || late < *next) next = late;
    }
    return next;
}

std::size_t ClientTable::open_for(const UserKey& user) const {
    const auto it = per_user_.find(user);
    return it == per_user_.end() ? 0 : it->second;
}

}  // namespace mirabex::cli
