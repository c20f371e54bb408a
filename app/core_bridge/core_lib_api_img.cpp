// CoreLibApiImpl: the picture operations of module img.

#include "core_bridge/core_lib_api_impl.h"

namespace mirt::core_bridge {

QCoro::Task<QString> CoreLibApiImpl::resolveImagePath(QString documentsPath, QString url,
                                                      std::optional<uint32_t> width)
{
    return m_wire.callAsync(
        vesko::wire::Op::resolveImagePath,
        [documentsPath, url, width](vesko::wire::Writer& w) {
            w.writeText(documentsPath);
            w.writeText(url);
            w.writeOption(width, [](vesko::wire::Writer& ww, uint32_t v) { ww.writeU32(v); });
        },
        [](vesko::wire::Reader& r) { return r.readText(); });
}

} // namespace mirt::core_bridge
