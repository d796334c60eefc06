// Between the users' turns and the worker: the next operation handed over once the worker is
// free, and its reply handed back to every connection it is for. Both platforms' loops use it.
#pragma once

#include <functional>
#include <string>

#include "service/client_table.h"
#include "service/operation_worker.h"

namespace mirabex::cli {

// Gives `connection` its reply line (without the line feed).
using ReplyTo = std::function<void(ConnectionId connection, const std::string& reply)>;

// Tells busy the operations that went late; then, once `worker` is free, hands it the next
// operation in turn (or tells its connections busy when it could not be handed over).
void hand_over_next(ClientTable& table, OperationWorker& worker, const ReplyTo& reply_to);

// The finished operation's reply, to each connection it is for that is still open; nothing
// while it runs.
void hand_back_reply(ClientTable& table, OperationWorker& worker, const ReplyTo& reply_to);

}  // namespace mirabex::cli
