#pragma once

#include <QString>
#include <functional>
#include <map>
#include <stdexcept>

class E2eDriver;

// A stage is one run of the program inside a child process: it starts the real window, drives
// it through real input events and ends by closing the window (or is killed). Scenarios in the
// parent process chain stages on one home folder.
using E2eStage = std::function<void(E2eDriver&)>;

std::map<QString, E2eStage>& e2eStages();

struct E2eStageRegistration {
    E2eStageRegistration(const char* name, E2eStage stage)
    {
        e2eStages().emplace(QString::fromLatin1(name), std::move(stage));
    }
};

// Thrown by a stage's checks; the child prints it and exits with a failure.
class E2eFailure final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

#define E2E_STAGE_CAT2(a, b) a##b
#define E2E_STAGE_CAT(a, b) E2E_STAGE_CAT2(a, b)
// E2E_STAGE("name") { ...uses `driver`... }
// The names are numbered by __COUNTER__, not by line: two scenario files compiled as one unit
// can hold stages on the same line.
#define E2E_STAGE(name) E2E_STAGE_NUMBERED(name, __COUNTER__)
#define E2E_STAGE_NUMBERED(name, id)                                                               \
    static void E2E_STAGE_CAT(e2eStageBody, id)(E2eDriver & driver);                               \
    static const E2eStageRegistration E2E_STAGE_CAT(e2eStageRegistration, id){                     \
        name, &E2E_STAGE_CAT(e2eStageBody, id)};                                                   \
    static void E2E_STAGE_CAT(e2eStageBody, id)(E2eDriver & driver)

// Fails the stage with `what` (and where) unless `condition` holds.
#define E2E_CHECK(condition, what)                                                                 \
    do {                                                                                           \
        if (!(condition))                                                                          \
            throw E2eFailure(QStringLiteral("%1:%2: %3 (%4)")                                      \
                                 .arg(QString::fromLatin1(__FILE__).section('/', -1))              \
                                 .arg(__LINE__)                                                    \
                                 .arg(QString(what), QStringLiteral(#condition))                   \
                                 .toStdString());                                                  \
    } while (false)
