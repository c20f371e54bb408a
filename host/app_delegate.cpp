#include "app_delegate.h"

#include <QApplication>

namespace {
AppDelegate* g_instance = nullptr;
} // namespace

AppDelegate::AppDelegate(QObject* parent) : QObject(parent)
{
    g_instance = this;
}

AppDelegate::~AppDelegate()
{
    if (g_instance == this) {
        g_instance = nullptr;
    }
}

AppDelegate* AppDelegate::instance()
{
    return g_instance;
}

void AppDelegate::applicationWillFinishLaunching()
{
    QApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
}

void AppDelegate::applicationDidFinishLaunching()
{
    // The menu bridge's launch steps are added with the native menu.
}

void AppDelegate::registerMenuChannel(mirt::platform::BinaryMessenger&)
{
    if (m_menuChannelHandlerInstalled) {
        return;
    }
    m_menuChannelHandlerInstalled = true;
}
