#pragma once

#include "commands/user_script_command.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace mirt::core_bridge {
class CoreLibApi;
}

namespace mirt::commands {

// The user's script commands as one view shows them: loaded once, then kept. Views (the
// touch accessory's Extended tab, NoteUserCommandsPanel) listen to `changed`.
class UserScriptCommandList final : public QObject {
    Q_OBJECT

public:
    enum class Status { idle, loading, failed, loaded };
    using Loader = std::function<QCoro::Task<QList<UserScriptCommand>>()>;

    explicit UserScriptCommandList(QObject* parent = nullptr);
    ~UserScriptCommandList() override;

    // The core's listing under the documents root for a language tag ("zh-CN", "en").
    [[nodiscard]] static Loader coreLoader(core_bridge::CoreLibApi& core,
                                           std::function<QString()> documentsRoot,
                                           QString languageTag);

    // Starts the one load of this list; later calls do nothing.
    void load(Loader loader);

    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] const QList<UserScriptCommand>& commands() const { return m_commands; }
    // The failure's text form when the load failed.
    [[nodiscard]] const QString& error() const { return m_error; }

signals:
    void changed();

private:
    Status m_status = Status::idle;
    QList<UserScriptCommand> m_commands;
    QString m_error;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::commands
