// CoreLibApiImpl: the PDF render of module typst_v2 (pdf_records.h).

#include "core_bridge/core_lib_api_impl.h"

namespace mirt::core_bridge {

QCoro::Task<PdfRenderResultBridge> CoreLibApiImpl::compileTypstToPdfV2(
    QString documentsPath, QString markdown, PdfRenderOptionsBridge options)
{
    return m_wire.callAsync(
        vesko::wire::Op::compileTypstToPdfV2,
        [documentsPath, markdown, options](vesko::wire::Writer& w) {
            // Path, markdown and options form the wire order. The first two are both texts, so the
            // compiler would not notice a swap. The options write their own fields last through
            // PdfRenderOptionsBridge::write.
            w.writeText(documentsPath);
            w.writeText(markdown);
            options.write(w);
        },
        [](vesko::wire::Reader& r) { return PdfRenderResultBridge::read(r); });
}

} // namespace mirt::core_bridge
