#pragma once

#include "publish/themes/tarbek_theme.h"
#include "publish/themes/theme_catalogue_loader.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace mirt::platform {
class AddressOpener;
class HttpClient;
class ProviderContainer;
} // namespace mirt::platform

namespace mirt::publish {

class PublishThemeSelection;

// The theme catalogue as a list: cover, owner/name and version, description and demo link per
// theme, a radio button marking the selection. Tapping a row selects its owner "/" name; the
// page writes the selection and never confirms. Loads the catalogue each time it opens.
class PublishThemePickerPage final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        ThemeCatalogueLoader::Fetch fetch;
        QStringList hosts;
        // Covers are fetched through it (none: placeholders only).
        platform::HttpClient* http = nullptr;
        platform::AddressOpener* opener = nullptr;

        [[nodiscard]] static Services from(platform::ProviderContainer& container);
    };

    PublishThemePickerPage(Services services, PublishThemeSelection& selection,
                           QWidget* parent = nullptr);
    ~PublishThemePickerPage() override;

    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] const std::optional<QString>& errorText() const { return m_error; }
    [[nodiscard]] const QList<TarbekTheme>& themes() const { return m_themes; }
    [[nodiscard]] QList<QRadioButton*> radioButtons() const;
    [[nodiscard]] QPushButton* retryButton() const { return m_retry; }
    // The row of the theme at `index`, for taps.
    [[nodiscard]] QWidget* row(int index) const;

    // Loads the catalogue again (the Retry button).
    void reload();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> loadThemes();
    void rebuild();
    QWidget* buildRow(const TarbekTheme& theme);
    void syncMarks();

    Services m_services;
    PublishThemeSelection& m_selection;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_loading = true;
    std::optional<QString> m_error;
    QList<TarbekTheme> m_themes;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
    QPushButton* m_retry = nullptr;
    QList<QWidget*> m_rows;
    QList<QRadioButton*> m_radios;
};

} // namespace mirt::publish
