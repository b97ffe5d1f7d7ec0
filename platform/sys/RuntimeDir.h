#pragma once

#include <string>

namespace sys {

// The user's private folder for lock files, sockets and temporary files:
// $XDG_RUNTIME_DIR/tavlin when the runtime folder exists, otherwise $TMPDIR (or /tmp)/tavlin-<uid>.
// Created with mode 0700; a folder owned by someone else or reachable through a symlink is refused.
// Returns an empty text when no such folder can be made.
std::string PrivateRuntimeDir();

// Makes `path` (one level) with mode 0700 unless it exists; true when it is a real folder owned by this
// user with no access for others.
bool EnsurePrivateDir(const std::string& path);

// Makes every missing folder of `path` with mode 0700 (folders already there stay as they are); true
// when `path` is then a folder.
bool MakePrivateFolders(const std::string& path);

}  // namespace sys
