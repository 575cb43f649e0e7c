// Replaces a file's contents so that a failure never leaves it half-written.
#pragma once

#include <string>

// Writes text to a new file beside path and renames it over path, keeping an existing
// file's permission bits. On failure the temporary file is removed, an existing file at path
// is left as it was, error receives the system's reason, and the result is false.
// A symbolic link at path is followed, so the link stays and its file is replaced. A device
// or other non-regular file at path is written in place, since it cannot be replaced; a
// directory at path is refused.
bool writeFileReplacing(const std::string& path, const std::string& text, std::string& error);
