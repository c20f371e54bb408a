#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

// Lets several Qt Test classes share one program: each test file registers its class, and the
// shared main runs them all.
namespace mirt::testing {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

std::vector<TestFactory>& registeredTests();

struct TestRegistration {
    explicit TestRegistration(TestFactory factory)
    {
        registeredTests().push_back(std::move(factory));
    }
};

} // namespace mirt::testing

#define MIRT_REGISTER_QTEST(Class)                                                                 \
    static const mirt::testing::TestRegistration mirtRegistration##Class{                          \
        [] { return std::unique_ptr<QObject>(new Class); }};
