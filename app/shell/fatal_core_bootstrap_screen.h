#pragma once

#include "vesko/wire/damaged_database.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QTextEdit;
class QPushButton;

namespace mirt::shell {

class BusySpinner;

// The full-window screen shown in place of the application while the native core is not
// ready: what failed, with Copy, Retry and Exit.
class FatalCoreBootstrapScreen final : public QWidget {
    Q_OBJECT
public:
    FatalCoreBootstrapScreen(std::function<void()> onRetry, std::function<void()> onExit,
                             QWidget* parent = nullptr);

    // The failure to show and whether a retry runs (buttons disabled, Retry spinning).
    // `documentsRoot` locates the log file that a damaged notes database points the user to.
    void setInputs(std::exception_ptr error, QString stackTrace, bool isRetrying,
                   const QString& documentsRoot = {});

    // The error's text, then a line feed and the stack trace when there is one; trimmed.
    [[nodiscard]] static QString formatErrorDetail(const std::exception_ptr& error,
                                                   const QString& stackTrace);

    // The notes database that the failure found damaged, when that was the failure.
    [[nodiscard]] static std::optional<vesko::wire::DamagedDatabase>
    damagedDatabase(const std::exception_ptr& error);

    // The detail as shown and copied: the full error detail, or for a damaged notes database
    // the file, SQLite's reason and the log file (the stack stays in the log).
    [[nodiscard]] QString detail() const { return m_detail; }
    [[nodiscard]] bool isRetrying() const { return m_retrying; }
    [[nodiscard]] QPushButton* copyButton() const { return m_copy; }
    [[nodiscard]] QPushButton* retryButton() const { return m_retry; }
    [[nodiscard]] QPushButton* exitButton() const { return m_exit; }
    [[nodiscard]] BusySpinner* retrySpinner() const { return m_spinner; }
    [[nodiscard]] QTextEdit* detailView() const { return m_detailText; }

    // Puts the whole error detail on the clipboard and confirms with a toast.
    void copyErrorDetail();

protected:
    // The frame installs a new palette and style when the theme changes; the screen follows.
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void applyTheme();

    std::function<void()> m_onRetry;
    std::function<void()> m_onExit;
    QString m_detail;
    QString m_fullDetail;
    QString m_message; // the failure's message, as the screen shows it
    std::optional<vesko::wire::DamagedDatabase> m_damaged;
    QString m_logFile;
    bool m_built = false;
    bool m_retrying = false;
    bool m_applyingTheme = false;
    QString m_styleSheet;

    QWidget* m_card = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_explanation = nullptr;
    QLabel* m_detailsLabel = nullptr;
    QTextEdit* m_detailText = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_exit = nullptr;
    BusySpinner* m_spinner = nullptr;
};

} // namespace mirt::shell
