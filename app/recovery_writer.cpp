// The recovery copy's thread: one job at a time, the newest queued job replacing one not begun.
#include "app/recovery_writer.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace {

struct Job {
    bool remove = false;
    SurfaceSnapshot snapshot;
    std::string originalPath;
};

} // namespace

struct RecoveryWriter::State {
    Sink sink;
    Remover remover;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::optional<Job> pending;
    bool working = false;
    bool stopping = false;
    std::optional<std::string> outcome;
    // Counts finished jobs, so that writeNow knows when its own has been done.
    unsigned long long finished = 0;
    unsigned long long queued = 0;
    std::thread thread;

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || pending; });
            if (stopping) {
                pending.reset();
                idle.notify_all();
                return;
            }
            Job job = std::move(*pending);
            pending.reset();
            working = true;
            lock.unlock();
            const bool removing = job.remove;
            std::string error;
            bool written = true;
            if (removing) {
                remover();
            } else {
                written = sink(std::move(job.snapshot), job.originalPath, error);
            }
            // The grid goes back to the editor alone before anyone hears the copy is done.
            job = Job();
            lock.lock();
            working = false;
            ++finished;
            if (!removing) {
                outcome = written ? std::string() : error;
            }
            idle.notify_all();
        }
    }

    unsigned long long post(Job job) {
        std::lock_guard<std::mutex> lock(mutex);
        if (pending) {
            // The job it replaces counts as done when this one is.
            ++finished;
        }
        pending = std::move(job);
        wake.notify_one();
        return ++queued;
    }

    bool waitFor(unsigned long long ticket, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex);
        return idle.wait_for(lock, timeout, [&] { return finished >= ticket; });
    }
};

RecoveryWriter::RecoveryWriter(std::shared_ptr<RecoveryStore> store)
    : RecoveryWriter(
          [store](SurfaceSnapshot&& snapshot, const std::string& originalPath, std::string& error) {
              // Streamed to the file: the text of a large surface is tens of megabytes that
              // would otherwise stand in memory beside the grid.
              return store->write(
                  [&snapshot](const std::function<bool(std::string_view)>& piece) {
                      const bool written = snapshot.writeText(piece) && piece("\n");
                      // The grid is the editor's alone again before the disk is waited for.
                      snapshot = SurfaceSnapshot();
                      return written;
                  },
                  originalPath, error);
          },
          [store] { store->remove(); }) {}

RecoveryWriter::RecoveryWriter(Sink sink, Remover remover) : m_state(std::make_shared<State>()) {
    m_state->sink = std::move(sink);
    m_state->remover = std::move(remover);
    // The thread holds the state too, so that one left running at the end still has it.
    m_state->thread = std::thread([state = m_state] { state->run(); });
}

RecoveryWriter::~RecoveryWriter() {
    bool stopped = false;
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
        m_state->wake.notify_one();
        stopped = m_state->idle.wait_for(lock, kStopBound, [this] { return !m_state->working; });
    }
    if (stopped) {
        m_state->thread.join();
    } else {
        // A disk that does not answer: the copy under its final name stays the earlier one.
        m_state->thread.detach();
    }
}

void RecoveryWriter::submit(SurfaceSnapshot snapshot, std::string originalPath) {
    m_state->post({false, std::move(snapshot), std::move(originalPath)});
}

bool RecoveryWriter::remove(std::chrono::milliseconds timeout) {
    return m_state->waitFor(m_state->post({true, {}, {}}), timeout);
}

bool RecoveryWriter::writeNow(SurfaceSnapshot snapshot, std::string originalPath,
                              std::chrono::milliseconds timeout, std::string& error) {
    const unsigned long long ticket =
        m_state->post({false, std::move(snapshot), std::move(originalPath)});
    if (!m_state->waitFor(ticket, timeout)) {
        error = "the copy did not finish in time";
        return false;
    }
    std::lock_guard<std::mutex> lock(m_state->mutex);
    const std::string reason = m_state->outcome.value_or(std::string());
    m_state->outcome.reset();
    error = reason;
    return reason.empty();
}

bool RecoveryWriter::waitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->idle.wait_for(lock, timeout,
                                  [this] { return !m_state->pending && !m_state->working; });
}

bool RecoveryWriter::busy() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->pending || m_state->working;
}

std::optional<std::string> RecoveryWriter::takeOutcome() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return std::exchange(m_state->outcome, std::nullopt);
}
