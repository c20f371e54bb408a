#pragma once

#include <QByteArray>
#include <QVariant>
#include <stdexcept>

namespace mirt::platform {

// Raised when a value cannot be encoded or bytes are not a valid encoding.
class MessageCodecError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The standard encoding of channel messages: null, bool, int (64-bit), double, string, bytes,
// list and map (string keys). Decoding gives fresh values, so each side owns its copy.
// Decoded integers are qint64, lists QVariantList, maps QVariantMap, bytes QByteArray.
class StandardMessageCodec final {
public:
    [[nodiscard]] static QByteArray encode(const QVariant& value);
    [[nodiscard]] static QVariant decode(const QByteArray& bytes);
};

} // namespace mirt::platform
