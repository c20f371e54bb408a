#include "pdf/pdf_math_renderer.h"

#include "pdf/pdf_math_wire.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vesko::pdf {

namespace {

// Each engine is a process of its own, about 70 MB: several while a long note is typeset, one
// kept for the exports that follow each change, which typeset only what changed. An engine
// typesets a formula in a few milliseconds, about as fast as the layout takes them.
constexpr std::size_t kMaxEngines = 4;
constexpr std::size_t kKeptEngines = 1;
constexpr std::size_t kFormulasPerEngine = 96;

// What one formula may cost. The note shapes each one, so a formula past either bound prints as
// its source like one MathJax cannot typeset, and the rest of the document is made. The largest
// formulas that fit kMaxTex take up to about 10 s and 200 MB; ordinary ones a few milliseconds.
constexpr auto kFormulaLimit = std::chrono::seconds(4);
// Node's script heap, and all the address space of its process: about 1 GB of it is reserved
// at start (heaps, code, thread stacks) and a loaded engine uses about 70 MB.
constexpr int kEngineHeapMiB = 384;
constexpr rlim_t kEngineAddressSpace = rlim_t(2) << 30;

// Formulas typeset earlier in this process, newest last: exporting the same note again, as the
// PDF page does after each change, typesets only the formulas that changed.
constexpr std::size_t kRemembered = 4096;
std::mutex g_rememberedMutex;
std::unordered_map<std::string, std::optional<PdfMathSvg>> g_remembered;
std::deque<std::string> g_rememberedOrder;

std::string rememberedKey(const PdfMathRequest& request, const std::string& colour)
{
    return colour + (request.display ? 'D' : 'I') + request.tex;
}

void remember(const std::string& key, const std::optional<PdfMathSvg>& svg)
{
    const std::lock_guard lock(g_rememberedMutex);
    if (!g_remembered.emplace(key, svg).second) {
        return;
    }
    g_rememberedOrder.push_back(key);
    if (g_rememberedOrder.size() > kRemembered) {
        g_remembered.erase(g_rememberedOrder.front());
        g_rememberedOrder.pop_front();
    }
}

// The box of a MathJax SVG: its view box is in thousandths of an em, the baseline at y = 0.
std::optional<PdfMathSvg> toMathSvg(QString svg, const std::string& colour)
{
    static const QRegularExpression kViewBox(
        QStringLiteral(R"re(viewBox="(-?[0-9.]+) (-?[0-9.]+) ([0-9.]+) ([0-9.]+)")re"));
    const QRegularExpressionMatch box = kViewBox.match(svg);
    if (!svg.startsWith(QLatin1String("<svg")) || !box.hasMatch()
        || svg.contains(QLatin1String("data-mjx-error"))) {
        return std::nullopt;
    }
    PdfMathSvg out;
    const double top = box.captured(2).toDouble();
    out.widthEm = box.captured(3).toDouble() / 1000;
    out.ascentEm = -top / 1000;
    out.descentEm = (box.captured(4).toDouble() + top) / 1000;
    if (out.widthEm <= 0 || out.ascentEm + out.descentEm <= 0) {
        return std::nullopt;
    }
    svg.replace(QLatin1String("currentColor"), QString::fromStdString(colour));
    out.svg = svg.toStdString();
    return out;
}

// The typesetter script: in the folder "mathjax" beside the module that holds this code (the
// core library, or a test program that links it), or in the library folder beside a program
// folder of the build tree.
const std::string& typesetterScript()
{
    static const std::string script = [] {
        std::vector<std::filesystem::path> folders;
        Dl_info info{};
        std::error_code error;
        if (dladdr(reinterpret_cast<void*>(&typesetterScript), &info) != 0 && info.dli_fname) {
            folders.push_back(std::filesystem::canonical(info.dli_fname, error).parent_path());
        }
        folders.push_back(std::filesystem::canonical("/proc/self/exe", error).parent_path());
        for (const auto& folder : folders) {
            for (const auto& candidate : {folder / "mathjax" / "vesko_mathjax.js",
                                          folder / ".." / "lib" / "mathjax" / "vesko_mathjax.js"}) {
                if (!folder.empty() && ::access(candidate.c_str(), R_OK) == 0) {
                    return candidate.lexically_normal().string();
                }
            }
        }
        return std::string();
    }();
    return script;
}

// Node.js, as the shell would find it; Debian names it node, older releases nodejs.
const std::string& nodeProgram()
{
    static const std::string program = [] {
        const char* path = std::getenv("PATH");
        std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
        for (const char* name : {"node", "nodejs"}) {
            std::size_t start = 0;
            while (start <= folders.size()) {
                const std::size_t end = std::min(folders.find(':', start), folders.size());
                const std::filesystem::path folder = folders.substr(start, end - start);
                start = end + 1;
                if (folder.is_absolute() && ::access((folder / name).c_str(), X_OK) == 0) {
                    return (folder / name).string();
                }
            }
        }
        return std::string();
    }();
    return program;
}

// One typesetter program with MathJax loaded, spoken to over a local socket (no SIGPIPE when it
// has gone: sends say so instead). Serves the one thread that owns it.
class MathProcess final {
public:
    enum class Outcome {
        Answered, // svg, or nothing for a formula that cannot be typeset
        Lost,     // the deadline passed or the program left: the program is gone too
    };

    MathProcess() = default;
    MathProcess(const MathProcess&) = delete;
    MathProcess& operator=(const MathProcess&) = delete;
    ~MathProcess() { stop(); }

    bool start()
    {
        const std::string& program = nodeProgram();
        const std::string& script = typesetterScript();
        int sockets[2];
        if (program.empty() || script.empty() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
            return false;
        }
        // Everything the child touches is made before the fork: between fork and exec a child
        // of a threaded process may only make system calls.
        const std::string heap = "--max-old-space-size=" + std::to_string(kEngineHeapMiB);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(heap.c_str()),
                        const_cast<char*>(script.c_str()), nullptr};
        const rlimit addressSpace{kEngineAddressSpace, kEngineAddressSpace};
        m_pid = ::fork();
        if (m_pid == 0) {
            // The address-space bound catches what the heap bound does not (buffers, strings
            // outside the heap). The program starts with no signal blocked or ignored, whatever
            // this thread inherited.
            ::setrlimit(RLIMIT_AS, &addressSpace);
            if (::dup2(sockets[1], STDIN_FILENO) < 0 || ::dup2(sockets[1], STDOUT_FILENO) < 0) {
                ::_exit(127);
            }
            ::close_range(STDERR_FILENO + 1, ~0U, 0);
            struct sigaction byDefault {};
            byDefault.sa_handler = SIG_DFL;
            for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &byDefault, nullptr);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execve(program.c_str(), argv, environ);
            ::_exit(127);
        }
        ::close(sockets[1]);
        m_socket = sockets[0];
        if (m_pid < 0) {
            m_pid = -1;
            stop();
            return false;
        }
        char ready = 0;
        if (!receive(&ready, 1, std::chrono::steady_clock::now() + kLoadLimit)
            || ready != math_wire::kReady) {
            stop();
            return false;
        }
        return true;
    }

    // Queues a formula on the program's input; false when the program has gone (the answer
    // then fails too). Sends do not block while the formulas in flight fit the socket's buffer.
    bool send(const PdfMathRequest& request)
    {
        char header[math_wire::kHeaderSize];
        math_wire::encode({request.display ? std::uint8_t(1) : std::uint8_t(0),
                           static_cast<std::uint32_t>(request.tex.size())},
                          header);
        return send(header, sizeof header) && send(request.tex.data(), request.tex.size());
    }

    // The answer to the oldest formula sent and not yet answered.
    Outcome receive(PdfMathBatch::Deadline deadline, std::string& svg)
    {
        svg.clear();
        char header[math_wire::kHeaderSize];
        if (!receive(header, sizeof header, deadline)) {
            stop();
            return Outcome::Lost;
        }
        const math_wire::Header answer = math_wire::decode(header);
        if (answer.size > math_wire::kMaxSvg) {
            stop();
            return Outcome::Lost;
        }
        svg.resize(answer.size);
        if (!receive(svg.data(), svg.size(), deadline)) {
            stop();
            return Outcome::Lost;
        }
        if (answer.flag == 0) {
            svg.clear();
        }
        return Outcome::Answered;
    }

private:
    static constexpr auto kLoadLimit = std::chrono::seconds(30);

    bool send(const char* data, std::size_t size)
    {
        if (m_socket < 0) {
            return false;
        }
        while (size > 0) {
            const ssize_t put = ::send(m_socket, data, size, MSG_NOSIGNAL);
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                return false;
            }
            data += put;
            size -= static_cast<std::size_t>(put);
        }
        return true;
    }

    bool receive(char* out, std::size_t size, PdfMathBatch::Deadline deadline)
    {
        if (m_socket < 0) {
            return false;
        }
        while (size > 0) {
            int wait = -1;
            if (deadline != PdfMathBatch::Deadline::max()) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    return false;
                }
                wait = static_cast<int>(std::min<std::int64_t>(left.count(), 60'000));
            }
            pollfd readable{m_socket, POLLIN, 0};
            const int ready = ::poll(&readable, 1, wait);
            if (ready < 0 && errno != EINTR) {
                return false;
            }
            if (ready <= 0) {
                continue;
            }
            const ssize_t got = ::recv(m_socket, out, size, 0);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            out += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

    // Nothing of the program is worth keeping: it is killed rather than asked to leave.
    void stop()
    {
        if (m_socket >= 0) {
            ::close(m_socket);
            m_socket = -1;
        }
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            m_pid = -1;
        }
    }

    int m_socket = -1;
    pid_t m_pid = -1;
};

} // namespace

// ---- the batch

PdfMathBatch::PdfMathBatch(std::size_t size, std::string colour, Deadline deadline)
    : m_colour(std::move(colour)), m_deadline(deadline), m_answers(size)
{
}

PdfMathBatch::~PdfMathBatch() = default;

const std::optional<PdfMathSvg>& PdfMathBatch::wait(std::size_t i)
{
    static const std::optional<PdfMathSvg> kNone;
    std::unique_lock lock(m_mutex);
    const auto ready = [&] { return m_answers[i].ready; };
    if (m_deadline == Deadline::max()) {
        m_answered.wait(lock, ready);
    } else if (!m_answered.wait_until(lock, m_deadline, ready)) {
        return kNone;
    }
    return m_answers[i].svg;
}

void PdfMathBatch::abandon()
{
    const std::lock_guard lock(m_mutex);
    m_abandoned = true;
}

bool PdfMathBatch::wanted() const
{
    const std::lock_guard lock(m_mutex);
    return !m_abandoned && std::chrono::steady_clock::now() <= m_deadline;
}

void PdfMathBatch::answer(std::size_t i, std::optional<PdfMathSvg> svg)
{
    {
        const std::lock_guard lock(m_mutex);
        m_answers[i] = {std::move(svg), true};
    }
    m_answered.notify_all();
}

// ---- the engines

// Typesetter programs, each served by a detached thread of its own that leaves, with its
// program, after a while without work. A program outlives nothing: when this process ends, its
// socket closes and the program leaves.
class PdfMathPool final {
public:
    struct Task {
        std::shared_ptr<PdfMathBatch> batch;
        std::vector<std::size_t> positions; // the batch's requests this formula answers
        PdfMathRequest request;
    };

    // Never destroyed: an idle engine's thread may still wait on it at exit.
    static PdfMathPool& instance()
    {
        static auto* pool = new PdfMathPool;
        return *pool;
    }

    void enqueue(std::vector<Task> tasks)
    {
        const std::lock_guard lock(m_mutex);
        for (Task& task : tasks) m_tasks.push_back(std::move(task));
        const std::size_t wanted = enginesFor(m_tasks.size());
        while (m_workers < wanted) {
            ++m_workers;
            std::thread([this] { work(false); }).detach();
        }
        m_wake.notify_all();
    }

    // Engines for about this many formulas begin loading now, ahead of their work.
    void warm(std::size_t formulas)
    {
        const std::lock_guard lock(m_mutex);
        const std::size_t wanted = enginesFor(formulas);
        while (m_workers < wanted) {
            ++m_workers;
            std::thread([this] { work(true); }).detach();
        }
    }

    std::size_t loaded()
    {
        const std::lock_guard lock(m_mutex);
        return m_loaded;
    }

private:
    static constexpr auto kIdle = std::chrono::seconds(60);
    static constexpr auto kExtraIdle = std::chrono::seconds(5);
    // Formulas sent ahead of their answers: enough to cover a round trip on a busy machine,
    // few enough that an engine cut off hands back little, and within the socket's buffer.
    static constexpr std::size_t kInFlight = 4;
    static constexpr std::size_t kInFlightBytes = 64U << 10;

    // One engine for each kFormulasPerEngine formulas, on processors no other program keeps
    // busy: each engine costs its load and warm-up, and on a busy machine engines only take
    // turns with each other and with the layout. One processor is left to the layout, which
    // waits for the formulas in document order.
    static std::size_t enginesFor(std::size_t formulas)
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        const long processors = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0
            ? CPU_COUNT(&allowed)
            : std::max(1u, std::thread::hardware_concurrency());
        double load = 0;
        if (::getloadavg(&load, 1) != 1) {
            load = 0;
        }
        const auto spare = static_cast<std::size_t>(std::max(1L, processors - std::lround(load) - 1));
        return std::clamp<std::size_t>((formulas + kFormulasPerEngine - 1) / kFormulasPerEngine, 1,
                                       std::min(spare, kMaxEngines));
    }

    // Under m_mutex: waits for work, true when some came. Engines beyond the kept ones leave
    // soon after their last formula.
    bool waitForWork(std::unique_lock<std::mutex>& lock)
    {
        const auto hasWork = [this] { return !m_tasks.empty(); };
        if (m_wake.wait_for(lock, kExtraIdle, hasWork)) {
            return true;
        }
        return m_workers <= kKeptEngines && m_wake.wait_for(lock, kIdle - kExtraIdle, hasWork);
    }

    // Under m_mutex, which it leaves unlocked while the engine loads. A program that cannot
    // start is not tried again by this thread.
    void load(std::unique_lock<std::mutex>& lock, std::unique_ptr<MathProcess>& engine, bool& failed)
    {
        if (engine || failed) {
            return;
        }
        lock.unlock();
        engine = std::make_unique<MathProcess>();
        failed = !engine->start();
        if (failed) {
            engine.reset();
        }
        lock.lock();
        m_loaded += engine ? 1 : 0;
    }

    // Under m_mutex.
    void unload(std::unique_ptr<MathProcess>& engine)
    {
        m_loaded -= engine ? 1 : 0;
        engine.reset();
    }

    // A formula whose answer is due from the engine, oldest first.
    struct Sent {
        Task task;
        std::chrono::steady_clock::time_point at;
    };

    // Answers a formula's requests, and remembers the answer unless it was cut off by its
    // document's deadline (it may typeset next time) or never tried.
    static void finish(Task& task, const std::optional<PdfMathSvg>& svg, bool known)
    {
        if (known) {
            remember(rememberedKey(task.request, task.batch->m_colour), svg);
        }
        for (const std::size_t at : task.positions) task.batch->answer(at, svg);
    }

    void work(bool loadNow)
    {
        std::unique_ptr<MathProcess> engine;
        bool failed = false;
        std::deque<Sent> sent;
        std::size_t sentBytes = 0;
        auto lastAnswer = std::chrono::steady_clock::time_point::min();
        std::unique_lock lock(m_mutex);
        if (loadNow) {
            load(lock, engine, failed);
        }
        for (;;) {
            // The engine's next formulas wait on its socket, so it never idles for a round trip.
            const auto fits = [&] {
                const std::size_t size = m_tasks.front().request.tex.size();
                return sent.empty() || size > math_wire::kMaxTex || sentBytes + size <= kInFlightBytes;
            };
            while (sent.size() < kInFlight && !m_tasks.empty() && fits()) {
                Task task = std::move(m_tasks.front());
                m_tasks.pop_front();
                const bool tooLong = task.request.tex.size() > math_wire::kMaxTex;
                if (!tooLong && task.batch->wanted()) {
                    load(lock, engine, failed);
                }
                if (tooLong || !engine || !task.batch->wanted()) {
                    lock.unlock();
                    finish(task, std::nullopt, tooLong);
                    lock.lock();
                    continue;
                }
                lock.unlock();
                // A program gone fails this send and then the answer of the oldest formula, as
                // that is the one it was on.
                (void)engine->send(task.request);
                sentBytes += task.request.tex.size();
                sent.push_back({std::move(task), std::chrono::steady_clock::now()});
                lock.lock();
            }
            if (sent.empty()) {
                if (m_tasks.empty() && !waitForWork(lock)) {
                    break;
                }
                continue;
            }
            lock.unlock();
            Sent head = std::move(sent.front());
            sent.pop_front();
            sentBytes -= head.task.request.tex.size();
            // The formula's own time starts when the engine could start on it.
            const auto deadline = std::min(head.task.batch->m_deadline,
                                           std::max(head.at, lastAnswer) + kFormulaLimit);
            std::string answer;
            const bool typeset = engine->receive(deadline, answer) == MathProcess::Outcome::Answered;
            lastAnswer = std::chrono::steady_clock::now();
            std::optional<PdfMathSvg> svg;
            if (typeset && !answer.empty()) {
                svg = toMathSvg(QString::fromStdString(answer), head.task.batch->m_colour);
            }
            // Lost before the document's deadline: the formula's own time or memory ran out.
            const bool refused = !typeset && lastAnswer < head.task.batch->m_deadline;
            finish(head.task, svg, typeset || refused);
            lock.lock();
            if (!typeset) {
                // Cut off or gone: the formulas behind it go back to the queue for a new engine.
                unload(engine);
                for (auto it = sent.rbegin(); it != sent.rend(); ++it) m_tasks.push_front(std::move(it->task));
                sent.clear();
                sentBytes = 0;
                m_wake.notify_all();
            }
        }
        unload(engine);
        --m_workers;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    std::size_t m_workers = 0;
    std::size_t m_loaded = 0;
};

std::shared_ptr<PdfMathBatch> PdfMathRenderer::start(const std::vector<PdfMathRequest>& requests,
                                                     const std::string& colour, Deadline deadline)
{
    auto batch = std::make_shared<PdfMathBatch>(requests.size(), colour, deadline);
    if (requests.empty()) {
        return batch;
    }

    // Each distinct formula is typeset once, and only when not remembered.
    std::map<std::pair<std::string, bool>, std::size_t> index;
    std::vector<PdfMathPool::Task> tasks;
    {
        const std::lock_guard lock(g_rememberedMutex);
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const auto known = g_remembered.find(rememberedKey(requests[i], colour));
            if (known != g_remembered.end()) {
                batch->answer(i, known->second);
                continue;
            }
            const auto [it, added] =
                index.emplace(std::make_pair(requests[i].tex, requests[i].display), tasks.size());
            if (added) {
                tasks.push_back({batch, {}, requests[i]});
            }
            tasks[it->second].positions.push_back(i);
        }
    }
    if (!tasks.empty()) {
        PdfMathPool::instance().enqueue(std::move(tasks));
    }
    return batch;
}

std::vector<std::optional<PdfMathSvg>>
PdfMathRenderer::render(const std::vector<PdfMathRequest>& requests, const std::string& colour,
                        Deadline deadline)
{
    const std::shared_ptr<PdfMathBatch> batch = start(requests, colour, deadline);
    std::vector<std::optional<PdfMathSvg>> answers;
    answers.reserve(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) answers.push_back(batch->wait(i));
    batch->abandon();
    return answers;
}

void PdfMathRenderer::prepare(std::size_t formulas)
{
    if (formulas > 0) {
        PdfMathPool::instance().warm(formulas);
    }
}

std::size_t PdfMathRenderer::loadedEngines()
{
    return PdfMathPool::instance().loaded();
}

} // namespace vesko::pdf
