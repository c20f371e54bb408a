#pragma once

#include "ui_kit/modal_overlay.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mirt::ui_kit {

class ModalCompletion;

// How an alert action's button looks.
enum class AppAlertActionStyle { text, filled, danger };

// One button of an alert dialog. `id` is what the dialog answers when the button is pressed.
// An action that does not close the dialog only emits actionTriggered (a form that checks its
// input first closes the dialog itself with done()).
struct AppAlertAction {
    QString id;
    QString label;
    AppAlertActionStyle style = AppAlertActionStyle::text;
    bool closesDialog = true;
};

// A small dialog drawn inside the window over a scrim: a title, a text or a content widget, and
// a row of action buttons at the bottom right. It never runs a nested event loop: open() shows
// it and returns, exec() is awaited. Escape and a press on the scrim close it without an action
// (the empty id). The confirming action (the last filled or danger one) is the default button:
// Enter presses it, or the focused button, except inside a content widget, which answers Enter
// itself. It lives in a layer of its own, so it can be shown above any modal.
class AppAlertDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 400;
    static constexpr int kMinWidth = 280;
    static constexpr int kWindowMargin = 24;

    explicit AppAlertDialog(QWidget* parent = nullptr);
    ~AppAlertDialog() override;

    void setTitle(const QString& title);
    void setText(const QString& text);
    // A widget below the text (a text field); takes ownership.
    void setContent(QWidget* content);
    // Adds a button at the end of the action row; returns it.
    QPushButton* addAction(const AppAlertAction& action);
    [[nodiscard]] QPushButton* actionButton(const QString& id) const;
    // The button Enter presses; none when every action is a plain text one.
    [[nodiscard]] QPushButton* defaultButton() const;

    // How much of the scrim colour lies over the window around the dialog (0.4 by default); a
    // window that holds nothing but the dialog shows none.
    void setBarrierOpacity(double opacity) { m_barrierOpacity = opacity; }

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString text() const;

    // Shows the dialog over the window of `context`. From here on the dialog's layer owns it and
    // deletes it after closing.
    void open(QWidget* context);
    // Closes the dialog answering `actionId` (empty: dismissed).
    void done(const QString& actionId = {});
    [[nodiscard]] bool isOpen() const { return m_overlay != nullptr; }

    // Opens the dialog and completes with the chosen action's id, or the empty text when it
    // was dismissed or its window went away.
    [[nodiscard]] QCoro::Task<QString> exec(QWidget* context);

    // The common case: a title, a text and some actions; completes with the chosen action's id.
    [[nodiscard]] static QCoro::Task<QString> ask(QWidget* context, const QString& title,
                                                  const QString& text,
                                                  const QList<AppAlertAction>& actions);
    // The dialogs open in the window of `widget`, newest last.
    [[nodiscard]] static QList<AppAlertDialog*> openDialogs(const QWidget* widget);

signals:
    void actionTriggered(const QString& actionId);
    // After every close, with the answer (empty when dismissed).
    void finished(const QString& actionId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyTheme();

    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_actionRow = nullptr;
    QList<QPushButton*> m_buttons;
    QPointer<ModalOverlay> m_overlay;
    bool m_finished = false;
    // The same scrim as a centred modal dialog.
    double m_barrierOpacity = 0.40;
};

} // namespace mirt::ui_kit
