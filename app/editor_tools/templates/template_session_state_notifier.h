#pragma once

#include "editor_tools/templates/template_session_state.h"
#include "platform/notifier.h"

namespace mirt::editor_tools {

// Holds the template session's state for the toolbars and the palette. States are compared by
// pointer: a newly built state always notifies, setting the current one again does not.
class TemplateSessionStateNotifier final : public platform::Notifier<TemplateSessionStatePtr> {
public:
    explicit TemplateSessionStateNotifier(QObject* parent = nullptr)
        : Notifier(TemplateSessionState::empty(), parent)
    {}

    void set(TemplateSessionStatePtr next) { setState(std::move(next)); }
};

} // namespace mirt::editor_tools
