#pragma once
// Operations that exist only for tests, on numbers the application never uses. The core
// registers them only when the environment variable VESKO_CORE_TEST_OPERATIONS is 1; they are
// not part of the operation table and do not enter its content hash.

#include "vesko/wire/operations.h"

namespace vesko::wire::test_ops {

inline constexpr char kEnableVariable[] = "VESKO_CORE_TEST_OPERATIONS";

// bytes -> bytes: answers its argument.
inline constexpr OperationInfo kEcho{"testEcho", "test", 1000, OpKind::Async, ErrorStyle::Message};
// (int32 how, text message) -> unit: fails; how 0 throws a plain exception (error reply),
// 1 aborts (fault reply).
inline constexpr OperationInfo kFail{"testFail", "test", 1001, OpKind::Async, ErrorStyle::Message};
// () -> u64: dispatches that reached the core, not counting the two counter operations.
inline constexpr OperationInfo kDispatchCount{"testDispatchCount", "test", 1002, OpKind::Sync,
                                              ErrorStyle::None};
// () -> u64: synchronous replies handed out and not yet freed, not counting this one.
inline constexpr OperationInfo kLiveSyncReplies{"testLiveSyncReplies", "test", 1003, OpKind::Sync,
                                                ErrorStyle::None};
// text -> text: answers its argument; a text starting with "fail:" fails with the rest.
inline constexpr OperationInfo kSyncEcho{"testSyncEcho", "test", 1004, OpKind::Sync,
                                         ErrorStyle::Message};
// (sink, u32 count, int32 ending) -> events u32 0..count-1, all posted before the stream
// ends; ending 0 ends normally, 1 with an error "stream failed", 2 with a fault "stream aborted".
inline constexpr OperationInfo kStream{"testStream", "test", 1005, OpKind::Stream,
                                       ErrorStyle::Message};
// (function handle, list of text) -> list of bytes: calls the function once per text (input
// encoded as text) and answers each raw output (kind byte and payload), then releases it.
inline constexpr OperationInfo kCallback{"testCallback", "test", 1006, OpKind::Async,
                                         ErrorStyle::Message};

// (int32 how) -> unit: decodes its argument, then breaks its own reply by handing the reply
// buffer over; how 0 then throws "reply broken", 1 returns. Either way the caller must get
// exactly one fault reply.
inline constexpr OperationInfo kBreakReply{"testBreakReply", "test", 1007, OpKind::Async,
                                           ErrorStyle::Message};

// A reply that cannot be written or read, once for each kind of call. (int32 how) -> text:
// how 0 answers a text that is not valid UTF-8, so writing the reply fails; 1 does the same
// after making every failure reply of the call fail to be written too; 2 answers bytes that
// are not valid UTF-8 where a text belongs, so the application cannot read the reply. The
// stream posts the event "ok" first, then that text as its second event. Every way, the caller
// hears exactly once: a fault, the fixed fault, or a reply it fails to decode.
inline constexpr OperationInfo kBadReply{"testBadReply", "test", 1008, OpKind::Async,
                                         ErrorStyle::Message};
inline constexpr OperationInfo kSyncBadReply{"testSyncBadReply", "test", 1009, OpKind::Sync,
                                             ErrorStyle::Message};
inline constexpr OperationInfo kBadStream{"testBadStream", "test", 1010, OpKind::Stream,
                                          ErrorStyle::Message};

} // namespace vesko::wire::test_ops
