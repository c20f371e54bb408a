// vesko-call: loads the native core through the binding layer and runs one operation.
//
//   vesko-call [--documents DIR] OPERATION [ARGUMENTS_JSON]
//   vesko-call --list
//
// Prints one JSON object per line: {"event": …} for each stream event, then {"result": …} or
// {"error": {"type": …, "message": …}}. Exit status: 0 success, 1 the operation or the core
// failed, 2 wrong usage.

#include "core_bridge/core_lib.h"
#include "core_bridge/core_lib_state_error.h"
#include "core_bridge/core_library_error.h"
#include "driver_operations.h"
#include "vesko/wire/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <iostream>

using namespace vesko_call;
using mirt::core_bridge::CoreLib;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct Options {
    QString documents;
    QString operation;
    Json arguments = Json::object();
    bool list = false;
};

void printLine(const Json& line)
{
    std::cout << line.dump() << std::endl;
}

[[noreturn]] void usage(const QString& problem)
{
    std::cerr << "vesko-call: " << problem.toStdString() << "\n"
              << "usage: vesko-call [--documents DIR] OPERATION [ARGUMENTS_JSON]\n"
              << "       vesko-call --list\n";
    std::exit(kExitUsage);
}

Options parseOptions(const QStringList& arguments)
{
    Options options;
    QStringList positional;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("--documents")) {
            if (++i >= arguments.size()) {
                usage(QStringLiteral("--documents needs a folder"));
            }
            options.documents = arguments[i];
        } else if (argument == QStringLiteral("--list")) {
            options.list = true;
        } else if (argument.startsWith(QStringLiteral("--"))) {
            usage(QStringLiteral("unknown option ") + argument);
        } else {
            positional << argument;
        }
    }
    if (options.list) {
        return options;
    }
    if (positional.isEmpty() || positional.size() > 2) {
        usage(QStringLiteral("give one operation and at most one JSON object of arguments"));
    }
    options.operation = positional[0];
    if (positional.size() == 2) {
        try {
            options.arguments = Json::parse(positional[1].toStdString());
        } catch (const Json::parse_error& error) {
            usage(QStringLiteral("arguments are not JSON: ") + QString::fromUtf8(error.what()));
        }
    }
    return options;
}

// The error's type as callers match on it, and its message.
Json describeFailure(const std::exception_ptr& failure)
{
    const auto describe = [](const char* type, const QString& message) {
        return Json{{"error", {{"type", type}, {"message", message.toStdString()}}}};
    };
    try {
        std::rethrow_exception(failure);
    } catch (const vesko::wire::CoreCallException& e) {
        return describe("CoreCallException", e.message());
    } catch (const vesko::wire::CoreFaultException& e) {
        return describe("CoreFaultException", e.message());
    } catch (const vesko::wire::CoreTextError& e) {
        return describe("CoreTextError", e.text());
    } catch (const vesko::wire::CoreProtocolError& e) {
        return describe("CoreProtocolError", QString::fromUtf8(e.what()));
    } catch (const vesko::wire::WireError& e) {
        return describe("WireError", QString::fromUtf8(e.what()));
    } catch (const mirt::core_bridge::CoreLibStateError& e) {
        return describe("CoreLibStateError", QString::fromUtf8(e.what()));
    } catch (const mirt::core_bridge::CoreLibraryError& e) {
        return describe("CoreLibraryError", QString::fromUtf8(e.what()));
    } catch (const ArgumentError& e) {
        return describe("ArgumentError", QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        return describe("Error", QString::fromUtf8(e.what()));
    } catch (...) {
        return describe("Error", QStringLiteral("unknown error"));
    }
}

QCoro::Task<int> run(Options options)
{
    const DriverOperation* operation = findDriverOperation(options.operation.toStdString());
    if (operation == nullptr) {
        usage(QStringLiteral("unknown operation ") + options.operation +
              QStringLiteral(" (--list shows the known ones)"));
    }
    std::exception_ptr failure;
    try {
        const Args args(std::move(options.arguments));
        CoreLib& lib = CoreLib::instance();
        co_await lib.init();
        if (!options.documents.isEmpty()) {
            const QString documents = QDir(options.documents).absolutePath();
            QDir().mkpath(documents);
            co_await lib.api().initLibrary(documents);
        }
        const Json result = co_await operation->run(lib.api(), args, [](const Json& event) {
            printLine(Json{{"event", event}});
        });
        printLine(Json{{"result", result}});
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        printLine(describeFailure(failure));
        co_return kExitFailed;
    }
    co_return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(QCoreApplication::arguments());
    if (options.list) {
        for (const DriverOperation& operation : driverOperations()) {
            std::cout << operation.name << "\n";
        }
        return 0;
    }
    // Started from the event loop so that the exit it asks for is always heard.
    QTimer::singleShot(0, &app, [options] {
        [](Options options) -> QCoro::Task<void> {
            QCoreApplication::exit(co_await run(std::move(options)));
        }(options);
    });
    return QCoreApplication::exec();
}
