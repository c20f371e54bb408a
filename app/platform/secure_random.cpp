/*
 * Draws random bytes and numbers from Qt's system generator. The hex token and the UUID are both
 * shaped from the same byte-filling routine, and no state is kept between calls.
 */
#include "platform/secure_random.h"

#include <QRandomGenerator>

namespace mirt::platform {

QByteArray SecureRandom::bytes(int count)
{
    QByteArray data;
    if (count <= 0) {
        return data;
    }
    // Filled in 32-bit words; the last word's spare bytes are dropped.
    const int words = (count + 3) / 4;
    // For 5 bytes, (5 + 3) / 4 gives 2 words, so 8 bytes are filled and 3 dropped.
    data.resize(words * 4);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(data.data()), words);
    data.truncate(count);
    return data;
}

quint32 SecureRandom::bounded(quint32 bound)
{
    Q_ASSERT(bound > 0);
    return bound == 0 ? 0 : QRandomGenerator::system()->bounded(bound);
}

QString SecureRandom::hexToken(int count)
{
    return QString::fromLatin1(bytes(count).toHex());
}

QUuid SecureRandom::uuidV4()
{
    QByteArray raw = bytes(16);
    raw[6] = static_cast<char>((raw[6] & 0x0F) | 0x40); // version 4
    raw[8] = static_cast<char>((raw[8] & 0x3F) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(raw);
}

} // namespace mirt::platform
