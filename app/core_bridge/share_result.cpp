/*
 * Reads, writes and prints one share, with read and write taking the four fields in the same
 * order.
 */
#include "core_bridge/share_result.h"

namespace mirt::core_bridge {

ShareResult ShareResult::read(vesko::wire::Reader& r)
{
    ShareResult result;
    // The reader only moves forward, so this text and the two numbers have to be read to reach
    // shareUrl, which comes last on the wire.
    result.extraText = r.readText();
    result.extraNumber1 = r.readI64();
    result.extraNumber2 = r.readI64();
    result.shareUrl = r.readText();
    return result;
}

void ShareResult::write(vesko::wire::Writer& w) const
{
    w.writeText(extraText);
    w.writeI64(extraNumber1);
    w.writeI64(extraNumber2);
    w.writeText(shareUrl);
}

QDebug operator<<(QDebug debug, const ShareResult& result)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "ShareResult(extraText: " << result.extraText
                    << ", extraNumber1: " << result.extraNumber1
                    << ", extraNumber2: " << result.extraNumber2 << ", shareUrl: " << result.shareUrl
                    << ")";
    return debug;
}

} // namespace mirt::core_bridge
