#include "deploy/secret_scrubber.h"

#include <algorithm>

namespace vesko::deploy {

SecretScrubber::SecretScrubber(std::vector<std::string> secrets) : m_secrets(std::move(secrets))
{
    std::erase_if(m_secrets, [](const std::string& s) { return s.empty(); });
    // Longest first, so a secret containing another is replaced whole.
    std::sort(m_secrets.begin(), m_secrets.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string SecretScrubber::scrub(std::string text) const
{
    if (m_secrets.empty()) {
        return text;
    }
    // One pass over the text, so a replacement is never searched again.
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto match = std::find_if(m_secrets.begin(), m_secrets.end(),
                                        [&](const std::string& secret) {
                                            return text.compare(at, secret.size(), secret) == 0;
                                        });
        if (match != m_secrets.end()) {
            out += "<redacted>";
            at += match->size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

} // namespace vesko::deploy
