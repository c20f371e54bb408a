// Renders the update dialog (prompt, download at 40 %, ready, mandatory) and the banner:
//     update_gallery [output folder]   (default /tmp/update_gallery)
#include "analytics/silent_analytics_service.h"
#include "platform/fake_address_opener.h"
#include "platform/fake_clock.h"
#include "platform/fake_installer.h"
#include "platform/in_memory_preferences_store.h"
#include "ui_kit/app_style.h"
#include "ui_kit/desktop_compact_theme_apply.h"
#include "ui_kit/desktop_compact_typography.h"
#include "update/app_update_controller.h"
#include "update/app_update_dialog_host.h"
#include "update/optional_discovery_banner.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

using namespace mirt;
using namespace mirt::update;

namespace {

// Answers the manifest from memory; a download either completes at once or, when stalled,
// reports 40 % and waits, so the dialog can be seen mid-download.
class GalleryHttpClient final : public platform::HttpClient {
public:
    // Body of every answer from send and sendBlocking. main fills it before the controller is
    // built, so the first check already finds a release to offer.
    QByteArray manifest;
    // Read once, at the start of download. Clearing it later does not release a transfer that is
    // already waiting; it only decides how the next one behaves.
    bool stall = false;

    // Goes through the blocking form, so the answer is there without a suspension.
    QCoro::Task<platform::HttpResponse> send(platform::HttpRequest request) override
    {
        co_return sendBlocking(std::move(request));
    }
    // The request is ignored: whatever address is asked for, the answer is status 200 with the
    // manifest.
    platform::HttpResponse sendBlocking(platform::HttpRequest) override
    {
        platform::HttpResponse response;
        response.status = 200;
        response.body = manifest;
        return response;
    }
    QCoro::Task<platform::HttpResponse> download(platform::HttpRequest request, QString target,
                                                 platform::HttpProgress progress,
                                                 platform::CancelToken cancel) override
    {
        if (stall) {
            progress(40, 100);
            // An hour is far longer than the pictures take, so the transfer stays at 40 of 100.
            // The wait suspends the coroutine and not the thread, so the event loop can go on
            // painting.
            co_await QCoro::sleepFor(std::chrono::hours(1));
        }
        co_return downloadBlocking(std::move(request), std::move(target), std::move(progress),
                                   std::move(cancel));
    }
    // Finishes in one step. The text written has seven bytes and the progress reports 7 of 7, so
    // the two agree.
    platform::HttpResponse downloadBlocking(platform::HttpRequest, QString target,
                                            platform::HttpProgress progress,
                                            platform::CancelToken) override
    {
        QFile file(target);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("package");
        }
        if (progress) {
            progress(7, 7);
        }
        platform::HttpResponse response;
        response.status = 200;
        return response;
    }
};

// Runs a nested event loop for the given time, so that queued layout, paint and coroutine work is
// handled before a picture is taken. Without it a grab could still show the state from before the
// last controller call.
void settle(int ms = 300)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// Takes four pictures of an optional release (banner, prompt, downloading, ready) and one of a
// mandatory release, for both the light and the dark style, which makes ten files in a run.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/update_gallery");
    // Creates missing parent folders too and accepts an existing one. It has to come before the
    // first save, which does not create folders.
    QDir().mkpath(folder);
    QTextStream out(stdout);
    // Shared by all rounds and removed with its contents when main returns. It is declared outside
    // the loops because cacheDir captures it by reference.
    QTemporaryDir scratch;
    const std::string notes =
        "• Search finds words in attachments\n• Faster start on large libraries\n"
        "• The outline follows the caret\n• Fixes for pasting tables";

    for (const ui_kit::AppBrightness brightness :
         {ui_kit::AppBrightness::light, ui_kit::AppBrightness::dark}) {
        // Applied before any widget of the round is created, so the window, the banner and the
        // dialog are built under the right style.
        ui_kit::AppStyle::apply(ui_kit::DesktopCompactThemeApply::applyIfNeeded(
            ui_kit::AppTheme::base(brightness),
            ui_kit::DesktopCompactTypography::userScaleForTextSize(14)));
        const QString suffix =
            brightness == ui_kit::AppBrightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const bool mandatory : {false, true}) {
            // Each round gets its own client, preferences and fakes, so nothing stored in the
            // optional round reaches the mandatory one. They are declared before the controller
            // because locals are destroyed in reverse order, and so they outlive it.
            GalleryHttpClient http;
            platform::InMemoryPreferencesStore prefs;
            platform::FakeClock clock(QDateTime::currentMSecsSinceEpoch());
            platform::FakeInstaller installer;
            platform::FakeAddressOpener opener;
            analytics::SilentAnalyticsService analytics;
            http.manifest = QByteArray::fromStdString(
                nlohmann::json{
                    {"version", "1.4.0"}, {"build_number", 40}, {"release_notes", notes},
                    {"mandatory", mandatory},
                    {"artifact_download_url", "https://updates.test/mirt-note_1.4.0_amd64.deb"},
                    {"artifact_sha256", "00"}, {"artifact_sha256_sig", "AA=="}}
                    .dump());
            AppUpdateEnvironment environment;
            // Older than the manifest in both values, 1.3.2 against 1.4.0 and build 32 against 40,
            // so that there is an update to show.
            environment.installedVersion = QStringLiteral("1.3.2");
            environment.installedBuildNumber = QStringLiteral("32");
            environment.updateBaseUrl = QStringLiteral("https://updates.test");
            // Fixed, so the pictures do not depend on the machine that renders them.
            environment.processor = OtaArtifactResolver::Processor::x86_64;
            environment.cacheDir = [&scratch] { return scratch.filePath("cache"); };
            AppUpdateController controller(
                environment, {http, prefs, clock, installer, opener,
                              [](const QString&, const QString&, const QString&) {},
                              [] { return 1; }});

            QWidget window;
            window.resize(900, 600);
            window.setAutoFillBackground(true);
            auto* column = new QVBoxLayout(&window);
            column->setContentsMargins(0, 0, 0, 0);
            auto* sidebar = new QWidget(&window);
            sidebar->setFixedWidth(240);
            auto* sideColumn = new QVBoxLayout(sidebar);
            sideColumn->setContentsMargins(0, 0, 0, 0);
            sideColumn->addWidget(new QLabel(QStringLiteral("  All Notes"), sidebar));
            // The stretch takes the free height and pushes the banner to the bottom of the
            // sidebar.
            sideColumn->addStretch(1);
            sideColumn->addWidget(new OptionalDiscoveryBanner(controller, sidebar));
            // Aligned left, the sidebar keeps its 240 pixels and the other 660 of the window stay
            // empty.
            column->addWidget(sidebar, 1, Qt::AlignLeft);
            // Declared after the window, so it is destroyed first and its callback cannot return a
            // dead window.
            AppUpdateDialogHost host(controller, analytics, [&window] { return &window; });
            window.show();

            // Lets the window settle, then renders the widget with its children to a file such as
            // banner-light.png and prints the path.
            const auto grab = [&](const QString& name) {
                settle();
                const QString file = QStringLiteral("%1/%2-%3.png").arg(folder, name, suffix);
                window.grab().save(file);
                out << file << '\n';
            };
            if (!mandatory) {
                // Waits for the check to finish while events still run, so its result is in before
                // the banner is grabbed.
                QCoro::waitFor(controller.check(AppUpdateTrigger::coldStart));
                grab(QStringLiteral("banner"));
                controller.openDiscoveryDialogFromBanner();
                grab(QStringLiteral("prompt"));
                // Set before the download is started, because the client looks at the flag only at
                // that moment.
                http.stall = true;
                (void)controller.startSideloadDownloadIfNeeded();
                grab(QStringLiteral("downloading"));
                controller.dismissOptionalDiscovery();
                // A download that starts from here on completes at once, which the ready picture
                // needs.
                http.stall = false;
                QCoro::waitFor(controller.check(AppUpdateTrigger::manual));
                grab(QStringLiteral("ready"));
            } else {
                // Keeps any download the check starts at 40 %. The check is not awaited, since
                // waiting for a stalled transfer could take the full hour.
                http.stall = true;
                (void)controller.check(AppUpdateTrigger::coldStart);
                grab(QStringLiteral("mandatory"));
            }
        }
    }
    return 0;
}
