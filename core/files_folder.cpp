/*
 * Keeps the files folder, once decided, under a mutex: the first FilesFolder call fixes it unless
 * SetFilesFolder set it.
 */
#include "core/files_folder.h"

#include <mutex>

#include "core/paths.h"

namespace brenik {

namespace {

std::mutex g_mu;
std::string g_folder;  // empty: not decided yet

}  // namespace

std::string FilesFolder() {
    std::lock_guard lk(g_mu);
    if (g_folder.empty()) g_folder = FilesFolderFor(ProgramFolder());
    return g_folder;
}

void SetFilesFolder(const std::string& folder) {
    std::lock_guard lk(g_mu);
    g_folder = folder.empty() ? std::string() : InFolder(folder, "");
}

}  // namespace brenik
