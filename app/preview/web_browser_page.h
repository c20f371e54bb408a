#pragma once

#include <QWebEnginePage>

namespace mirt::preview {

// The in-app browser's page: links and scripts that ask for a new window or tab open in this
// same page instead, so the browser frame keeps one history.
class WebBrowserPage final : public QWebEnginePage {
    Q_OBJECT
public:
    explicit WebBrowserPage(QWebEngineProfile* profile, QObject* parent = nullptr);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
};

} // namespace mirt::preview
