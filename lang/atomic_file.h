// Whole-file reads and atomic whole-file replacement, shared by the language file and the
// settings file.
#pragma once

#include <string>
#include <string_view>

namespace brenik {

// Writes bytes to a temporary file in the same folder as path, flushes it to disk, then
// renames it over path, so that path holds either its old or its new content, never a part.
// An existing file keeps its permission bits; a new one gets 0644. With replaceExisting false
// an existing path is left alone and EEXIST is returned. Returns 0 or an errno value; on
// failure the temporary file is removed.
int WriteFileAtomically(const std::string& path, std::string_view bytes,
                        bool replaceExisting = true);

// Reads the whole file into bytes. Returns 0 or an errno value; after a read error, bytes
// holds what was read before it.
int ReadWholeFile(const std::string& path, std::string& bytes);

// True when something exists at path (a file, a folder, a dangling link).
bool PathExists(const std::string& path);

}  // namespace brenik
