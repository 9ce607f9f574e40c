// Whole-file reads and atomic whole-file replacement, shared by the language file, the
// settings file and the simulator's state file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.h"

namespace brenik {

// Writes bytes to a temporary file created exclusively beside the file, flushes it to disk,
// then renames it over the file, so that the file holds either its old or its new content,
// never a part. Works on file systems without hard links or permission bits (FAT, exFAT,
// sshfs, SMB): a failing fchmod is tolerated. A symbolic link is written through: its final
// target is replaced, atomically in the target's folder, and the link stays. Where no
// temporary file can be made beside an existing file that is itself writable (a folder the
// user may not write), the file is rewritten in place from the complete new content and
// flushed. An existing file keeps its permission bits; a new one gets 0644. Only regular
// files are replaced (EISDIR for a folder, EINVAL for anything else). With replaceExisting
// false an existing path is left alone and EEXIST is returned, also when it appears while
// the file is written. Returns no cause on success; the reasons decided here are the errno
// values named, on every system; where the system refused, its own cause (an errno value, or
// the Windows error code). On failure the temporary file is removed.
OsCause WriteFileAtomically(const std::string& path, std::string_view bytes,
                            bool replaceExisting = true);

// The most ReadWholeFile reads; a settings or language file is a few kilobytes.
inline constexpr std::size_t kMaxWholeFileBytes = 8u << 20;

// Reads the whole file into bytes. Opens without blocking (a FIFO never stalls the caller)
// and reads regular files only: EISDIR for a folder, EINVAL for any other kind of file,
// EFBIG for a file larger than maxBytes (then nothing is read). Returns as
// WriteFileAtomically does; after a read error, bytes holds what was read before it.
OsCause ReadWholeFile(const std::string& path, std::string& bytes,
                      std::size_t maxBytes = kMaxWholeFileBytes);

// True when something exists at path (a file, a folder, a dangling link).
bool PathExists(const std::string& path);

// The file a path finally names once symbolic links are followed (the path itself when it
// is no link; the last target named when the chain ends in nothing).
std::string LinkTarget(const std::string& path);

// Whether writing `path` may follow its symbolic links, by the rule the kernel applies to links
// in sticky world-writable folders (protected_symlinks), here in every folder: each link must
// belong to this user or to the owner of the folder it stands in, so that a link another user
// planted in a folder both may write (/tmp, a shared folder) is never followed. What the
// links lead to must be a regular file of this user; a link to nothing may be written only
// when every link is this user's own. Returns 0 (also for a path that is no link, or
// nothing), EACCES when a link must not be followed, ELOOP for too many links, or an errno
// value of lstat; EINVAL when the links lead to something that is not a regular file.
// `allMine` (when given) tells whether every link on the way is this user's own.
int CheckLinksBeforeWrite(const std::string& path, bool* allMine = nullptr);

// Removes temporary files that WriteFileAtomically left for `path` when a save was killed:
// files ".<name>.XXXXXX" beside the link target of path, owned by this user, older than
// `minAgeSeconds` and not locked by a save in progress. Returns how many were removed.
int RemoveStaleTemporaries(const std::string& path, int minAgeSeconds = 60);

}  // namespace brenik
