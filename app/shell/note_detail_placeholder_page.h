#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

class AppRouter;

// The narrow note page until the note editor exists: a page with a back button that names the
// note. It opens the note (the opened-note id) and, when its route is closed while the window
// is at least 600 px wide and a note is open, treats the closing as a layout hand-off: the
// note stays open for the wide layout's editor and the hand-off restore tick gets 1 added.
// Closed on a narrow window, it leaves the note.
class NoteDetailPlaceholderPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWideWidth = 600;

    NoteDetailPlaceholderPage(platform::ProviderContainer& container, AppRouter& router,
                              std::optional<QString> noteId, QString openSource,
                              QWidget* parent = nullptr);
    ~NoteDetailPlaceholderPage() override;

    [[nodiscard]] const std::optional<QString>& noteId() const { return m_noteId; }
    [[nodiscard]] const QString& openSource() const { return m_openSource; }

private:
    void onStackChanged();

    platform::ProviderContainer& m_container;
    QPointer<AppRouter> m_router;
    std::optional<QString> m_noteId;
    QString m_openSource;
    QMetaObject::Connection m_stackConnection;
    bool m_closed = false;
};

} // namespace mirt::shell
