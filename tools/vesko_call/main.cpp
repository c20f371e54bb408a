// vesko-call: loads the native core through the binding layer and runs one operation.
//
//   vesko-call [--documents DIR] OPERATION [ARGUMENTS_JSON | -]
//   vesko-call --list
//   vesko-call --help [OPERATION]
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

// The status run() returns after it has printed an error line, so status 1 comes with JSON on
// standard output, while status 2 comes with plain text on standard error.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// JSON nested deeper than this is refused before it is built: no operation takes more than a
// few levels, and a deep document would exhaust the stack when it is copied or destroyed.
constexpr int kMaxArgumentDepth = 64;
// Arguments read from standard input ("-"), for texts past the command line's length limit.
constexpr size_t kMaxStandardInputBytes = size_t{256} * 1024 * 1024;

constexpr char kUsage[] = "usage: vesko-call [--documents DIR] OPERATION [ARGUMENTS_JSON | -]\n"
                          "       vesko-call --list\n"
                          "       vesko-call --help [OPERATION]\n";

// The parsed command line. When list or help is set, parseOptions() returns early and arguments
// keeps its default; with help, an empty operation asks for the help on everything.
struct Options {
    QString documents;
    QString operation;
    // Starts as an empty object and not as null, so an operation called without ARGUMENTS_JSON has
    // its parameters checked against {}.
    Json arguments = Json::object();
    bool list = false;
    bool help = false;
};

// dump() without an indent keeps the value on one line, with line breaks inside strings escaped.
// std::endl also flushes, so a program reading a pipe gets each event as it happens and not when
// the driver exits.
void printLine(const Json& line)
{
    std::cout << line.dump() << std::endl;
}

// Ends the process from wherever it is called, also from inside run()'s try block: std::exit
// throws nothing, so the catch (...) there cannot turn wrong usage into an error line with status
// 1. Being noreturn, it also lets the handlers in parseArguments() end without a return value.
[[noreturn]] void usage(const QString& problem)
{
    std::cerr << "vesko-call: " << problem.toStdString() << "\n"
              << kUsage << "(vesko-call --help lists the operations and their arguments)\n";
    std::exit(kExitUsage);
}

void printOperationHelp(const DriverOperation& operation)
{
    std::cout << "  " << operation.name << "\n";
    if (operation.parameters.empty()) {
        std::cout << "      arguments: none\n";
    }
    for (const DriverParameter& parameter : operation.parameters) {
        std::cout << "      " << parameter.name << ": " << parameterTypeName(parameter.type)
                  << (parameter.required ? ", required" : "");
        if (!parameter.about.empty()) {
            std::cout << " (" << parameter.about << ")";
        }
        std::cout << "\n";
    }
    std::cout << "      example: vesko-call" << (operation.needsDocuments ? " --documents DIR" : "")
              << " " << operation.name;
    if (!operation.example.empty()) {
        // The single quotes make a POSIX shell pass the JSON, with its own double quotes, as one
        // argument.
        std::cout << " '" << operation.example << "'";
    }
    std::cout << "\n";
}

// An empty name prints the general help and every operation. An unknown name counts as wrong usage
// and exits with 2, although help was asked for.
void printHelp(const QString& operationName)
{
    if (!operationName.isEmpty()) {
        const DriverOperation* operation = findDriverOperation(operationName.toStdString());
        if (operation == nullptr) {
            usage(QStringLiteral("unknown operation ") + operationName);
        }
        printOperationHelp(*operation);
        return;
    }
    std::cout << "vesko-call runs one operation of the native core and prints JSON lines:\n"
                 "{\"event\": ...} for each stream event, then {\"result\": ...} or\n"
                 "{\"error\": {\"type\": ..., \"message\": ...}}.\n\n"
              << kUsage
              << "\n"
                 "  --documents DIR  the documents root to open (created when missing); needed\n"
                 "                   by every operation on notes, spaces, tags and the index\n"
                 "  ARGUMENTS_JSON   one JSON object; \"-\" reads it from standard input\n"
                 "                   (for texts longer than the command line allows)\n\n"
                 "Exit status: 0 success, 1 the operation or the core failed, 2 wrong usage.\n\n"
                 "Operations:\n";
    for (const DriverOperation& operation : driverOperations()) {
        printOperationHelp(operation);
    }
}

std::string readStandardInput()
{
    std::string text;
    char chunk[65536];
    // A last, short chunk makes read() fail but still leaves its bytes in gcount(). With 70000
    // bytes the first read takes 65536, the second fails with 4464 and is kept, and the third
    // finds 0 and ends the loop. Testing read() alone would drop the tail.
    while (std::cin.read(chunk, sizeof chunk) || std::cin.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(std::cin.gcount()));
        // Checked after each chunk, so the text passes the limit by at most one chunk before the
        // driver stops. Exactly 256 MiB is still accepted.
        if (text.size() > kMaxStandardInputBytes) {
            usage(QStringLiteral("arguments on standard input are larger than %1 MiB")
                      .arg(kMaxStandardInputBytes / (1024 * 1024)));
        }
    }
    return text;
}

Json parseArguments(const std::string& text)
{
    // Thrown out of the parser callback to stop at once. Returning false there would only discard
    // the nested value and go on parsing.
    struct TooDeep {};
    try {
        return Json::parse(text, [](int depth, Json::parse_event_t event, Json&) {
            // The outermost container starts at depth 0, so 64 nested levels (depths 0 to 63) pass
            // and the 65th is refused. Only start events matter, because scalars add no level.
            if ((event == Json::parse_event_t::object_start ||
                 event == Json::parse_event_t::array_start) &&
                depth >= kMaxArgumentDepth) {
                throw TooDeep{};
            }
            return true;
        });
    } catch (const TooDeep&) {
        usage(
            QStringLiteral("arguments are nested more than %1 levels deep").arg(kMaxArgumentDepth));
    } catch (const Json::parse_error& error) {
        usage(QStringLiteral("arguments are not JSON: ") + QString::fromUtf8(error.what()));
    }
}

Options parseOptions(const QStringList& arguments)
{
    Options options;
    QStringList positional;
    // Starts at 1 to skip the program name. Options and positional arguments may be mixed in any
    // order.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("--documents")) {
            // Takes the next argument as the folder whatever it looks like, so "--documents
            // --list" names a folder "--list". If the option is repeated, the last folder wins.
            if (++i >= arguments.size()) {
                usage(QStringLiteral("--documents needs a folder"));
            }
            options.documents = arguments[i];
        } else if (argument == QStringLiteral("--list")) {
            options.list = true;
        } else if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
            options.help = true;
        } else if (argument.startsWith(QStringLiteral("--"))) {
            // Only a leading "--" marks an unknown option; a lone "-" has to fall through to the
            // positional arguments, where it stands for standard input.
            usage(QStringLiteral("unknown option ") + argument);
        } else {
            positional << argument;
        }
    }
    // --list wins over --help, and neither looks at the number of positional arguments.
    if (options.list) {
        return options;
    }
    if (options.help) {
        // value(0) gives an empty string when no operation was named, where positional[0] would
        // read past the end.
        options.operation = positional.value(0);
        return options;
    }
    if (positional.isEmpty() || positional.size() > 2) {
        usage(QStringLiteral("give one operation and at most one JSON object of arguments"));
    }
    options.operation = positional[0];
    if (positional.size() == 2) {
        options.arguments =
            parseArguments(positional[1] == QStringLiteral("-") ? readStandardInput()
                                                                : positional[1].toStdString());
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
        // Rethrowing lets the catch order choose the type name, so a derived class must stand
        // before its base. WireRangeError, for example, has no handler of its own and is reported
        // as WireError; std::exception has to stay behind all the named types.
        std::rethrow_exception(failure);
    } catch (const vesko::wire::CoreCallException& e) {
        // message() and not what(), whose text already has the class name around it and would
        // repeat the type field.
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

// Takes options by value so that they live in the coroutine frame; a reference could outlive its
// object once the coroutine suspends.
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
        // Arguments and the documents option are checked before the core is touched, so a bad call
        // fails without starting it. An exception from here becomes an error line with status 1,
        // while a missing folder goes through usage() and gives 2.
        args.check(operation->parameters);
        if (operation->needsDocuments && options.documents.isEmpty()) {
            usage(QStringLiteral("%1 works on a documents root: pass --documents DIR")
                      .arg(options.operation));
        }
        CoreLib& lib = CoreLib::instance();
        co_await lib.init();
        // The folder is opened whenever one is given, also for an operation that does not need it,
        // and before the operation runs. A relative path is resolved against the driver's working
        // directory.
        if (!options.documents.isEmpty()) {
            const QString documents = QDir(options.documents).absolutePath();
            QDir().mkpath(documents);
            co_await lib.api().initLibrary(documents);
        }
        // The callback prints each event as it is handed over; the result line follows once the
        // operation has completed.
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
    if (options.help) {
        printHelp(options.operation);
        return 0;
    }
    // Started from the event loop so that the exit it asks for is always heard.
    QTimer::singleShot(0, &app, [options] {
        // The lambda captures nothing and receives options as a parameter, which is copied into
        // the coroutine frame. A capture would live in the closure object, which is gone after
        // this statement while the coroutine may still be suspended.
        [](Options options) -> QCoro::Task<void> {
            QCoreApplication::exit(co_await run(std::move(options)));
        }(options);
    });
    // Returns the value passed to exit(), which is run()'s 0 or 1.
    return QCoreApplication::exec();
}
