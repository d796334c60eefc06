// The operations of the users' turns, to the worker and back.
#include "service/operation_turns.h"

namespace mirabex::cli {

void hand_over_next(ClientTable& table, OperationWorker& worker, const ReplyTo& reply_to) {
    const auto now = ClientTable::Clock::now();
    for (const ConnectionId id : table.take_late(now)) reply_to(id, busy_reply());
    if (worker.busy()) return;
    const auto operation = table.start_next(now);
    // The worker's ticket is not needed: the table knows whom the operation under way is for.
    if (operation && !worker.start(0, *operation)) {
        for (const ConnectionId id : table.finish()) reply_to(id, busy_reply());
    }
}

void hand_back_reply(ClientTable& table, OperationWorker& worker, const ReplyTo& reply_to) {
    if (auto done = worker.take_reply()) {
        for (const ConnectionId id : table.finish()) reply_to(id, done->second);
    }
}

}  // namespace mirabex::cli
