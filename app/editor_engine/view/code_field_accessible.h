#pragma once

#include <QAccessibleWidget>

namespace mirt::engine {

class CodeField;

// What a screen reader learns of a code field: an editable text of several lines, named by its
// accessible name or, without one, by the hint it shows while empty.
class CodeFieldAccessible final : public QAccessibleWidget {
public:
    explicit CodeFieldAccessible(CodeField* field);

    [[nodiscard]] QString text(QAccessible::Text kind) const override;
    [[nodiscard]] QAccessible::State state() const override;

    // Makes Qt build this interface for every code field; once per process.
    static void installFactory();

private:
    [[nodiscard]] CodeField* field() const;
};

} // namespace mirt::engine
