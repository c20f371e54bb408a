#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace mirt::ui_kit {

// Names the controls their builders left unnamed, from what a sighted user reads for them: a
// text field takes its placeholder, a control with no text of its own (an icon button) its tool
// tip. Qt hands those texts to a screen reader only as the description, so an icon button is
// announced as a bare "button". A name set on purpose stays; a derived one follows its source,
// so it changes with the language. One per application, watching every widget's events.
class AccessibleNameFallback final : public QObject {
public:
    static void install();

    // The text `widget` takes its name from, empty for a widget that is named by Qt itself (a
    // label, a button with text, a field with a label as its buddy) or is no control.
    [[nodiscard]] static QString sourceText(const QWidget* widget);
    // Gives `widget` the derived name unless it has a name of its own.
    static void refresh(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AccessibleNameFallback(QObject* parent);
    void refreshDerivedNames();
};

} // namespace mirt::ui_kit
