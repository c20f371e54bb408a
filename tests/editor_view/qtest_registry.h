#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

// Several Qt Test classes in one program: each file registers its class, the main runs them.
namespace editor_view_testing {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

std::vector<TestFactory>& registeredTests();

struct TestRegistration {
    explicit TestRegistration(TestFactory factory)
    {
        registeredTests().push_back(std::move(factory));
    }
};

} // namespace editor_view_testing

#define EDITOR_VIEW_TEST(Class)                                                                    \
    static const editor_view_testing::TestRegistration registration##Class{                        \
        [] { return std::unique_ptr<QObject>(new Class); }};
