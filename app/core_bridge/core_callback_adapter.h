#pragma once

#include <QByteArray>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mirt::core_bridge {

// An application function passed to the core as a function handle: takes the wire-encoded
// input and answers the wire-encoded result (without the kind byte), or throws. The core
// keeps it alive through a persistent handle until it releases the function.
class CoreCallbackAdapter final : public std::enable_shared_from_this<CoreCallbackAdapter> {
public:
    using Invoke = std::function<QCoro::Task<QByteArray>(QByteArray input)>;

    explicit CoreCallbackAdapter(Invoke invoke) : m_invoke(std::move(invoke)) {}

    [[nodiscard]] QCoro::Task<QByteArray> invoke(QByteArray input) const
    {
        return m_invoke(std::move(input));
    }

private:
    Invoke m_invoke;
};

} // namespace mirt::core_bridge
