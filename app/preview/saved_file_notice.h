#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace mirt::preview {

// The floating notice after a file was saved: "Saved as: <name>" in one line on the theme's
// primary colour with the action "Show in Folder", which reveals the file in the desktop's
// file manager. It closes 4 seconds after it was shown, or earlier by its action, a click or
// a newer notice on the same window.
class SavedFileNotice final : public QWidget {
    Q_OBJECT
public:
    using ErrorSink = std::function<void(const QString&)>;
    using Reveal = std::function<void(const QString& path, ErrorSink onError)>;

    static constexpr int kDurationMs = 4000;

    // Shows the notice on the window of `context`. Nothing happens when `context` is gone.
    // displayName: none gives the shortened name of the path's file; message replaces the text.
    static SavedFileNotice* show(QWidget* context, std::optional<QString> displayName,
                                 const QString& path, ErrorSink onError,
                                 std::optional<QString> message = std::nullopt,
                                 Reveal reveal = {});
    // The notice shown on the window of `context`, or null.
    [[nodiscard]] static SavedFileNotice* current(const QWidget* context);
    // Window width minus 48, at most 480.
    [[nodiscard]] static int cappedWidth(const QWidget* context);

    [[nodiscard]] QString text() const;
    [[nodiscard]] QPushButton* actionButton() const { return m_action; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    SavedFileNotice(QWidget* window, const QString& text, const QString& path, ErrorSink onError,
                    Reveal reveal);
    void place();

    QPointer<QWidget> m_window;
    QLabel* m_label = nullptr;
    QPushButton* m_action = nullptr;
    QString m_fullText;
    QString m_path;
    QTimer m_timer;
};

} // namespace mirt::preview
