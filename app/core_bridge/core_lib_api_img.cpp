// CoreLibApiImpl: the picture operations of module img.

#include "core_bridge/core_lib_api_impl.h"
#include "core_bridge/img_wire_arguments.h"

namespace mirt::core_bridge {

QCoro::Task<QString> CoreLibApiImpl::resolveImagePath(QString documentsPath, QString url,
                                                      std::optional<uint32_t> width)
{
    // The optional width goes to the writer unopened, so no default width is chosen here. The
    // decoder takes the resulting path from the reply.
    return m_wire.callAsync(
        vesko::wire::Op::resolveImagePath,
        [documentsPath, url, width](vesko::wire::Writer& w) {
            ImgWireArguments::writeResolveImagePath(w, documentsPath, url, width);
        },
        [](vesko::wire::Reader& r) { return r.readText(); });
}

QCoro::Task<QString> CoreLibApiImpl::stitchWebScreenshots(QString dir, QString outputPath,
                                                          float devicePixelRatio,
                                                          uint32_t totalHeight,
                                                          uint32_t viewportHeight)
{
    // The default capture copies the parameters the body uses. It does not capture this, since
    // m_wire is used outside the encoder. totalHeight and viewportHeight share a type, so their
    // order in the writer call has to be kept by hand: the compiler would accept them swapped.
    return m_wire.callAsync(
        vesko::wire::Op::stitchWebScreenshots,
        [=](vesko::wire::Writer& w) {
            ImgWireArguments::writeStitchWebScreenshots(w, dir, outputPath, devicePixelRatio,
                                                        totalHeight, viewportHeight);
        },
        [](vesko::wire::Reader& r) { return r.readText(); });
}

QCoro::Task<void> CoreLibApiImpl::generateImageThumbnails(QString documentsPath,
                                                          QString imagePath)
{
    // The decoder reads nothing, so the caller learns that the operation is done but gets no path
    // to a thumbnail.
    return m_wire.callAsync(
        vesko::wire::Op::generateImageThumbnails,
        [documentsPath, imagePath](vesko::wire::Writer& w) {
            ImgWireArguments::writeGenerateImageThumbnails(w, documentsPath, imagePath);
        },
        [](vesko::wire::Reader&) {});
}

QCoro::Task<QString> CoreLibApiImpl::resizeImage(QString path)
{
    // The path to go on with is the text in the reply; the path passed in is not returned by this
    // method itself.
    return m_wire.callAsync(
        vesko::wire::Op::resizeImage,
        [path](vesko::wire::Writer& w) { ImgWireArguments::writeResizeImage(w, path); },
        [](vesko::wire::Reader& r) { return r.readText(); });
}

} // namespace mirt::core_bridge
