/*
 * Translates an install result into a sentence for the user by looking its message up in a fixed
 * table. The message text itself is the key, so it has to match the installer's constants
 * character for character.
 */
#include "fonts/font_install_result.h"

#include "platform/localized_text.h"

#include <array>

namespace mirt::fonts {

QString FontInstallResult::userText() const
{
    using platform::localized;
    struct Reason {
        // Kept as a UTF-16 literal so that the table can be constexpr; it becomes a QString only
        // for the comparison.
        const char16_t* code;
        const char* en;
        const char* zh;
    };
    // The installer's own texts are its log's; each maps onto a sentence for the user.
    static constexpr std::array kReasons{
        Reason{u"sha256 校验失败",
               "The downloaded font did not match its checksum; nothing was installed.",
               "下载的字体未通过校验（sha256 不一致），未安装任何文件。"},
        Reason{u"所有镜像下载失败",
               "The font could not be downloaded from any of its addresses; nothing was installed.",
               "无法从任何下载地址下载该字体，未安装任何文件。"},
        Reason{u"无可用下载 URL",
               "The catalogue gives no download address for this font; nothing was installed.",
               "字体目录没有提供该字体的下载地址，未安装任何文件。"},
        Reason{u"未找到可用的 Regular 字体文件",
               "The font package holds no regular face; nothing was installed.",
               "字体包中没有常规（Regular）字重的文件，未安装任何文件。"},
        Reason{kPackageTooLarge, "The font package is too large; nothing was installed.",
               "字体包过大，未安装任何文件。"},
    };
    if (succeeded) {
        return {};
    }
    for (const Reason& reason : kReasons) {
        if (message == QString::fromUtf16(reason.code)) {
            return localized(reason.en, reason.zh);
        }
    }
    // Messages without a row end here, such as the installer's general "安装失败". Rewording an
    // installer text without changing its row also leads here.
    return localized("The font could not be installed; nothing was installed.",
                     "字体安装失败，未安装任何文件。");
}

} // namespace mirt::fonts
