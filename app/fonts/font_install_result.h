#pragma once

#include <QString>

namespace mirt::fonts {

// How installing a catalogue font ended: success, or failure with one of the installer's texts.
struct FontInstallResult {
    // The one failure text the font page shows as it is: the package passes the bounds on
    // files or bytes.
    static constexpr const char16_t* kPackageTooLarge = u"字体包过大，未安装任何文件。";

    bool succeeded = false;
    QString message; // empty on success

    [[nodiscard]] static FontInstallResult success() { return {true, {}}; }
    [[nodiscard]] static FontInstallResult failed(QString message)
    {
        return {false, std::move(message)};
    }
    [[nodiscard]] static FontInstallResult packageTooLarge()
    {
        return failed(QString::fromUtf16(kPackageTooLarge));
    }
    [[nodiscard]] bool isPackageTooLarge() const
    {
        return !succeeded && message == QString::fromUtf16(kPackageTooLarge);
    }
    // What the font page tells the user of a failure, in the interface's language: what went
    // wrong, and that nothing was installed.
    [[nodiscard]] QString userText() const;

    friend bool operator==(const FontInstallResult&, const FontInstallResult&) = default;
};

} // namespace mirt::fonts
