// CoreLibApiImpl: notes export and import of module exchange (exchange_records.h).

#include "core_bridge/core_lib_api_impl.h"

namespace mirt::core_bridge {

QCoro::Task<ExportNotesResult>
CoreLibApiImpl::exportNotes(QString documentsPath, std::optional<ExportNotesOptions> options)
{
    return m_wire.callAsync(
        vesko::wire::Op::exportNotes,
        [documentsPath, options](vesko::wire::Writer& w) {
            w.writeText(documentsPath);
            w.writeOption(options, [](vesko::wire::Writer& out, const ExportNotesOptions& o) {
                o.write(out);
            });
        },
        [](vesko::wire::Reader& r) { return ExportNotesResult::read(r); });
}

QCoro::Task<ImportNotesResult> CoreLibApiImpl::importNotes(QString documentsPath,
                                                           QString sourcePath,
                                                           std::optional<ImportNotesOptions> options)
{
    // The method returns before its Task is finished, so the encoder keeps copies of the three
    // arguments.
    return m_wire.callAsync(
        vesko::wire::Op::importNotes,
        [documentsPath, sourcePath, options](vesko::wire::Writer& w) {
            // documentsPath goes before sourcePath. Both are plain text, so swapping the two lines
            // would still compile and send the wrong path in each place.
            w.writeText(documentsPath);
            w.writeText(sourcePath);
            // Absent options still pass through writeOption, which keeps their place in the
            // message. The inner lambda deals with a present value and needs no check of its own.
            w.writeOption(options, [](vesko::wire::Writer& out, const ImportNotesOptions& o) {
                o.write(out);
            });
        },
        [](vesko::wire::Reader& r) { return ImportNotesResult::read(r); });
}

} // namespace mirt::core_bridge
