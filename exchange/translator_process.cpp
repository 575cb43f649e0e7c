// The translator child: started with its limits, fed, listened to, and ended when asked.
#include "exchange/translator_process.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr unsigned long long kGiB = 1ULL << 30;
// The reply pipe's number in the child; its standard output goes nowhere, so that nothing a
// library prints there can be taken for the reply.
constexpr int kReplyFd = 3;
// How often the caller's progress is asked while the child says nothing.
constexpr int kTickMilliseconds = 50;

std::atomic<int> timeLimit{60};

unsigned long long defaultAddressSpace() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGE_SIZE);
    const unsigned long long half =
        pages > 0 && size > 0 ? static_cast<unsigned long long>(pages) * size / 2 : 8 * kGiB;
    return half < 8 * kGiB ? half : 8 * kGiB;
}

#if defined(__SANITIZE_ADDRESS__)
#define VELORIN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELORIN_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef VELORIN_ADDRESS_SANITIZER
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::string gibibytes(unsigned long long bytes) {
    const double value = static_cast<double>(bytes) / static_cast<double>(kGiB);
    char text[32];
    std::snprintf(text, sizeof text, value >= 10 ? "%.0f" : "%.1f", value);
    return text;
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "segmentation fault";
    case SIGBUS:
        return "bus error";
    case SIGILL:
        return "illegal instruction";
    case SIGFPE:
        return "arithmetic fault";
    case SIGABRT:
        return "abort";
    case SIGTRAP:
        return "trap";
    case SIGSYS:
        return "bad system call";
    default:
        return nullptr;
    }
}

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace

TranslatorLimits translatorLimits() {
    TranslatorLimits limits;
    limits.seconds = timeLimit.load();
    limits.addressSpace = defaultAddressSpace();
    limits.stack = 64ULL << 20;
    return limits;
}

void setTranslatorTimeLimit(int seconds) {
    timeLimit.store(seconds > 0 ? seconds : 1);
}

namespace {

// The caller's choice of program, if any.
std::string& chosenProgram() {
    static std::string path;
    return path;
}

} // namespace

void setTranslatorProgram(const std::string& path) {
    chosenProgram() = path;
}

namespace translator {

std::string programPath() {
    if (const char* given = std::getenv("VELORIN_TRANSLATOR"); given && given[0] != '\0') {
        return given;
    }
    if (!chosenProgram().empty()) {
        return chosenProgram();
    }
    std::error_code error;
    std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        beside.replace_filename("velorin-translator");
        if (::access(beside.c_str(), X_OK) == 0) {
            return beside.string();
        }
    }
#ifdef VELORIN_TRANSLATOR_BUILT
    return VELORIN_TRANSLATOR_BUILT;
#else
    return "velorin-translator";
#endif
}

namespace {

// The environment of a child started now.
std::vector<std::string> childEnvironment(const TranslatorLimits& limits) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        if (!kSanitized || std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) {
            environment.emplace_back(*e);
        }
    }
    if (kSanitized) {
        // The sanitizer's shadow memory cannot live under an address-space limit; its allocator
        // keeps the same bound instead, failing allocations as the limit would.
        const char* given = std::getenv("ASAN_OPTIONS");
        const unsigned long long mb = limits.addressSpace >> 20;
        environment.push_back(std::string("ASAN_OPTIONS=") + (given ? given : "") +
                              (given && given[0] ? ":" : "") + "allocator_may_return_null=1" +
                              ":max_allocation_size_mb=" + std::to_string(mb) +
                              ":hard_rss_limit_mb=" + std::to_string(mb) + ":detect_leaks=0");
    }
    return environment;
}

// Children ended once their answer was whole, not yet reaped: the caller does not wait while
// the system takes down a process of many megabytes. Reaped by the next child's start.
// Never destroyed: the translator started ahead is ended at exit, after statics made later
// than it (this list among them) are gone, and notes its process here.
std::mutex& endedMutex() {
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

std::vector<int>& ended() {
    static std::vector<int>& pids = *new std::vector<int>;
    return pids;
}

void reapEnded() {
    const std::lock_guard<std::mutex> lock(endedMutex());
    std::vector<int>& pids = ended();
    pids.erase(std::remove_if(pids.begin(), pids.end(),
                              [](int pid) {
                                  int status = 0;
                                  return ::waitpid(pid, &status, WNOHANG) != 0;
                              }),
               pids.end());
}

std::mutex& spareMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<Child>& spare() {
    static std::unique_ptr<Child> child;
    return child;
}

} // namespace

Child::Child(const std::vector<std::string>& arguments) {
    reapEnded();
    limits = translatorLimits();
    program = programPath();
    environment = childEnvironment(limits);

    // Everything the child needs is made before the fork: after it, only plain system calls.
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) {
        cargv.push_back(a.data());
    }
    cargv.push_back(nullptr);
    std::vector<std::string> childEnv = environment;
    std::vector<char*> cenv;
    for (std::string& e : childEnv) {
        cenv.push_back(e.data());
    }
    cenv.push_back(nullptr);

    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    // The input goes through a socket, written with MSG_NOSIGNAL: a child that ends before it
    // has read everything must not take its caller down with SIGPIPE.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toChild) != 0 ||
        ::pipe2(fromChild, O_CLOEXEC) != 0) {
        startFailure = std::string("the translator cannot be started: ") + std::strerror(errno);
        closeFd(toChild[0]);
        closeFd(toChild[1]);
        return;
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        startFailure = std::string("the translator cannot be started: ") + std::strerror(errno);
        closeFd(toChild[0]);
        closeFd(toChild[1]);
        closeFd(fromChild[0]);
        closeFd(fromChild[1]);
        return;
    }
    if (child == 0) {
        // Ends with its caller, whatever ends that; a group of its own, so that ending it ends
        // anything it started, and a terminal's Ctrl+C goes to the caller, who decides.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::setpgid(0, 0);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        sigset_t all;
        sigemptyset(&all);
        ::sigprocmask(SIG_SETMASK, &all, nullptr);
        for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGXCPU}) {
            ::signal(s, SIG_DFL);
        }
        // The soft limit ends a request that runs over; a child asked again moves it on by the
        // same time from what it has used, up to the hard limit of two requests' time.
        const rlim_t seconds = static_cast<rlim_t>(limits.seconds);
        const rlimit cpu = {seconds, 2 * seconds + 1};
        const rlimit stack = {limits.stack, limits.stack};
        const rlimit core = {0, 0};
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::setrlimit(RLIMIT_STACK, &stack);
        ::setrlimit(RLIMIT_CORE, &core);
        if (!kSanitized) {
            const rlimit space = {limits.addressSpace, limits.addressSpace};
            ::setrlimit(RLIMIT_AS, &space);
        }
        const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (::dup2(toChild[0], 0) < 0 || ::dup2(fromChild[1], kReplyFd) < 0 ||
            (nothing >= 0 && ::dup2(nothing, 1) < 0)) {
            ::_exit(127);
        }
        ::execve(cargv[0], cargv.data(), cenv.data());
        ::_exit(127);
    }
    pid = child;
    closeFd(toChild[0]);
    closeFd(fromChild[1]);
    in = toChild[1];
    out = fromChild[0];
    ::fcntl(in, F_SETFL, O_NONBLOCK);
    ::fcntl(out, F_SETFL, O_NONBLOCK);
}

Child::~Child() {
    dismiss();
}

bool Child::alive() {
    if (pid <= 0) {
        return false;
    }
    if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return false;
    }
    return true;
}

bool Child::startedAsNow() const {
    const TranslatorLimits now = translatorLimits();
    return startFailure.empty() && program == programPath() && now.seconds == limits.seconds &&
           now.addressSpace == limits.addressSpace && now.stack == limits.stack &&
           environment == childEnvironment(now);
}

void Child::request(const std::vector<std::string>& arguments) {
    preamble = encodeRequest(arguments);
}

void Child::end(bool kill) {
    closeFd(in);
    closeFd(out);
    if (pid <= 0) {
        return;
    }
    if (kill) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
}

void Child::dismiss() {
    closeFd(in);
    closeFd(out);
    if (pid <= 0) {
        return;
    }
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    if (::waitpid(pid, &status, WNOHANG) != pid) {
        const std::lock_guard<std::mutex> lock(endedMutex());
        ended().push_back(pid);
    }
    pid = -1;
}

Run Child::answer(const std::string& input, bool more, const ExchangeProgress& progress,
                  const std::string& done) {
    Run result;
    if (!startFailure.empty() || pid <= 0) {
        result.failure =
            startFailure.empty() ? "the translator is not running; " + done : startFailure;
        return result;
    }
    // A child started ahead reads its request first.
    const std::string sent = preamble.empty() ? input : preamble + input;
    preamble.clear();
    if (sent.empty() && !more) {
        closeFd(in);
    }

    const auto started = std::chrono::steady_clock::now();
    // A child that waits for something (it should not) is stopped after three times its CPU
    // time, however loaded the machine.
    const auto wallLimit = std::chrono::seconds(3 * limits.seconds + 10);
    std::string received;
    std::size_t written = 0;
    std::size_t scanned = 0;
    double fraction = 0.0;
    bool stoppedForTime = false;
    bool whole = false;
    while (out >= 0) {
        const bool sending = in >= 0 && written < sent.size();
        pollfd fds[2] = {{out, POLLIN, 0}, {in, POLLOUT, 0}};
        const int ready = ::poll(fds, sending ? 2 : 1, kTickMilliseconds);
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (sending && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t n = ::send(in, sent.data() + written, sent.size() - written,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                closeFd(in);
            } else if (written == sent.size() && !more) {
                closeFd(in);
            }
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[65536];
            const ssize_t n = ::read(out, buffer, sizeof buffer);
            if (n > 0) {
                received.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                closeFd(out);
            }
        }
        // Progress lines until the reply begins.
        for (std::size_t line = received.find('\n', scanned); line != std::string::npos;
             line = received.find('\n', scanned)) {
            const std::string text = received.substr(scanned, line - scanned);
            if (text == "reply") {
                break;
            }
            if (text.rfind("progress ", 0) == 0) {
                const double value = std::strtod(text.c_str() + 9, nullptr);
                if (std::isfinite(value)) {
                    fraction = value;
                }
            }
            scanned = line + 1;
        }
        if (progress && !progress(fraction)) {
            result.cancelled = true;
            break;
        }
        // The reply's end is the answer's: a child kept for more says nothing after it, and
        // one that is done has nothing left to do.
        if (received.size() >= scanned + 4 &&
            received.compare(received.size() - 4, 4, "end\n") == 0 &&
            decodeReply(received.substr(scanned), result.reply)) {
            whole = true;
            break;
        }
        if (std::chrono::steady_clock::now() - started > wallLimit) {
            stoppedForTime = true;
            break;
        }
    }
    if (whole && (!more || in >= 0)) {
        if (!more) {
            dismiss();
        }
        result.replied = true;
        return result;
    }
    end(result.cancelled || stoppedForTime);
    if (result.cancelled) {
        return result;
    }
    if (decodeReply(received.substr(scanned), result.reply)) {
        result.replied = true;
        return result;
    }
    const std::string seconds = std::to_string(limits.seconds);
    if (stoppedForTime || (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU))) {
        result.failure = "the translator took more than " + seconds + " s; it was stopped";
    } else if (WIFSIGNALED(status) && signalName(WTERMSIG(status)) != nullptr) {
        result.failure = std::string("the translator crashed on this file (") +
                         signalName(WTERMSIG(status)) + "); " + done;
    } else if (WIFSIGNALED(status)) {
        result.failure = std::string("the translator was ended by a signal (") +
                         strsignal(WTERMSIG(status)) + "); " + done;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryStatus) {
        result.failure = "the translator needed more than " + gibibytes(limits.addressSpace) +
                         " GiB of memory; it was stopped, and " + done;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        result.failure = "the translator " + program + " cannot be started; " + done;
    } else {
        result.failure = "the translator ended without an answer (exit status " +
                         std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "); " +
                         done;
    }
    return result;
}

Run Child::ask(const std::vector<std::string>& arguments, const ExchangeProgress& progress,
               const std::string& done) {
    if (!waiting()) {
        Run result;
        result.failure = "the translator is no longer waiting; " + done;
        return result;
    }
    return answer(encodeRequest(arguments), false, progress, done);
}

std::unique_ptr<Child> startChild(const std::vector<std::string>& arguments) {
    std::unique_ptr<Child> ahead;
    {
        const std::lock_guard<std::mutex> lock(spareMutex());
        ahead = std::move(spare());
    }
    // A translator started ahead hands an IGES request to the IGES program in its own process,
    // but not the input after it (a surface to export): such a request starts anew.
    if (arguments.size() > 1 && arguments[0] == "export" && arguments[1] == "iges") {
        return std::make_unique<Child>(arguments);
    }
    if (ahead && ahead->alive() && ahead->startedAsNow()) {
        ahead->request(arguments);
        return ahead;
    }
    return std::make_unique<Child>(arguments);
}

Run run(const std::vector<std::string>& arguments, const std::string& input,
        const ExchangeProgress& progress, const std::string& done) {
    return startChild(arguments)->answer(input, false, progress, done);
}

} // namespace translator

void prepareTranslator() {
    std::unique_ptr<translator::Child> old;
    const std::lock_guard<std::mutex> lock(translator::spareMutex());
    std::unique_ptr<translator::Child>& ahead = translator::spare();
    if (ahead && ahead->alive() && ahead->startedAsNow()) {
        return;
    }
    old = std::move(ahead);
    ahead = std::make_unique<translator::Child>(std::vector<std::string>{"serve"});
}
