/*
 * Stores a container pointer as a dynamic property on a root widget and finds it by walking up the
 * parents.
 */
#include "ui_kit/provider_scope.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace mirt::ui_kit {

namespace {
constexpr const char* kContainerProperty = "mirtProviderContainer";
}

void ProviderScope::attach(QWidget* root, platform::ProviderContainer* container)
{
    // Wrapped in QPointer, so a destroyed container reads as null. The property itself remains,
    // and the lookup stops there instead of trying ancestors further up.
    root->setProperty(kContainerProperty, QVariant::fromValue(QPointer<QObject>(container)));
}

platform::ProviderContainer* ProviderScope::containerOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const QVariant value = w->property(kContainerProperty);
        // Only attach() stores the property, always with a container.
        if (value.isValid())
            return static_cast<platform::ProviderContainer*>(
                value.value<QPointer<QObject>>().data());
    }
    return nullptr;
}

} // namespace mirt::ui_kit
