#pragma once
// A stand-in for the application's ports: the posting hook records every message, and tests
// wait for the messages of one port.

#include <QByteArray>
#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>
#include <vesko/abi.h>

namespace fake_ports {

using Item = std::variant<int64_t, QByteArray>;
struct Message {
    bool isList = false;
    QByteArray bytes;
    std::vector<Item> items;
};

// The hook to store in the runtime.
bool post(int64_t port, const VeskoMessage* message);
// Ports that post() refuses, as a closed application port would.
void closePort(int64_t port);
// The next message posted to the port is refused once, as when the application cannot take it.
void refuseNext(int64_t port);
// The next message for the port, or none after the timeout.
std::optional<Message> next(int64_t port,
                            std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Forgets everything (ports, messages, closed ports).
void reset();

// A fake engine interface whose persistent handles are counted.
const VeskoEngineApi* engineApi();
int64_t livePersistentHandles();

} // namespace fake_ports
