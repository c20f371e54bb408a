/*
 * Gives each common value shape, such as an optional text or a list of records, one reading and
 * one writing function on top of the generic option and list calls of Reader and Writer. The two
 * of a pair have to code the element alike; changing one alone breaks every record that uses the
 * shape.
 */
#pragma once
// Reading and writing the value shapes that many core records share.

#include "core_bridge/core_shared.h"
#include "vesko/wire/reader.h"
#include "vesko/wire/writer.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mirt::core_bridge::record_wire {

inline std::optional<QString> readOptionalText(vesko::wire::Reader& r)
{
    return r.readOption([](vesko::wire::Reader& in) { return in.readText(); });
}

inline void writeOptionalText(vesko::wire::Writer& w, const std::optional<QString>& text)
{
    w.writeOption(text, [](vesko::wire::Writer& out, const QString& value) { out.writeText(value); });
}

inline std::optional<int64_t> readOptionalI64(vesko::wire::Reader& r)
{
    return r.readOption([](vesko::wire::Reader& in) { return in.readI64(); });
}

inline void writeOptionalI64(vesko::wire::Writer& w, const std::optional<int64_t>& value)
{
    w.writeOption(value, [](vesko::wire::Writer& out, int64_t n) { out.writeI64(n); });
}

// The result is a new list object. As a CoreList compares by identity, two reads of the same bytes
// give lists that are not equal.
inline CoreList<QString> readTextList(vesko::wire::Reader& r)
{
    return CoreList<QString>(r.readList([](vesko::wire::Reader& in) { return in.readText(); }));
}

// Accepts any range of QString, such as a QStringList; a CoreList has to be dereferenced by the
// caller.
template <class Range> void writeTextList(vesko::wire::Writer& w, const Range& texts)
{
    w.writeList(texts, [](vesko::wire::Writer& out, const QString& text) { out.writeText(text); });
}

// T needs a static read that consumes exactly what its write emits, or the elements after it are
// read from the wrong place.
template <class T> CoreList<T> readRecordList(vesko::wire::Reader& r)
{
    return CoreList<T>(r.readList([](vesko::wire::Reader& in) { return T::read(in); }));
}

template <class T> void writeRecordList(vesko::wire::Writer& w, const CoreList<T>& items)
{
    w.writeList(*items, [](vesko::wire::Writer& out, const T& item) { item.write(out); });
}

} // namespace mirt::core_bridge::record_wire
