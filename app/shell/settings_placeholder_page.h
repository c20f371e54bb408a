#pragma once

#include <QString>
#include <QWidget>

namespace mirt::shell {

class AppRouter;

// A settings route's page until the settings screens exist: the page's title with a back
// button over a line saying that the page is not available yet, so that a narrow window
// never ends on a page it cannot leave.
class SettingsPlaceholderPage final : public QWidget {
    Q_OBJECT
public:
    SettingsPlaceholderPage(AppRouter& router, const QString& routeName,
                            QWidget* parent = nullptr);

    // "Settings", "Language", … for a route name, in the interface language.
    [[nodiscard]] static QString title(const QString& routeName, bool chinese);
};

} // namespace mirt::shell
