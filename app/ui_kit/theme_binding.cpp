/*
 * Runs restyle functions once when bound and again on each installed signal of one shared object.
 * The connection uses the owner as its context, so Qt drops it when the owner is destroyed.
 */
#include "ui_kit/theme_binding.h"

#include "ui_kit/app_theme_notifier.h"

#include <QLabel>
#include <QPointer>

namespace mirt::ui_kit {

ThemeBinding& ThemeBinding::instance()
{
    static ThemeBinding* binding = new ThemeBinding();
    return *binding;
}

void ThemeBinding::announceInstalled()
{
    emit instance().installed();
}

void ThemeBinding::bind(QObject* owner, const QWidget* source, Restyle restyle)
{
    if (owner == nullptr || !restyle)
        return;
    // The source may die before the owner; the restyle then gets the theme looked up for a null
    // widget.
    QPointer<const QWidget> from(source);
    auto run = [from, restyle = std::move(restyle)] {
        restyle(AppThemeNotifier::of(from.data()));
    };
    run();
    connect(&instance(), &ThemeBinding::installed, owner, run);
}

void ThemeBinding::bind(QWidget* owner, Restyle restyle)
{
    bind(owner, owner, std::move(restyle));
}

void ThemeBinding::setLabelIcon(QLabel* label, const QIcon& icon, int size)
{
    if (label == nullptr)
        return;
    // A new picture for the same label replaces the earlier one's binding.
    const QString name = QStringLiteral("ThemedLabelIcon");
    // Deleting the earlier helper object ends its connection, so an old icon cannot be drawn over
    // the new one.
    delete label->findChild<QObject*>(name, Qt::FindDirectChildrenOnly);
    auto* owner = new QObject(label);
    owner->setObjectName(name);
    bind(owner, label, [label, icon, size](const AppTheme&) {
        label->setPixmap(icon.pixmap(QSize(size, size), label->devicePixelRatioF()));
    });
}

} // namespace mirt::ui_kit
