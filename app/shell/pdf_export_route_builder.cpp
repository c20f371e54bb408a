/*
 * Fills the dependencies of the PDF export page and creates it from the arguments carried by the
 * route. Rendering goes to the core library, while settings, analytics and dialogs come from the
 * container. Folder, font and language are passed as functions, so they are looked up when the
 * page asks for them.
 */
#include "shell/pdf_export_route_builder.h"

#include "analytics/analytics_service_provider.h"
#include "core_bridge/core_lib.h"
#include "fonts/font_notifier.h"
#include "platform/localized_text.h"
#include "platform/provider_container.h"
#include "preview/pdf_export_options_page.h"
#include "preview/pdf_export_route_screen.h"
#include "preview/pdf_export_settings_notifier.h"
#include "shell/app_routes.h"
#include "shell/documents_directory.h"
#include "ui_kit/file_dialogs_provider.h"

namespace mirt::shell {

namespace {

// The active localisation as a language tag: "zh-CN", "zh", "en-US" or "en".
QString activeLanguageTag()
{
    // With no localisation set, value_or picks En, which gives "en".
    switch (platform::ActiveLocalization::instance().kind().value_or(platform::LocalizationKind::En)) {
    case platform::LocalizationKind::ZhCn: return QStringLiteral("zh-CN");
    case platform::LocalizationKind::Zh: return QStringLiteral("zh");
    case platform::LocalizationKind::EnUs: return QStringLiteral("en-US");
    case platform::LocalizationKind::En: return QStringLiteral("en");
    }
    // The switch has no default, so a compiler can warn when a new kind lacks its case. This
    // return covers a value outside the enum.
    return QStringLiteral("en");
}

} // namespace

bool PdfExportRouteBuilder::isPdfExportArgs(const QVariant& extra)
{
    // Only the exact type matches. build() relies on this check: for another type, value() could
    // hand it default arguments.
    return extra.metaType() == QMetaType::fromType<preview::PdfExportArgs>();
}

QWidget* PdfExportRouteBuilder::build(platform::ProviderContainer& container, const QVariant& extra)
{
    preview::PdfExportRouteDependencies deps;
    deps.render = [](QString documentsPath, QString markdown,
                     core_bridge::PdfRenderOptionsBridge options) {
        return core_bridge::CoreLib::instance().api().compileTypstToPdfV2(
            std::move(documentsPath), std::move(markdown), std::move(options));
    };
    deps.documentsPath = [] { return appDocumentsDirectory(); };
    // The PDF carries the interface font the user chose.
    fonts::FontNotifier* font = &container.read(fonts::fontProvider);
    // A font changed while the page is open is seen at the next call.
    deps.previewFontId = [font] { return font->state(); };
    deps.languageTag = activeLanguageTag;
    // This callback and the router ones below hold plain references, so the container and router
    // must outlive the page.
    deps.openOptions = [&container](QWidget* context, preview::PdfExportSettings settings) {
        return preview::PdfExportOptionsModal::show(container, context, std::move(settings));
    };
    AppRouter& router = container.read(routerProvider);
    deps.canGoBack = [&router] { return router.canPop(); };
    deps.goBack = [&router] { router.pop(); };
    deps.settings = &container.read(preview::pdfExportSettingsProvider);
    deps.analytics = &container.read(analytics::analyticsServiceProvider);
    deps.dialogs = &container.read(ui_kit::fileDialogsProvider);
    return new preview::PdfExportRouteScreen(extra.value<preview::PdfExportArgs>(), std::move(deps));
}

} // namespace mirt::shell
