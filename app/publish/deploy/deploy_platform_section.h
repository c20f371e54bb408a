/*
 * Declares the editor for one platform's token, a frame that reads and saves through a shared
 * settings notifier. The accessors expose the child widgets, which the frame keeps ownership of.
 */
#pragma once

#include "publish/deploy/deploy_platform_kind.h"
#include "publish/deploy/deploy_settings.h"

#include <QFrame>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace mirt::platform {
class Clock;
}

namespace mirt::publish {

class DeploySettingsNotifier;
class ThrottledDirtyTextTracker;

// One platform's token on the credentials page: the token field (hidden by default), Validate
// and Save, and a status line. Reports whether it holds unsaved input.
class DeployPlatformSection final : public QFrame {
    Q_OBJECT
public:
    // Counts the remote projects the settings give access to on the platform.
    using Validator = std::function<QCoro::Task<uint32_t>(DeployPlatformKind, DeploySettings)>;

    // The section keeps a reference to `settings`, which must outlive it. The theme is looked up
    // from `parent`, and `clock` goes to the dirty tracker.
    DeployPlatformSection(DeployPlatformKind kind, DeploySettingsNotifier& settings,
                          platform::Clock& clock, Validator validate,
                          std::function<void(bool dirty)> onDirtyChanged,
                          QWidget* parent = nullptr);
    // Defined in the source file, because deleting m_tracker needs the complete tracker type.
    ~DeployPlatformSection() override;

    [[nodiscard]] DeployPlatformKind kind() const { return m_kind; }
    [[nodiscard]] QLineEdit* tokenField() const { return m_token; }
    [[nodiscard]] QToolButton* revealButton() const { return m_reveal; }
    [[nodiscard]] QPushButton* validateButton() const { return m_validate; }
    [[nodiscard]] QPushButton* saveButton() const { return m_save; }
    [[nodiscard]] QLabel* statusLabel() const { return m_status; }
    [[nodiscard]] bool isDirty() const { return m_dirty; }
    [[nodiscard]] bool isTokenHidden() const { return m_tokenHidden; }

    // Does nothing while either operation runs. The outcome, including a std::exception, appears
    // as a toast.
    QCoro::Task<void> save();
    // Checks the text in the field, saved or not, and reports in the status line.
    QCoro::Task<void> validate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void syncFromSettings();
    void onTrackerDirty(bool dirty);
    void setTokenHidden(bool hidden);
    void setStatus(std::optional<QString> text, bool success);
    void setBusy(bool validating, bool saving);
    void refreshButtons();

    DeployPlatformKind m_kind;
    DeploySettingsNotifier& m_settings;
    Validator m_validator;
    std::function<void(bool)> m_onDirtyChanged;
    QLineEdit* m_token = nullptr;
    QToolButton* m_reveal = nullptr;
    QPushButton* m_validate = nullptr;
    QPushButton* m_save = nullptr;
    QWidget* m_validateSpinner = nullptr;
    QWidget* m_saveSpinner = nullptr;
    QLabel* m_status = nullptr;
    std::unique_ptr<ThrottledDirtyTextTracker> m_tracker;
    // False until settings have filled the field once; that first sync replaces the text
    // regardless of the dirty state.
    bool m_syncedOnce = false;
    // The last dirty state read from or reported by the tracker.
    bool m_dirty = false;
    bool m_tokenHidden = true;
    // At most one of m_validating and m_saving is true; setBusy sets them together.
    bool m_validating = false;
    bool m_saving = false;
    bool m_statusIsSuccess = false;
};

} // namespace mirt::publish
