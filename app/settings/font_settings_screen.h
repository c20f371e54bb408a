#pragma once

#include "fonts/remote_fonts_state.h"
#include "settings/font_settings_listing.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace mirt::platform {
class ProviderContainer;
} // namespace mirt::platform

namespace mirt::fonts {
class FontNotifier;
class RemoteFontsController;
class UiFontScaleNotifier;
} // namespace mirt::fonts

namespace mirt::ui_kit {
class StepValueSlider;
} // namespace mirt::ui_kit

namespace mirt::settings {

class SettingsSpinningIcon;

// The "Font" page of the settings: a preview text, the interface and editor text sizes, the
// interface font among the system font and the installed fonts (delete, retry), the catalogue
// fonts to download, a mail link asking for more and a catalogue refresh. All font data comes
// from the remote fonts controller; the page never edits it.
class FontSettingsScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshTurnMs = 800;
    static constexpr int kDownloadTurnMs = 900;
    static constexpr double kDimmedOpacity = 0.6;

    FontSettingsScreen(platform::ProviderContainer& container, bool isInSettingsModal,
                       QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* previewField() const { return m_previewField; }
    [[nodiscard]] ui_kit::StepValueSlider* sizeSlider() const { return m_sizeSlider; }
    [[nodiscard]] QPushButton* refreshButton() const { return m_refreshButton; }
    [[nodiscard]] bool isRefreshing() const { return m_refreshing; }
    [[nodiscard]] QButtonGroup* choices() const { return m_choices; }

    // Starts a catalogue refresh unless one started here still runs.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildList();
    void buildList();
    void buildDataList(const fonts::RemoteFontsState& state);
    QWidget* installedRow(const fonts::RemoteFontsState& state, const FontSettingsChoice& choice,
                          const QString& preview);
    QWidget* catalogueRow(const fonts::RemoteFontsState& state,
                          const fonts::RemoteFontIndexItem& item);
    QWidget* downloadProgress(const fonts::FontDownloadState& download);
    QWidget* requestLink();
    void choose(const std::optional<QString>& fontId);
    void download(const fonts::RemoteFontIndexItem& item);
    QCoro::Task<void> downloadAndReport(fonts::RemoteFontIndexItem item);
    QCoro::Task<void> confirmDelete(QString fontId, QString title);
    QCoro::Task<void> runRefresh();
    QCoro::Task<void> preload();
    [[nodiscard]] QString localeTag() const;

    platform::ProviderContainer& m_container;
    fonts::RemoteFontsController& m_controller;
    fonts::FontNotifier& m_font;
    fonts::UiFontScaleNotifier& m_textSize;
    bool m_isInSettingsModal;
    bool m_refreshing = false;
    bool m_preloadScheduled = false;
    bool m_building = false;
    bool m_rebuildPending = false;
    QLineEdit* m_previewField = nullptr;
    ui_kit::StepValueSlider* m_sizeSlider = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    QButtonGroup* m_choices = nullptr;
    QPushButton* m_refreshButton = nullptr;
    SettingsSpinningIcon* m_refreshIcon = nullptr;
};

} // namespace mirt::settings
