// The process's application object, its settings location and the recent-file list.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Owns the toolkit's application object; create exactly one before any window.
class Application {
public:
    // argc must outlive the object (the toolkit keeps a reference to it).
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Settings (and the recent-file list) are kept per user under organisation/application.
    void setSettingsKey(const std::string& organisation, const std::string& application);
    // Every window's icon: the desktop theme's icon of that name.
    void setIconName(const std::string& themeIconName);
    // The command line, program name first, with the toolkit's own options removed.
    std::vector<std::string> arguments() const;
    // Runs the event loop until the last window closes; returns the exit code.
    int run();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Runs handler from the event loop when the process receives SIGTERM, SIGHUP (a logout) or SIGINT
// (Ctrl+C in its terminal), then
// ends the process as that signal would have. Modal loops run it too. An empty handler gives the
// signals back their default meaning; set it so before the Application object goes.
void setTerminationHandler(std::function<void()> handler);

// Handles pending events, then keeps handling them for up to milliseconds (tests use this).
void processEvents(int milliseconds = 0);

// Keeps every loaded library (toolkit plugins, the GL driver) mapped until the process ends:
// the toolkit unloads them on the way out, and a leak checker's report at exit could then
// neither name nor suppress the driver's own allocations.
void keepLoadedLibrariesMapped();

// A yes-or-no setting kept per user under the settings key (see Application::setSettingsKey),
// by name ("View/FitOnOpen"); the fallback when it was never stored.
bool storedFlag(const std::string& name, bool fallback);
void storeFlag(const std::string& name, bool value);
// A whole-number setting the same way; the fallback when it was never stored or is no number.
int storedNumber(const std::string& name, int fallback);
// The same for any finite number; the fallback also when the stored text is no finite number.
double storedReal(const std::string& name, double fallback);
void storeReal(const std::string& name, double value);
// Keeps a whole-number setting.
void storeNumber(const std::string& name, int value);

// The most recently used file paths, newest first, kept in the settings.
class RecentFileList {
public:
    explicit RecentFileList(int capacity = 4);

    // Puts path at the top; an equal entry further down is removed; the oldest falls off.
    void add(const std::string& path);
    // Removes path if present (for an entry that no longer opens).
    void remove(const std::string& path);
    // The stored paths, newest first, at most capacity of them.
    std::vector<std::string> paths() const;
    int capacity() const { return m_capacity; }

private:
    void store(const std::vector<std::string>& paths) const;
    int m_capacity;
};

} // namespace platform
