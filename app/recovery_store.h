// Recovery copies of documents that are not saved: one per running editor, so that a crash, a
// kill or a logout loses at most the last moments of work.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A copy left behind by an editor that is no longer running. While this object lives, it holds
// the copy's lock, so no other editor offers the same copy; its destructor lets it go and keeps
// the files (for "ask me next time").
class RecoveryCopy {
public:
    // folderFd: the opened folder, which the copy duplicates; the copy's files are reached
    // through it by name, so no link in place of the folder is followed.
    RecoveryCopy(std::string id, std::string folder, int lockFd, int folderFd = -1);
    ~RecoveryCopy();
    RecoveryCopy(RecoveryCopy&& other) noexcept;
    RecoveryCopy& operator=(RecoveryCopy&& other) noexcept;
    RecoveryCopy(const RecoveryCopy&) = delete;
    RecoveryCopy& operator=(const RecoveryCopy&) = delete;

    // The surface text, a ".dat" file.
    std::string dataPath() const;
    // The path the document belonged to; empty for an untitled document.
    const std::string& originalPath() const { return m_originalPath; }
    // The process that wrote it, as it recorded itself.
    long ownerPid() const { return m_pid; }
    // False when the note beside the copy could not be read: the copy is to be moved aside.
    bool noteRead() const { return m_noteRead; }

    // Removes the copy.
    void discard();
    // Renames the surface text to a name that is never offered again and removes the rest;
    // returns the new path, or an empty string when even that failed.
    std::string moveAside();

private:
    friend class RecoveryStore;
    void release();
    std::string file(const char* extension) const;

    std::string m_id;
    std::string m_folder;
    int m_lockFd = -1;
    int m_folderFd = -1;
    std::string m_originalPath;
    long m_pid = 0;
    bool m_noteRead = false;
    long long m_modified = 0;
};

// The folder of recovery copies and this editor's own copy in it. Each copy is three files named
// after a random id: the surface text (ID.dat), a note with the original path and the owner's
// process id (ID.info), and a lock (ID.lock) that the owner holds for as long as it runs, so a
// copy whose lock is free belongs to nobody, whatever became of its process id.
//
// The folder is the user's own or it is not used: one that belongs to another user, or that
// the group or others may write, turns the copies off. Files inside are reached by name through
// the opened folder, created 0600 without following links, and only regular files of the user's
// are ever offered.
class RecoveryStore {
public:
    // $XDG_STATE_HOME/velorin/recovery, else $HOME/.local/state/velorin/recovery, else the same
    // under the home folder the password database names; empty when there is none of them.
    static std::string defaultFolder();

    explicit RecoveryStore(std::string folder);
    // Lets this editor's lock go; a copy stays (a normal close removes it first), and so does
    // the lock file beside it.
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    const std::string& folder() const { return m_folder; }
    // Where this editor's copy of the surface text goes.
    std::string copyPath() const { return file(".dat"); }

    // Writes this editor's copy through the safe save: the surface text and the path the
    // document belongs to (empty for untitled). False, with the reason, when it cannot.
    bool write(const std::string& text, const std::string& originalPath, std::string& error);
    // The same with the text handed over piece by piece by produce, which calls its argument once
    // a piece and returns false when it could not finish (the write fails then).
    using TextProducer = std::function<bool(const std::function<bool(std::string_view)>& piece)>;
    bool write(const TextProducer& produce, const std::string& originalPath, std::string& error);
    // Removes this editor's copy, if it wrote one.
    void remove();
    bool hasCopy() const { return m_written; }

    // The copies of editors no longer running, newest first, each held by its object.
    std::vector<RecoveryCopy> claimOrphans();

private:
    bool ensureLock(std::string& error);
    bool openFolder(bool create, std::string& error);
    std::string file(const char* extension) const;

    std::string m_folder;
    std::string m_id;
    int m_folderFd = -1;
    int m_lockFd = -1;
    bool m_written = false;
};
