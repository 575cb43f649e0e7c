// The application object, the settings location, event pumping and the recent-file list.
#include "platform/application.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QSettings>
#include <QSocketNotifier>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <memory>
#include <unistd.h>

namespace platform {
namespace {

// Wraps Qt's application object and keeps small per-user settings. Termination signals travel from
// a handler that only writes a byte, through a pipe, to a socket notifier on the event loop, where
// ordinary code can run before the process ends by that signal. The settings functions and the
// recent-file list hold no values themselves: each call opens a QSettings and reads or writes
// there. They depend on the organisation and application names, so those must be set first.
constexpr const char* kRecentGroup = "Recent File List";

// Without a desktop session Qt knows no icon theme; fall back to the common GNOME one.
void chooseIconTheme() {
    // A theme the desktop has named is kept; only an empty name or the bare hicolor fallback
    // starts the search. If no search path holds Adwaita, the name stays as it was.
    const QString current = QIcon::themeName();
    if (!current.isEmpty() && current != QLatin1String("hicolor")) {
        return;
    }
    for (const QString& path : QIcon::themeSearchPaths()) {
        if (QDir(path + QLatin1String("/Adwaita")).exists()) {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
            return;
        }
    }
}

// The signal handler only writes the signal's number into this pipe; the event loop reads it.
int signalPipe[2] = {-1, -1};

// Only async-signal-safe work is allowed here, which write is. errno is put back because the
// signal may land between a failing call and the code that reads its errno.
void onSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &number, 1);
    errno = saved;
}

struct Termination {
    std::function<void()> handler;
    std::unique_ptr<QSocketNotifier> notifier;
};

// Lives until the process exits, so it outlasts the Application object; the notifier has to be
// released earlier, by setting an empty handler.
Termination& termination() {
    static Termination instance;
    return instance;
}

constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT};

} // namespace

void setTerminationHandler(std::function<void()> handler) {
    Termination& t = termination();
    t.handler = std::move(handler);
    // The default actions return before the notifier goes, so no signal is left writing to a pipe
    // that nobody watches. The pipe stays open for a later handler.
    if (!t.handler) {
        for (const int signal : kTerminationSignals) {
            std::signal(signal, SIG_DFL);
        }
        t.notifier.reset();
        return;
    }
    // Created once, and before any sigaction, so onSignal finds a valid descriptor. Non-blocking
    // mode keeps a full pipe from stalling the signal handler. After a failure both ends are -1
    // again and the next call retries.
    if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    if (!t.notifier) {
        t.notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        // The slot looks the handler up when it runs, so replacing the handler needs no new
        // connection.
        QObject::connect(t.notifier.get(), &QSocketNotifier::activated, [] {
            unsigned char number = 0;
            if (read(signalPipe[0], &number, 1) != 1) {
                return;
            }
            // A copy, so the callable survives if it replaces the stored handler while running.
            const std::function<void()> handler = termination().handler;
            if (handler) {
                handler();
            }
            // With the default action back, raising the signal again ends the process by that
            // signal, and the parent sees the true cause: a shell reports 143 (128 + 15) for
            // SIGTERM.
            std::signal(number, SIG_DFL);
            raise(number);
        });
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kTerminationSignals) {
        sigaction(signal, &action, nullptr);
    }
}

struct Application::Impl {
    explicit Impl(int& argc, char** argv) : app(argc, argv) {}
    QApplication app;
};

Application::Application(int& argc, char** argv) : m_impl(std::make_unique<Impl>(argc, argv)) {
    chooseIconTheme();
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Application::~Application() = default;

void Application::setSettingsKey(const std::string& organisation, const std::string& application) {
    QCoreApplication::setOrganizationName(QString::fromStdString(organisation));
    QCoreApplication::setApplicationName(QString::fromStdString(application));
}

void Application::setIconName(const std::string& themeIconName) {
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromStdString(themeIconName)));
}

std::vector<std::string> Application::arguments() const {
    std::vector<std::string> result;
    for (const QString& argument : QCoreApplication::arguments()) {
        result.push_back(argument.toStdString());
    }
    return result;
}

int Application::run() {
    return QApplication::exec();
}

void keepLoadedLibrariesMapped() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0] != '\0') {
                // RTLD_NOLOAD loads nothing new; it only reaches the library already present so
                // that RTLD_NODELETE can be added. The main program, listed with an empty name, is
                // skipped.
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

void processEvents(int milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (milliseconds <= 0) {
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // One call may return early once nothing is pending, so the loop passes on the time left: 70
    // after 30 of 100 ms.
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                        static_cast<int>(milliseconds - clock.elapsed()));
    }
}

bool storedFlag(const std::string& name, bool fallback) {
    QSettings settings;
    return settings.value(QString::fromStdString(name), fallback).toBool();
}

void storeFlag(const std::string& name, bool value) {
    QSettings settings;
    settings.setValue(QString::fromStdString(name), value);
}

double storedReal(const std::string& name, double fallback) {
    QSettings settings;
    bool ok = false;
    const double value = settings.value(QString::fromStdString(name), fallback).toDouble(&ok);
    // The text "nan" or "inf" converts successfully, hence the separate finiteness test.
    return ok && std::isfinite(value) ? value : fallback;
}

void storeReal(const std::string& name, double value) {
    QSettings settings;
    settings.setValue(QString::fromStdString(name), value);
}

int storedNumber(const std::string& name, int fallback) {
    QSettings settings;
    bool ok = false;
    const int value = settings.value(QString::fromStdString(name), fallback).toInt(&ok);
    return ok ? value : fallback;
}

void storeNumber(const std::string& name, int value) {
    QSettings settings;
    settings.setValue(QString::fromStdString(name), value);
}

// At least one slot: a capacity of 0 or -3 becomes 1.
RecentFileList::RecentFileList(int capacity) : m_capacity(std::max(capacity, 1)) {}

std::vector<std::string> RecentFileList::paths() const {
    QSettings settings;
    settings.beginGroup(QLatin1String(kRecentGroup));
    std::vector<std::string> result;
    for (int i = 1; i <= m_capacity; ++i) {
        const QString path = settings.value(QStringLiteral("File%1").arg(i)).toString();
        // Empty slots are skipped, so File1 and File3 alone give two paths, which the next store
        // writes as File1 and File2.
        if (!path.isEmpty()) {
            result.push_back(path.toStdString());
        }
    }
    return result;
}

void RecentFileList::store(const std::vector<std::string>& paths) const {
    QSettings settings;
    settings.beginGroup(QLatin1String(kRecentGroup));
    for (int i = 1; i <= m_capacity; ++i) {
        const QString key = QStringLiteral("File%1").arg(i);
        if (static_cast<size_t>(i) <= paths.size()) {
            settings.setValue(key, QString::fromStdString(paths[i - 1]));
        } else {
            // Clears leftovers of a longer list: with capacity 4 and two paths, File3 and File4
            // go.
            settings.remove(key);
        }
    }
}

void RecentFileList::add(const std::string& path) {
    if (path.empty()) {
        return;
    }
    std::vector<std::string> list = paths();
    // Erasing first keeps entries unique and moves a known path up: adding C to A, B, C, D gives
    // C, A, B, D, while a new E gives E, A, B, C. Paths are compared as exact text.
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.insert(list.begin(), path);
    if (list.size() > static_cast<size_t>(m_capacity)) {
        list.resize(m_capacity);
    }
    store(list);
}

void RecentFileList::remove(const std::string& path) {
    std::vector<std::string> list = paths();
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    store(list);
}

} // namespace platform
