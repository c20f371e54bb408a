# The fonts installed into the documents root's "cache/fonts", taken from Debian's font
# packages (scripts/install-deps.sh) and compiled into app_shell under the file names the
# application installs them as. The font families are not packaged under those names:
#   PT Serif         <- fonts-paratype (the same family)
#   Source Code Pro  <- fonts-jetbrains-mono (the closest packaged coding font)
#   Noto Emoji       <- fonts-noto-color-emoji (the colour variant of the same family)
# A missing system font leaves its asset out; installing it then fails for that file alone.
set(_shell_font_map
    "PTSerif-Regular.ttf=/usr/share/fonts/truetype/paratype/PTF55F.ttf"
    "PTSerif-Bold.ttf=/usr/share/fonts/truetype/paratype/PTF75F.ttf"
    "PTSerif-Italic.ttf=/usr/share/fonts/truetype/paratype/PTF56F.ttf"
    "PTSerif-BoldItalic.ttf=/usr/share/fonts/truetype/paratype/PTF76F.ttf"
    "SourceCodePro-Regular.otf=/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf"
    "SourceCodePro-Bold.otf=/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Bold.ttf"
    "SourceCodePro-It.otf=/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Italic.ttf"
    "SourceCodePro-BoldIt.otf=/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-BoldItalic.ttf"
    "NotoEmoji-VariableFont_wght.ttf=/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
)

set(_shell_font_dir ${CMAKE_CURRENT_BINARY_DIR}/shell_fonts/assets/fonts)
set(_shell_font_entries "")
foreach(entry ${_shell_font_map})
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 name)
    list(GET pair 1 source)
    if(EXISTS ${source})
        # Copied so that a font package update reaches the next build.
        configure_file(${source} ${_shell_font_dir}/${name} COPYONLY)
        string(APPEND _shell_font_entries "        <file>assets/fonts/${name}</file>\n")
    else()
        message(WARNING "Font ${source} is missing (run scripts/install-deps.sh); "
                        "assets/fonts/${name} is left out of the application")
    endif()
endforeach()

file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/shell_fonts/shell_fonts.qrc
     CONTENT "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n    <qresource prefix=\"/\">\n${_shell_font_entries}    </qresource>\n</RCC>\n"
     @ONLY)
# The fonts are megabytes: compiled straight to an object instead of a C++ array.
qt_add_big_resources(_shell_font_objects ${CMAKE_CURRENT_BINARY_DIR}/shell_fonts/shell_fonts.qrc)
target_sources(app_shell PRIVATE ${_shell_font_objects})
