#pragma once

#include "platform/address_opener.h"

#include <QList>

namespace mirt::platform {

// Records what would be opened, for tests; refuses what the real opener refuses.
class FakeAddressOpener final : public AddressOpener {
public:
    [[nodiscard]] bool open(const QUrl& address) override
    {
        if (!isOpenable(address) || m_failing) {
            return false;
        }
        m_opened.append(address);
        return true;
    }
    void setFailing(bool failing) { m_failing = failing; }
    [[nodiscard]] const QList<QUrl>& opened() const { return m_opened; }

private:
    QList<QUrl> m_opened;
    bool m_failing = false;
};

} // namespace mirt::platform
