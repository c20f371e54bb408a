#pragma once

#include "platform/watch_handle.h"
#include "spaces/space_list_notifier.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::properties {
class JsonPropertyDualModeEditor;
}

namespace mirt::spaces {
class TagInputWidget;
}

namespace mirt::ui_kit {
class AdaptiveModalScaffold;
class AppProgressRing;
} // namespace mirt::ui_kit

namespace mirt::publish {

class PublishSiteFormSession;

// The site form ("/" of its modal): name, space, root tag, theme line with Select and Upload,
// and the configuration in YAML. Checked only when Save is pressed: the name, the theme line
// (a local archive is looked up then), the YAML source and the configuration's root keys;
// then the site is created or updated through the site list and the modal closes with a
// result. A refused save keeps everything entered.
class PublishSiteFormPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kAllowedRootKeys[] = {
        "config", "default_template", "folders", "inject_js", "inject_css", "redirects"};

    PublishSiteFormPage(platform::ProviderContainer& container, PublishSiteFormSession& session,
                        QWidget* parent = nullptr);
    ~PublishSiteFormPage() override;

    // Runs the save; does nothing while one is under way.
    QCoro::Task<void> submit();

    [[nodiscard]] static QStringList unknownRootKeys(const QStringList& keys);

    [[nodiscard]] QLineEdit* nameField() const { return m_name; }
    [[nodiscard]] QLineEdit* themeField() const { return m_theme; }
    [[nodiscard]] QLabel* nameError() const { return m_nameError; }
    [[nodiscard]] QLabel* themeError() const { return m_themeError; }
    [[nodiscard]] QPushButton* saveButton() const { return m_save; }
    [[nodiscard]] QToolButton* closeButton() const { return m_close; }
    [[nodiscard]] QPushButton* selectThemeButton() const { return m_select; }
    [[nodiscard]] QPushButton* uploadThemeButton() const { return m_upload; }
    [[nodiscard]] spaces::TagInputWidget* rootTagInput() const { return m_rootTag; }
    [[nodiscard]] properties::JsonPropertyDualModeEditor* configEditor() const { return m_config; }
    [[nodiscard]] QWidget* spaceField() const { return m_spaceContent; }
    [[nodiscard]] bool isSubmitting() const { return m_submitting; }
    [[nodiscard]] const std::optional<QString>& themeErrorCode() const { return m_themeErrorCode; }

    // The modal sizes itself from its page: these are the scaffold's.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

private:
    QWidget* buildBody();
    void rebuildSpaceField();
    void openThemePicker();
    QCoro::Task<void> uploadTheme();
    // Shows the field messages; true when none.
    bool validateFields();
    [[nodiscard]] std::optional<QString> themeMessage() const;
    void setSubmitting(bool submitting);

    platform::ProviderContainer& m_container;
    PublishSiteFormSession& m_session;
    platform::WatchHandle<spaces::SpaceListNotifier> m_spaces;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::optional<QString> m_themeErrorCode;
    bool m_submitting = false;

    QLineEdit* m_name = nullptr;
    QLabel* m_nameError = nullptr;
    QVBoxLayout* m_spaceLayout = nullptr;
    QPointer<QWidget> m_spaceContent;
    QString m_spaceSignature;
    spaces::TagInputWidget* m_rootTag = nullptr;
    QLineEdit* m_theme = nullptr;
    QLabel* m_themeError = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_upload = nullptr;
    properties::JsonPropertyDualModeEditor* m_config = nullptr;
    QPushButton* m_save = nullptr;
    ui_kit::AppProgressRing* m_saving = nullptr;
    QToolButton* m_close = nullptr;
    ui_kit::AdaptiveModalScaffold* m_scaffold = nullptr;
};

} // namespace mirt::publish
