/*
 * Loads script commands through a coroutine and tells listeners about each change of status.
 * load() moves from idle to loading and then to loaded or failed, with the commands or the error
 * stored before the signal goes out. The source is a loader passed in; coreLoader() makes one that
 * asks the core.
 */
#include "commands/user_script_command_list.h"

#include "core_bridge/core_lib_api.h"
#include "platform/logging.h"
#include "platform/readable_error.h"

namespace mirt::commands {

MIRT_LOGGING_CATEGORY(lcUserScriptList, "mirt.commands.user_scripts")

UserScriptCommandList::UserScriptCommandList(QObject* parent) : QObject(parent) {}

// A load may still be suspended at this point. It shares this flag and checks it before touching
// the object again.
UserScriptCommandList::~UserScriptCommandList()
{
    *m_alive = false;
}

UserScriptCommandList::Loader UserScriptCommandList::coreLoader(
    core_bridge::CoreLibApi& core, std::function<QString()> documentsRoot, QString languageTag)
{
    // The core is held by reference, so it must outlive the loader and a task started from it.
    return [&core, documentsRoot = std::move(documentsRoot),
            languageTag = std::move(languageTag)]() -> QCoro::Task<QList<UserScriptCommand>> {
        qCDebug(lcUserScriptList).noquote() << "langCode: " + languageTag;
        const QList<core_bridge::CommandOne> listed =
            co_await core.getCommands(documentsRoot ? documentsRoot() : QString(), languageTag);
        QList<UserScriptCommand> out;
        for (const core_bridge::CommandOne& command : listed)
            out << UserScriptCommand{command.id, command.title,
                                     command.description.value_or(QString()), command.script};
        co_return out;
    };
}

void UserScriptCommandList::load(Loader loader)
{
    // Works once per object: a second call does nothing, even after a failure.
    if (m_status != Status::idle || !loader)
        return;
    m_status = Status::loading;
    emit changed();
    // Passed as parameters and not captured, since parameters live in the coroutine's frame while
    // captures would die with this temporary lambda. The frame also keeps the loader alive until
    // its task is done.
    [](UserScriptCommandList* self, std::weak_ptr<bool> alive, Loader run) -> QCoro::Task<void> {
        QList<UserScriptCommand> commands;
        QString error;
        try {
            commands = co_await run();
        } catch (const std::exception& failure) {
            error = platform::readableError(failure);
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
        const auto live = alive.lock();
        if (!live || !*live)
            co_return;
        // Null means that no catch branch ran; an error that is empty but not null still counts as
        // a failure.
        if (error.isNull()) {
            self->m_commands = commands;
            self->m_status = Status::loaded;
        } else {
            qCDebug(lcUserScriptList).noquote() << "Loading user commands failed: " + error;
            self->m_error = error;
            self->m_status = Status::failed;
        }
        emit self->changed();
    }(this, m_alive, std::move(loader));
}

} // namespace mirt::commands
