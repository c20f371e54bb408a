#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>

// Each scenario file registers its Qt Test class by name; the program runs the one named on
// its command line (CTest gives each its own case) or all of them.
using E2eScenarioFactory = std::function<std::unique_ptr<QObject>()>;

std::map<QString, E2eScenarioFactory>& e2eScenarios();

struct E2eScenarioRegistration {
    E2eScenarioRegistration(const char* name, E2eScenarioFactory factory)
    {
        e2eScenarios().emplace(QString::fromLatin1(name), std::move(factory));
    }
};

#define E2E_REGISTER_SCENARIO(Class)                                                               \
    static const E2eScenarioRegistration e2eScenario##Class{                                       \
        #Class, [] { return std::unique_ptr<QObject>(new Class); }};
