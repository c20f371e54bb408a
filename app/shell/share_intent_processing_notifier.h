#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"

namespace mirt::shell {

// Whether files shared from another application are being turned into a note.
struct ShareIntentProcessingState {
    bool isActive = false;

    bool operator==(const ShareIntentProcessingState&) const = default;
};

// Holds the share processing state. No other application can share files into this one on the
// desktop, so the state stays inactive; the narrow note page still reads it.
class ShareIntentProcessingNotifier final : public platform::Notifier<ShareIntentProcessingState> {
    Q_OBJECT
public:
    ShareIntentProcessingNotifier() = default;

    // For a share source that turns files into a note; none exists on the desktop.
    void setActive(bool active) { setState({active}); }
};

inline const platform::Provider<ShareIntentProcessingNotifier> shareIntentProcessingProvider{
    "shareIntentProcessingProvider"};

} // namespace mirt::shell
