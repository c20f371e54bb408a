/*
 * Follows a command from dispatch to the handler that takes it. The bus offers a request to its
 * owners in registration order until one answers true. The editor slot holds one claimed handler
 * under a token that counts up, and the lifecycle registers "app" and "note_editor" on a
 * container's bus, the latter passing requests on to the slot. Handlers write into a shared trace
 * list, so the tests can read off who was asked and in which order.
 */
#include "commands/active_editor_command_notifier.h"
#include "commands/app_command_palette_bus.h"
#include "commands/app_command_palette_lifecycle.h"
#include "commands/command_palette_bus.h"
#include "commands/command_palette_host_notifier.h"
#include "platform/provider_container.h"

#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

using namespace mirt::commands;

namespace {

// A handler that writes its name into a shared trace and answers `accept`.
CommandHandler tracing(QStringList& trace, const QString& name, bool accept)
{
    // The trace is captured by reference and must outlive any call of the handler; name and answer
    // are copied. An entry reads "name:id", for example "app:x".
    return makeCommandHandler([&trace, name, accept](const CommandExecuteRequest& request) {
        trace << name + QLatin1Char(':') + request.commandId;
        return accept;
    });
}

CommandExecuteRequest request(const QString& id)
{
    return CommandExecuteRequest{id, {}};
}

} // namespace

TEST(CommandExecuteRequestTest, EqualsHashesAndPrintsByValue)
{
    // Two separately built requests, so equality and hash must come from the content and not from
    // the object.
    const auto a = request(QStringLiteral("editor.cmd.bold"));
    const auto b = request(QStringLiteral("editor.cmd.bold"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, request(QStringLiteral("editor.cmd.italic")));
    const CommandExecuteRequest withPayload{QStringLiteral("x"),
                                            QVariantList{1, QStringLiteral("a")}};
    // The id is the same and just the payload differs, so the payload takes part in equality.
    EXPECT_NE(withPayload, request(QStringLiteral("x")));
    EXPECT_EQ(withPayload,
              (CommandExecuteRequest{QStringLiteral("x"), QVariantList{1, QStringLiteral("a")}}));
    EXPECT_EQ(a.toString(),
              QStringLiteral("CommandExecuteRequest(commandId: editor.cmd.bold, payload: null)"));
    EXPECT_EQ(withPayload.toString(),
              QStringLiteral("CommandExecuteRequest(commandId: x, payload: [1, a])"));
}

TEST(CommandPaletteBusTest, OffersInOrderUntilOneAccepts)
{
    struct Row {
        const char* name;
        bool appAccepts;
        bool editorAccepts;
        QStringList trace;
    };
    // A handler that accepts ends the round: when "app" takes the request, "note_editor" must not
    // appear in the trace. When both decline, each has been asked once and the dispatch simply
    // ends.
    const Row rows[] = {
        {"app takes it", true, true, {"app:x"}},
        {"app declines", false, true, {"app:x", "note_editor:x"}},
        {"nobody takes it", false, false, {"app:x", "note_editor:x"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommandPaletteBus bus;
        QStringList trace;
        bus.registerHandler(QStringLiteral("app"),
                            tracing(trace, QStringLiteral("app"), row.appAccepts));
        bus.registerHandler(QStringLiteral("note_editor"),
                            tracing(trace, QStringLiteral("note_editor"), row.editorAccepts));
        bus.dispatch(request(QStringLiteral("x")));
        EXPECT_EQ(trace, row.trace);
    }
    // A bus without handlers drops the request quietly.
    CommandPaletteBus empty;
    EXPECT_NO_THROW(empty.dispatch(request(QStringLiteral("x"))));
}

TEST(CommandPaletteBusTest, RegisteringAgainReplacesAndMovesLast)
{
    CommandPaletteBus bus;
    QStringList trace;
    bus.registerHandler(QStringLiteral("app"), tracing(trace, QStringLiteral("A"), false));
    bus.registerHandler(QStringLiteral("note_editor"), tracing(trace, QStringLiteral("B"), false));
    // Kept in a variable so that handlerAt can be compared with this very handler below.
    const CommandHandler c = tracing(trace, QStringLiteral("C"), false);
    // "app" held the first place. Registering it again drops handler A and appends C, so the order
    // becomes "note_editor", "app".
    bus.registerHandler(QStringLiteral("app"), c);
    EXPECT_EQ(bus.owners(), (QList<QString>{QStringLiteral("note_editor"), QStringLiteral("app")}));
    EXPECT_EQ(bus.handlerAt(1), c);
    // Both remaining handlers decline, so the trace shows the full order and would reveal A if it
    // were still registered.
    bus.dispatch(request(QStringLiteral("x")));
    EXPECT_EQ(trace, (QStringList{QStringLiteral("B:x"), QStringLiteral("C:x")}));
}

TEST(CommandPaletteBusTest, UnregisterByOwnerOrByHandlerIdentity)
{
    CommandPaletteBus bus;
    QStringList trace;
    const CommandHandler registered = tracing(trace, QStringLiteral("E"), false);
    // Same behaviour, another object: identity decides.
    const CommandHandler lookalike = tracing(trace, QStringLiteral("E"), false);
    bus.registerHandler(QStringLiteral("app"), tracing(trace, QStringLiteral("A"), false));
    bus.registerHandler(QStringLiteral("note_editor"), registered);

    // The owner matches but the handler doesn't, so both registrations stay.
    bus.unregister(QStringLiteral("note_editor"), lookalike);
    EXPECT_EQ(bus.owners().size(), 2);
    // Without a handler argument the owner's name alone is enough to remove the entry.
    bus.unregister(QStringLiteral("app"));
    EXPECT_EQ(bus.owners(), QList<QString>{QStringLiteral("note_editor")});
    bus.unregister(QStringLiteral("note_editor"), registered);
    EXPECT_TRUE(bus.owners().isEmpty());
}

TEST(CommandPaletteBusTest, LengthChangeDuringDispatchFailsBeforeTheNextHandler)
{
    struct Row {
        const char* name;
        int added;
        int removed;
        bool throws;
    };
    // What counts is the number of registrations, which starts at two. Adding one makes three and
    // removing one leaves one, so both throw; removing and adding leaves two, and the change
    // passes unnoticed.
    const Row rows[] = {
        {"adds one and declines", 1, 0, true},
        {"removes itself and declines", 0, 1, true},
        {"replaces its own registration", 1, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommandPaletteBus bus;
        QStringList trace;
        bus.registerHandler(
            QStringLiteral("first"), makeCommandHandler([&](const CommandExecuteRequest&) {
                // The handler removes itself while it is running and goes on reading its captures
                // afterwards, so the dispatch has to keep it alive until it returns.
                if (row.removed)
                    bus.unregister(QStringLiteral("first"));
                if (row.added)
                    bus.registerHandler(QStringLiteral("added"),
                                        tracing(trace, QStringLiteral("added"), false));
                // Declining sends the dispatch on towards the next handler, which is where the
                // changed length is noticed.
                return false;
            }));
        bus.registerHandler(QStringLiteral("second"),
                            tracing(trace, QStringLiteral("second"), true));
        if (row.throws) {
            EXPECT_THROW(bus.dispatch(request(QStringLiteral("x"))),
                         CommandPaletteBus::ConcurrentModificationError);
            // Neither "second" nor "added" may have run before the exception.
            EXPECT_TRUE(trace.isEmpty());
        } else {
            // Just the absence of an exception is checked here; which handlers run after the
            // replacement is left open.
            EXPECT_NO_THROW(bus.dispatch(request(QStringLiteral("x"))));
        }
    }
}

TEST(CommandPaletteBusTest, AHandlerErrorReachesTheCallerAndTheBusStaysUsable)
{
    CommandPaletteBus bus;
    QStringList trace;
    bus.registerHandler(QStringLiteral("app"),
                        makeCommandHandler([](const CommandExecuteRequest&) -> bool {
                            throw std::runtime_error("boom");
                        }));
    bus.registerHandler(QStringLiteral("note_editor"), tracing(trace, QStringLiteral("E"), true));
    // The exception passes through the bus to the caller, and "note_editor" isn't asked after it.
    EXPECT_THROW(bus.dispatch(request(QStringLiteral("x"))), std::runtime_error);
    EXPECT_TRUE(trace.isEmpty());
    bus.unregister(QStringLiteral("app"));
    // With the throwing handler gone, the same bus must deliver again, so the failed dispatch may
    // leave no state behind that blocks it.
    bus.dispatch(request(QStringLiteral("x")));
    EXPECT_EQ(trace, QStringList{QStringLiteral("E:x")});
}

TEST(ActiveEditorCommandNotifierTest, ClaimsCountUpAndStaleReleasesChangeNothing)
{
    ActiveEditorCommandNotifier slot;
    QStringList trace;
    // An empty slot answers false, which lets a caller treat the request as not taken.
    EXPECT_FALSE(slot.dispatch(request(QStringLiteral("x"))));
    // Each step: operation, argument, the token then holding the slot (0: empty).
    struct Step {
        const char* operation;
        int argument;
        int holder;
    };
    // Releasing 1 while 2 holds the slot is stale and changes nothing; releasing 2 twice empties
    // it once. The next claim gets 3, so a token isn't reused after a release and an old holder
    // can't free a newer claim.
    const Step steps[] = {
        {"claim", 1, 1},   {"claim", 2, 2},   {"release", 1, 2},
        {"release", 2, 0}, {"release", 2, 0}, {"claim", 3, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.operation) + " " + std::to_string(step.argument));
        // Wrapping in QByteArray compares the characters; two plain char pointers would compare
        // addresses.
        if (QByteArray(step.operation) == "claim")
            EXPECT_EQ(slot.claim(tracing(trace, QStringLiteral("editor"), true)), step.argument);
        else
            slot.release(step.argument);
        EXPECT_EQ(slot.state() ? slot.state()->token : 0, step.holder);
    }
    EXPECT_TRUE(slot.dispatch(request(QStringLiteral("editor.cmd.bold"))));
    EXPECT_EQ(trace, QStringList{QStringLiteral("editor:editor.cmd.bold")});
}

TEST(ActiveEditorCommandNotifierTest, RegistryUnregisterOnlyForTheHolderOrAnEmptySlot)
{
    ActiveEditorCommandNotifier slot;
    EXPECT_TRUE(slot.shouldAllowRegistryUnregister(7));
    // Seven claims bring the holder's token to 7, the number asked about. The claim after the next
    // check makes it 8, and 7 is then refused.
    for (int i = 0; i < 7; ++i)
        (void)slot.claim(makeCommandHandler([](const CommandExecuteRequest&) { return false; }));
    EXPECT_TRUE(slot.shouldAllowRegistryUnregister(7));
    (void)slot.claim(makeCommandHandler([](const CommandExecuteRequest&) { return false; }));
    EXPECT_FALSE(slot.shouldAllowRegistryUnregister(7));
}

TEST(CommandPaletteHostNotifierTest, DetachesOnlyItsOwnToggle)
{
    CommandPaletteHostNotifier host;
    // Both callables do nothing, so the two pointers differ just by identity, which is what
    // detachIfMatches goes by.
    const auto a = std::make_shared<const std::function<void()>>([] {});
    const auto b = std::make_shared<const std::function<void()>>([] {});
    host.attach(b);
    host.detachIfMatches(a);
    EXPECT_EQ(host.state(), b);
    host.detachIfMatches(b);
    EXPECT_EQ(host.state(), nullptr);
}

TEST(AppCommandPaletteLifecycleTest, RegistersAppThenEditorAndForwardsToTheSlot)
{
    mirt::platform::ProviderContainer container;
    auto& bus = container.read(commandPaletteBusProvider);
    QStringList trace;
    {
        // The lifecycle lives in an inner scope so that its destructor runs while the bus, the
        // container and the trace still exist and the bus can be inspected afterwards.
        auto lifecycle = std::make_unique<AppCommandPaletteLifecycle>(
            container, [] { return new QLabel(QStringLiteral("pages")); });
        EXPECT_EQ(bus.owners(),
                  (QList<QString>{QStringLiteral("app"), QStringLiteral("note_editor")}));
        lifecycle->setCommandAction(
            QStringLiteral("app.cmd.toggle_preview"), [&](QWidget* context) {
                trace << QStringLiteral("preview from ") + context->objectName();
            });
        // Claimed after the lifecycle registered "note_editor", so the forwarding has to look up
        // the slot's holder at dispatch time.
        container.read(activeEditorCommandSurfaceProvider)
            .claim(tracing(trace, QStringLiteral("editor"), true));

        AppCommandPaletteBus::dispatch(container, QStringLiteral("app.cmd.toggle_preview"));
        AppCommandPaletteBus::dispatch(container, QStringLiteral("editor.cmd.bold"));
        // An application command without its service yet travels on like any other.
        AppCommandPaletteBus::dispatch(container, QStringLiteral("app.cmd.open_settings"));
        EXPECT_EQ(trace, (QStringList{QStringLiteral("preview from AppCommandPaletteLifecycle"),
                                      QStringLiteral("editor:editor.cmd.bold"),
                                      QStringLiteral("editor:app.cmd.open_settings")}));

        // Another owner's "note_editor" registration survives the lifecycle's end.
        bus.registerHandler(QStringLiteral("note_editor"),
                            tracing(trace, QStringLiteral("other"), true));
    }
    // The destructor removed "app" but left "note_editor", whose handler was no longer the
    // lifecycle's own.
    EXPECT_EQ(bus.owners(), QList<QString>{QStringLiteral("note_editor")});
    bus.unregister(QStringLiteral("note_editor"));
    trace.clear();
    // No owner is left, so the action set on the lifecycle can no longer run.
    AppCommandPaletteBus::dispatch(container, QStringLiteral("app.cmd.toggle_preview"));
    EXPECT_TRUE(trace.isEmpty());
}

TEST(AppCommandPaletteLifecycleTest, OutlivingTheContainerIsHarmless)
{
    auto container = std::make_unique<mirt::platform::ProviderContainer>();
    auto lifecycle = std::make_unique<AppCommandPaletteLifecycle>(*container, nullptr);
    // The container goes first here, so the lifecycle's destructor must cope without the bus it
    // registered on.
    container.reset();
    EXPECT_NO_THROW(lifecycle.reset());
}
