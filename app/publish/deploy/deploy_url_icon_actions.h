#pragma once

#include <QString>
#include <QWidget>

class QToolButton;

namespace mirt::platform {
class AddressOpener;
}

namespace mirt::publish {

// Two compact icon buttons for an address: open it in the default browser and copy it.
class DeployUrlIconActions final : public QWidget {
    Q_OBJECT
public:
    DeployUrlIconActions(QString url, platform::AddressOpener& opener, QWidget* parent = nullptr);

    [[nodiscard]] QToolButton* openButton() const { return m_open; }
    [[nodiscard]] QToolButton* copyButton() const { return m_copy; }

    // An address that does not parse, or that the system may not open, opens nothing.
    static void openAddress(const QString& url, platform::AddressOpener& opener);

private:
    void copy();

    QString m_url;
    QToolButton* m_open = nullptr;
    QToolButton* m_copy = nullptr;
};

} // namespace mirt::publish
