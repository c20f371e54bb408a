#pragma once

#include "core_bridge/publish_records.h"
#include "publish/sites/publish_site_list_actions.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::publish {

class PublishSiteListTile;

// The publish site list of the home screen's list column: on wide windows a header with
// "Publish sites" and "+", the last load or delete error, then a row per site (or a spinner,
// or the hint to create one). A click previews a site; its actions (edit, delete) open as a
// context menu on wide windows and as a bottom sheet on narrow ones.
class PublishSiteListView final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // Empty: openPublishSiteEditFlow.
        std::function<QCoro::Task<void>(QWidget* context, core_bridge::PublishSiteListItem site)>
            editSite;
        // Empty: the site form for a new site.
        std::function<void(QWidget* context)> createSite;
    };

    PublishSiteListView(platform::ProviderContainer& container, bool wide, Services services = {},
                        QWidget* parent = nullptr);

    [[nodiscard]] QList<PublishSiteListTile*> tiles() const;
    [[nodiscard]] QLabel* errorLabel() const { return m_error; }
    [[nodiscard]] QLabel* emptyLabel() const { return m_empty; }
    [[nodiscard]] std::optional<int32_t> menuOpenSiteId() const { return m_menuOpenSiteId; }
    [[nodiscard]] std::optional<int32_t> highlightedSiteId() const;

    void previewSite(int32_t siteId);
    QCoro::Task<void> showSiteActions(core_bridge::PublishSiteListItem site,
                                      std::optional<QPoint> globalPos);
    QCoro::Task<void> deleteSite(core_bridge::PublishSiteListItem site);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    [[nodiscard]] QString spaceLabel(const QString& spaceId) const;

    platform::ProviderContainer& m_container;
    bool m_wide;
    Services m_services;
    QLabel* m_error = nullptr;
    QStackedWidget* m_body = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    std::optional<int32_t> m_menuOpenSiteId;
    bool m_firstShown = false;
};

} // namespace mirt::publish
