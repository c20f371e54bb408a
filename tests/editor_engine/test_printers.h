#pragma once

#include <QString>
#include <ostream>

// Readable failure messages for Qt strings and the engine's values.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// The engine's values print through their own toString; the template sits in their namespace
// so that GoogleTest finds it by argument-dependent lookup.
namespace mirt::engine {

template <typename T>
requires requires(const T& value)
{
    value.toString();
}
void PrintTo(const T& value, std::ostream* os)
{
    *os << value.toString().toStdString();
}

} // namespace mirt::engine
