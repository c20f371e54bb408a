#pragma once

#include "properties/json_key_handled_field.h"

#include <QPlainTextEdit>

namespace mirt::properties {

// A string value's editor: plain text, one line at least, growing with its text (no scroll
// bars; the host scrolls).
class JsonAutoGrowTextEdit final : public JsonKeyHandledField<QPlainTextEdit> {
    Q_OBJECT
public:
    explicit JsonAutoGrowTextEdit(QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    [[nodiscard]] int contentHeight() const;
};

} // namespace mirt::properties
