#pragma once

#include "editor_engine/model/code_field_handle.h"

namespace mirt::engine {

// Names the code field of one editor. The editor keeps it pointed at its mounted field (and
// clears it when the field goes), so that whoever holds the key reaches the current field.
class CodeEditorKey final {
public:
    [[nodiscard]] CodeFieldHandle* field() const { return m_field; }
    void setField(CodeFieldHandle* field) { m_field = field; }

private:
    CodeFieldHandle* m_field = nullptr;
};

} // namespace mirt::engine
