// Small questions about paths and the standard streams, answered by the platform
// (core/<platform>/paths.cpp).
#pragma once

#include <string>

namespace brenik {

// True when path names a folder (a link to one included).
bool IsFolder(const std::string& path);

// Whether a save may replace the file at path: 0 when nothing is there or it is a file this
// user may write; EISDIR for a folder; EACCES for a read-only file (no write permission at
// all counts as read-only, for an administrator too).
int CheckWritableFile(const std::string& path);

// Reads everything a file or a stream (a pipe, a FIFO) gives until its end. Returns 0 or an
// errno value (EISDIR for a folder); after an error, bytes holds what was read before it.
int ReadStream(const std::string& path, std::string& bytes);

// True when the path ends in a folder separator ('/'; on Windows '\\' too).
bool EndsWithSeparator(const std::string& path);
// `name` inside `folder`, with one separator of the system between them.
std::string InFolder(const std::string& folder, const std::string& name);
// Makes the folder and the folders above it that are missing; 0 or an errno value.
int MakeFolders(const std::string& path);

// The reserved device name a path ends in where the system opens such names as devices
// (Windows: see core/device_names.h); empty on Linux, where any name is a file.
std::string ReservedDeviceName(const std::string& path);

enum class StdStream { Out, Err };
// True when the standard stream is a terminal or a console (not a pipe or a file).
bool IsTerminal(StdStream stream);

}  // namespace brenik
