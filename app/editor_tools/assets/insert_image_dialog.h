#pragma once
// "Insert Markdown Image": a picture address typed by the user, or one local picture uploaded
// into the store, with an optional description. Shown as the adaptive modal surface
// insertImageDialog, 400 wide.

#include "editor_tools/assets/vesko_asset_environment.h"

#include <QLoggingCategory>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QPushButton;

namespace mirt::platform {
class ProviderContainer;
}
namespace mirt::ui_kit {
class AppProgressRing;
}

namespace mirt::editor_tools {

class VeskoImageAssetPipeline;

class InsertImageDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kCornerRadius = 8;

    // Closing the dialog is the caller's: `onClose` runs before `onConfirm`.
    InsertImageDialog(VeskoAssetEnvironment environment, std::function<void()> onClose,
                      std::function<void(QString, std::optional<QString>)> onConfirm,
                      QWidget* parent = nullptr);
    ~InsertImageDialog() override;

    [[nodiscard]] QLineEdit* addressField() const { return m_address; }
    [[nodiscard]] QLineEdit* descriptionField() const { return m_description; }
    [[nodiscard]] QPushButton* uploadButton() const { return m_upload; }
    [[nodiscard]] QPushButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton* okButton() const { return m_ok; }
    [[nodiscard]] bool isBusy() const { return m_busy; }

    // 400 wide in a dialog; a bottom sheet on a narrow window gives its own width.
    [[nodiscard]] QSize sizeHint() const override;

    void handleConfirm();
    QCoro::Task<void> handlePickLocalImage();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void setBusy(bool busy);
    VeskoImageAssetPipeline& pipeline();

    VeskoAssetEnvironment m_environment;
    std::function<void()> m_onClose;
    std::function<void(QString, std::optional<QString>)> m_onConfirm;
    QLineEdit* m_address;
    QLineEdit* m_description;
    QPushButton* m_upload;
    ui_kit::AppProgressRing* m_uploadSpinner;
    QPushButton* m_cancel;
    QPushButton* m_ok;
    std::unique_ptr<VeskoImageAssetPipeline> m_pipeline;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_busy = false;
};

// "![{$1:alt}]({$2:url})" with the description (when given and not empty) and the address put
// in literally; without a description the "alt" hole stays for the template insertion.
[[nodiscard]] QString buildInsertImageMarkdownTemplate(const std::optional<QString>& alt,
                                                       const QString& url);

// Opens the dialog through the modal layer; `onInsert` receives the Markdown to insert.
QCoro::Task<void> showInsertImageMarkdownDialog(platform::ProviderContainer& container,
                                                QWidget* context,
                                                VeskoAssetEnvironment environment,
                                                std::function<void(const QString&)> onInsert);

// The native file dialog for pictures: nothing when cancelled, else at most `maxCount` paths.
QCoro::Task<QStringList> pickLocalImagePaths(const VeskoAssetEnvironment& environment,
                                             bool allowMultiple, QWidget* context, int maxCount);

} // namespace mirt::editor_tools
