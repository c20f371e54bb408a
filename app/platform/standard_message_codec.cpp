/*
 * Turns a QVariant tree into tagged little-endian bytes and back. A value is one tag byte followed
 * by its payload: strings, bytes, lists and maps put a 32-bit count first, and containers then
 * hold further tagged values. writeValue and Reader::value recurse in step, so a tag or width
 * changed in one must be changed in the other. Both raise MessageCodecError rather than return a
 * partial result.
 */
#include "platform/standard_message_codec.h"

#include <QDataStream>
#include <QIODevice>
#include <QStringList>
#include <limits>

namespace mirt::platform {

namespace {

// Both directions depend on these numbers, so changing one makes bytes encoded earlier unreadable.
enum Tag : quint8 {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt = 3,
    kDouble = 4,
    kString = 5,
    kBytes = 6,
    kList = 7,
    kMap = 8,
};

// Limits recursion both ways, so deeply nested input raises an error instead of exhausting the
// stack. The root is depth 0: a value at depth 64 passes and one at 65 is refused.
constexpr int kMaxDepth = 64;

// Sizes take four bytes but are held to the qint32 maximum, which also keeps the int cast in
// writeBytes from overflowing.
void writeSize(QDataStream& out, qsizetype size)
{
    if (size > std::numeric_limits<qint32>::max()) {
        throw MessageCodecError("消息过大");
    }
    out << quint32(size);
}

void writeBytes(QDataStream& out, const QByteArray& bytes)
{
    writeSize(out, bytes.size());
    out.writeRawData(bytes.constData(), static_cast<int>(bytes.size()));
}

// Writes the tag, then the payload, going one level deeper for list items, map keys and map
// values. A list holding only true becomes 07 01 00 00 00 01.
void writeValue(QDataStream& out, const QVariant& value, int depth)
{
    if (depth > kMaxDepth) {
        throw MessageCodecError("消息嵌套过深");
    }
    if (!value.isValid() || value.isNull()) {
        // A null QString or QByteArray is still a string or bytes.
        if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray) {
            out << quint8(kNull);
            return;
        }
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        out << quint8(value.toBool() ? kTrue : kFalse);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
        out << quint8(kInt) << qint64(value.toLongLong());
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        // Anything above 9223372036854775807 would turn negative in the qint64 cast below.
        if (number > qulonglong(std::numeric_limits<qint64>::max())) {
            throw MessageCodecError("整数超出范围: " + std::to_string(number));
        }
        out << quint8(kInt) << qint64(number);
        return;
    }
    case QMetaType::Float:
    case QMetaType::Double:
        out << quint8(kDouble) << value.toDouble();
        return;
    case QMetaType::QString:
        out << quint8(kString);
        // The size counts UTF-8 bytes rather than characters, so a lone "é" is written with size
        // 2.
        writeBytes(out, value.toString().toUtf8());
        return;
    case QMetaType::QByteArray:
        out << quint8(kBytes);
        writeBytes(out, value.toByteArray());
        return;
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        out << quint8(kList);
        writeSize(out, list.size());
        for (const QVariant& item : list) {
            writeValue(out, item, depth + 1);
        }
        return;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        // A hash is converted to a map first, so entries go out in key order whichever type came
        // in.
        const QVariantMap map = value.toMap();
        out << quint8(kMap);
        writeSize(out, map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            writeValue(out, it.key(), depth + 1);
            writeValue(out, it.value(), depth + 1);
        }
        return;
    }
    default:
        throw MessageCodecError(std::string("无法编码的值类型: ") + value.typeName());
    }
}

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_in(bytes)
    {
        m_in.setByteOrder(QDataStream::LittleEndian);
    }

    QVariant value(int depth)
    {
        if (depth > kMaxDepth) {
            throw MessageCodecError("消息嵌套过深");
        }
        const quint8 tag = read<quint8>();
        switch (tag) {
        case kNull:
            return QVariant();
        case kTrue:
            return true;
        case kFalse:
            return false;
        case kInt:
            return QVariant::fromValue(read<qint64>());
        case kDouble:
            return read<double>();
        case kString:
            return QString::fromUtf8(bytes());
        case kBytes:
            return bytes();
        case kList: {
            const quint32 count = size();
            QVariantList list;
            for (quint32 i = 0; i < count; ++i) {
                list.append(value(depth + 1));
            }
            return list;
        }
        case kMap: {
            const quint32 count = size();
            QVariantMap map;
            for (quint32 i = 0; i < count; ++i) {
                // The key is read in its own statement because it comes before its value in the
                // stream. A repeated key keeps the last value.
                const QVariant key = value(depth + 1);
                if (key.typeId() != QMetaType::QString) {
                    throw MessageCodecError("映射的键必须是字符串");
                }
                map.insert(key.toString(), value(depth + 1));
            }
            return map;
        }
        default:
            throw MessageCodecError("未知的值标记: " + std::to_string(tag));
        }
    }

    [[nodiscard]] bool atEnd() const { return m_in.atEnd(); }

private:
    // QDataStream flags a read past the end only in its status, so that is tested before the value
    // is used.
    template <typename T> T read()
    {
        T v{};
        m_in >> v;
        if (m_in.status() != QDataStream::Ok) {
            throw MessageCodecError("消息在结尾之前中断");
        }
        return v;
    }

    // Checks a count before anything is allocated or looped over: with 10 bytes left, a count of
    // 11 is refused.
    quint32 size()
    {
        const quint32 n = read<quint32>();
        // Every element takes at least one byte; a larger count cannot be honest.
        if (n > quint32(m_in.device() ? m_in.device()->bytesAvailable() : 0)) {
            throw MessageCodecError("消息长度无效: " + std::to_string(n));
        }
        return n;
    }

    QByteArray bytes()
    {
        const quint32 n = size();
        // size() has already bounded n by the bytes left, so the allocation cannot exceed the
        // input, and the read below fills every byte or throws.
        QByteArray data(qsizetype(n), Qt::Uninitialized);
        if (m_in.readRawData(data.data(), int(n)) != int(n)) {
            throw MessageCodecError("消息在结尾之前中断");
        }
        return data;
    }

    QDataStream m_in;
};

} // namespace

QByteArray StandardMessageCodec::encode(const QVariant& value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    writeValue(out, value, 0);
    return bytes;
}

QVariant StandardMessageCodec::decode(const QByteArray& bytes)
{
    // Empty input also stands for null, although encode() writes null as a single zero byte.
    if (bytes.isEmpty()) {
        return QVariant();
    }
    Reader reader(bytes);
    QVariant value = reader.value(0);
    // One call decodes exactly one value, so leftover bytes mean the input is not a single
    // encoding.
    if (!reader.atEnd()) {
        throw MessageCodecError("消息末尾有多余的字节");
    }
    return value;
}

} // namespace mirt::platform
