#pragma once

#include "platform/file_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace mirt::ui_kit {

// The file dialogs over QFileDialog (the desktop's own chooser where the platform provides
// one), window-modal to the given window and awaited without a nested event loop.
class NativeFileDialogs final : public platform::FileDialogs {
public:
    explicit NativeFileDialogs(QWidget* window = nullptr) : m_window(window) {}

    [[nodiscard]] QCoro::Task<std::optional<QString>>
    saveFile(platform::SaveFileRequest request) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> openFile(QString title,
                                                               QStringList extensions) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> chooseFolder(QString title) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace mirt::ui_kit
