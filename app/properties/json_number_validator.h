#pragma once

#include <QValidator>

namespace mirt::properties {

// Keeps a number field's previous text when an edit would make it something no number can
// grow from.
class JsonNumberValidator final : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override;
};

} // namespace mirt::properties
