// Replaces a file's contents so that a failure never leaves it half-written.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Writes text to a new file beside path and renames it over path. On failure the temporary file
// is removed, an existing file at path is left as it was, error receives the reason, and the
// result is false.
// - An existing file the process may not write (read-only, or another user's) is refused before
//   anything is renamed, though the folder would allow the rename.
// - The new file keeps an existing file's permission bits, and its owner and group where the
//   process may set them; it never carries a set-uid or set-gid bit.
// - A symbolic link at path is followed to its final target, which is replaced (or created, for
//   a dangling link); the links stay. A loop of links is refused with the system's reason.
// - The temporary file is created exclusively under an unpredictable name.
// - A device or other non-regular file at path is written in place, since it cannot be
//   replaced; a directory at path is refused.
bool writeFileReplacing(const std::string& path, const std::string& text, std::string& error);
// The same with the text handed over piece by piece: produce calls its argument once a piece, in
// order, and returns false when it could not finish (then nothing is replaced), so that a large
// text never stands whole in memory.
using FilePieces = std::function<bool(const std::function<bool(std::string_view)>& piece)>;
bool writeFileReplacing(const std::string& path, const FilePieces& produce, std::string& error);

// Removes the temporary file a writeFileReplacing of this process is writing at this moment, if
// any. Safe to call from a signal handler (a program that ends on SIGTERM, SIGHUP or SIGINT
// calls it first, so no half-written file is left beside the target); the write in progress
// then fails.
void removePendingTemporary();
