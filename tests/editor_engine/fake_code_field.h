/*
 * Replaces the real code field in controller tests: scroll requests are collected in public lists,
 * one for each kind, and row queries are answered from two public members, so no layout is needed.
 */
#pragma once

#include "editor_engine/model/code_field_handle.h"

#include <optional>
#include <vector>

namespace mirt::engine {

// Records the controller's scroll requests and answers the row queries with fixed positions.
class FakeCodeField final : public CodeFieldHandle {
public:
    void makePositionVisible(const CodeLinePosition& position) override
    {
        visible.push_back(position);
    }
    void makePositionTop(const CodeLinePosition& position) override { top.push_back(position); }
    void makePositionCenterIfInvisible(const CodeLinePosition& position) override
    {
        centred.push_back(position);
    }
    // The position asked about is ignored. Until a test sets the member, the answer is nullopt.
    std::optional<CodeLinePosition> getUpPosition(const CodeLinePosition&) override { return up; }
    std::optional<CodeLinePosition> getDownPosition(const CodeLinePosition&) override
    {
        return down;
    }

    // Requests are appended in call order with repeats kept, so tests can count them as well as
    // compare positions.
    std::vector<CodeLinePosition> visible;
    std::vector<CodeLinePosition> top;
    std::vector<CodeLinePosition> centred;
    std::optional<CodeLinePosition> up;
    std::optional<CodeLinePosition> down;
};

} // namespace mirt::engine
