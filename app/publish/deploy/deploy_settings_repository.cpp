/*
 * Loads and saves the deploy credentials as one JSON document in the secure store. A load reads
 * the secure entry first and then looks into the shared settings document, moving credentials
 * found there when the secure entry gave none. A save reads the whole entry, replaces one
 * platform's record and writes the whole entry back. Both hold the same gate from start to end.
 */
#include "publish/deploy/deploy_settings_repository.h"

#include "platform/logging.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "publish/deploy/deploy_credentials_document.h"

#include <stdexcept>

MIRT_LOGGING_CATEGORY(lcDeploySettings, "mirt.publish.deploy.settings")

namespace mirt::publish {

namespace {

using Json = nlohmann::ordered_json;

QString failureText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

DeploySettingsRepository::DeploySettingsRepository(platform::SecureStore& secureStore,
                                                   platform::PreferencesStore& preferences)
    : m_secureStore(secureStore), m_preferences(preferences)
{
}

QCoro::Task<DeploySettings> DeploySettingsRepository::load()
{
    const auto turn = co_await m_gate.acquire();
    std::optional<DeploySettings> current;
    // True once the secure entry has been decoded or the moved credentials have been written. The
    // older member may be removed only then.
    bool secureHoldsCredentials = false;

    // 1. The secure entry.
    try {
        const std::optional<QString> stored = co_await m_secureStore.read(QString::fromLatin1(kSecureKey));
        if (stored && !stored->trimmed().isEmpty()) {
            // If parsing or decoding throws, current stays empty and the flag false, so step 2 can
            // still supply the credentials.
            current = DeployCredentialsDocument::decode(Json::parse(stored->toStdString()));
            secureHoldsCredentials = true;
        }
    } catch (const std::exception& error) {
        qCWarning(lcDeploySettings) << "stored deploy credentials unreadable:" << failureText(error);
    }

    // 2. Values an earlier version kept in the shared settings document.
    try {
        const std::optional<QString> text =
            m_preferences.getString(QString::fromLatin1(kSettingsDocumentKey));
        if (text && !text->trimmed().isEmpty()) {
            Json document = Json::parse(text->toStdString());
            // A document that is not an object gives the end iterator, which the next condition
            // turns down.
            const auto member = document.is_object() ? document.find(kLegacyMember) : document.end();
            if (document.is_object() && member != document.end() && member->is_object()) {
                // A decoded secure entry wins: the older values are then removed without being
                // copied.
                if (!current) {
                    const DeploySettings moved = DeployCredentialsDocument::decode(*member);
                    // The write must finish before the member is erased. If it throws, the handler
                    // below skips the removal and a later load can try the move again.
                    co_await m_secureStore.write(QString::fromLatin1(kSecureKey),
                                                 DeployCredentialsDocument::encodeText(moved));
                    current = moved;
                    secureHoldsCredentials = true;
                }
                if (secureHoldsCredentials) {
                    // One member goes and the rest of the shared document is written back with it,
                    // in its old order because the JSON type is ordered.
                    document.erase(kLegacyMember);
                    m_preferences.setString(QString::fromLatin1(kSettingsDocumentKey),
                                            QString::fromStdString(document.dump()));
                }
            }
        }
    } catch (const std::exception& error) {
        qCWarning(lcDeploySettings) << "older deploy settings not moved:" << failureText(error);
    }

    co_return current.value_or(DeploySettings{});
}

QCoro::Task<void> DeploySettingsRepository::savePlatformConfig(
    DeployPlatformKind kind, std::optional<DeployPlatformConfig> config)
{
    // Without the gate, two saves could read the same entry and the later write would drop the
    // record the earlier one had just stored.
    const auto turn = co_await m_gate.acquire();
    try {
        DeploySettings settings;
        const std::optional<QString> stored = co_await m_secureStore.read(QString::fromLatin1(kSecureKey));
        if (stored && !stored->trimmed().isEmpty()) {
            const Json parsed = Json::parse(stored->toStdString());
            // JSON of another type counts as empty settings, while text that does not parse
            // throws, so nothing is written.
            if (parsed.is_object()) {
                settings = DeployCredentialsDocument::decode(parsed);
            }
        }
        // An absent config clears this platform's record; the other three go back as they were
        // read.
        co_await m_secureStore.write(
            QString::fromLatin1(kSecureKey),
            DeployCredentialsDocument::encodeText(settings.withPlatformConfig(kind, std::move(config))));
    } catch (const std::exception& error) {
        qCWarning(lcDeploySettings) << "deploy credentials not saved:" << failureText(error);
        throw;
    }
}

} // namespace mirt::publish
