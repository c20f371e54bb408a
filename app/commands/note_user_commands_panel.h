#pragma once

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace mirt::commands {

class UserScriptCommandList;

// The user's script commands as numbered cards: a spinner while loading, the failure or the
// empty hint in Chinese, else one card per command in the core's order. A card shows its
// title on one line and its trimmed description (two lines unless expanded; the expand button
// only when it does not fit on one line); a click on the card runs the script.
class NoteUserCommandsPanel final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kEmptyText = QStringLiteral("暂无用户命令，可在设置中添加自定义命令。");
    static inline const QString kFailurePrefix = QStringLiteral("加载用户命令失败：");

    using RunCommand = std::function<void(const QString& script)>;

    NoteUserCommandsPanel(UserScriptCommandList& list, RunCommand onRunCommand,
                          QWidget* parent = nullptr);

    [[nodiscard]] const QSet<QString>& expandedIds() const { return m_expanded; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    QWidget* buildCard(int index, const QString& id, const QString& title,
                       const QString& description, const QString& script, int width);

    QPointer<UserScriptCommandList> m_list;
    RunCommand m_onRunCommand;
    QSet<QString> m_expanded;
    QVBoxLayout* m_layout = nullptr;
    int m_builtWidth = -1;
};

} // namespace mirt::commands
