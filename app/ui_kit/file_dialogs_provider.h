#pragma once

#include "platform/provider.h"
#include "ui_kit/native_file_dialogs.h"

namespace mirt::ui_kit {

// The file choosers, modal to the whole application; tests override it with FakeFileDialogs.
inline const platform::Provider<platform::FileDialogs> fileDialogsProvider{
    "fileDialogsProvider",
    [](platform::ProviderContainer&) { return std::make_unique<NativeFileDialogs>(); }};

} // namespace mirt::ui_kit
