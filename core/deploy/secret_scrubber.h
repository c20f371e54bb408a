#pragma once

#include <string>
#include <vector>

namespace vesko::deploy {

// Replaces every occurrence of the user's credentials in a text (a platform's message may echo
// what it was sent) with "<redacted>".
class SecretScrubber final {
public:
    explicit SecretScrubber(std::vector<std::string> secrets);

    [[nodiscard]] std::string scrub(std::string text) const;

private:
    std::vector<std::string> m_secrets;
};

} // namespace vesko::deploy
