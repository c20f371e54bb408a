/*
 * Turns the result of isValidNumberEditingText into Acceptable or Invalid; Intermediate is never
 * returned.
 */
#include "properties/json_number_validator.h"

#include "properties/json_leaf_input.h"

namespace mirt::properties {

QValidator::State JsonNumberValidator::validate(QString& input, int& position) const
{
    (void)position;
    return isValidNumberEditingText(input) ? Acceptable : Invalid;
}

} // namespace mirt::properties
