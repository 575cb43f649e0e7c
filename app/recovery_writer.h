// Writes the recovery copy on a thread of its own, so that no frame, key or undo waits for the
// disk: the editor hands over a snapshot of the surface, which costs no copy of the grid.
#pragma once

#include "app/recovery_store.h"
#include "surface/surface_snapshot.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class RecoveryWriter {
public:
    // Writes one copy; false with the reason when it cannot. Called on the writer's thread, one
    // call at a time, with the snapshot to keep for as long as it needs it (the surface copies a
    // grid a snapshot holds before it changes a point).
    using Sink = std::function<bool(SurfaceSnapshot&& snapshot, const std::string& originalPath,
                                    std::string& error)>;
    // Removes the copy. Called like the sink.
    using Remover = std::function<void()>;

    // How long the destructor waits for a copy being written before it leaves the thread to
    // finish or die with the process.
    static constexpr std::chrono::milliseconds kStopBound{10000};

    // Copies go to store, which the thread holds for as long as it runs.
    explicit RecoveryWriter(std::shared_ptr<RecoveryStore> store);
    RecoveryWriter(Sink sink, Remover remover);
    // Waits up to kStopBound for a copy being written; one not begun is dropped.
    ~RecoveryWriter();
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    // Queues a copy and returns at once. A copy being written finishes first, and this one
    // follows it; a copy queued earlier and not begun yet is replaced by this one.
    void submit(SurfaceSnapshot snapshot, std::string originalPath);
    // Queues the removal of the copy the same way (replacing a queued copy) and waits for it up
    // to timeout; false when the thread is still busy then.
    bool remove(std::chrono::milliseconds timeout);
    // Writes a copy at once: queued as submit does, then waited for up to timeout. False with
    // the reason when it failed or did not finish in time (error then says so).
    bool writeNow(SurfaceSnapshot snapshot, std::string originalPath,
                  std::chrono::milliseconds timeout, std::string& error);
    // Waits up to timeout until nothing is queued or being written; false when something still
    // is.
    bool waitIdle(std::chrono::milliseconds timeout);
    // Something is queued or being written.
    bool busy() const;

    // The outcome of the copies finished since the last call: nothing when none finished, else
    // the reason of the last one's failure, empty when it was written.
    std::optional<std::string> takeOutcome();

private:
    struct State;
    std::shared_ptr<State> m_state;
};
