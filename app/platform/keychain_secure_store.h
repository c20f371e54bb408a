#pragma once

#include "platform/secure_store.h"

#include <functional>
#include <memory>

namespace QKeychain {
class Job;
}

namespace mirt::platform {

// The secure store over QtKeychain (the Secret Service or KWallet on Linux). Every job is made
// by makeJob(), which turns the library's plain-text fallback off.
class KeychainSecureStore final : public SecureStore {
public:
    static constexpr const char* kDefaultService = "MirtNote";
    // Sees each job just before it starts; tests check its settings with it.
    using JobObserver = std::function<void(const QKeychain::Job&)>;

    explicit KeychainSecureStore(QString service = QString::fromLatin1(kDefaultService),
                                 JobObserver observer = {});

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) override;
    [[nodiscard]] QCoro::Task<> write(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<> remove(QString key) override;

private:
    template <typename JobType>
    [[nodiscard]] std::unique_ptr<JobType> makeJob(const QString& key) const;

    QString m_service;
    JobObserver m_observer;
};

} // namespace mirt::platform
