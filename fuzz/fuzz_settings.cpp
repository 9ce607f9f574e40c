// A settings file of any content, read into a value, written back and read again: nothing may
// crash, the save never fails in a writable folder, and what was read comes back unchanged
// from the saved file.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "fuzz/fuzz_support.h"
#include "lang/lang.h"
#include "settings/settings.h"

using namespace brenik;

namespace {

// The folder of the file: on a memory file system where there is one, since every save is
// flushed to disk.
const std::string& Folder() {
    static const std::string* folder = [] {
        std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm/fuzz_settings.XXXXXX"
                                                         : "/tmp/fuzz_settings.XXXXXX";
        if (mkdtemp(tmpl.data()) == nullptr) __builtin_trap();
        std::atexit([] {
            unlink((Folder() + std::string(kSettingsFileName)).c_str());
            rmdir(Folder().c_str());
        });
        return new std::string(tmpl + "/");  // still there for the exit handler
    }();
    return *folder;
}

// Texts that do not survive a save unchanged by design: bytes that were not GBK (read as
// U+FFFD, written as GBK's replacement) and a CR inside a value (written as a space).
bool Lossy(const std::string& s) {
    return s.find("\xEF\xBF\xBD") != std::string::npos || s.find('\r') != std::string::npos;
}

bool LossySettings(const Settings& s) {
    const ParamForm& f = s.Form;
    for (const std::string* t : {&f.ModuleIP, &f.Mask, &f.Gateway, &f.BaudRate, &f.ModulePort,
                                 &f.DeIP, &f.DePort, &f.ID, &s.LocalCom})
        if (Lossy(*t)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = Folder() + std::string(kSettingsFileName);
    if (WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(data), size)))
        __builtin_trap();
    const SettingsDefaults defaults{false, "ttyUSB0"};

    TIniFile file(path);
    const Settings first = ReadSettings(file, defaults);
    fuzz::Check(first.SetCode.size() == 6 ||
                (first.SetCode.empty() && !first.SetCodeProblem.empty()));
    try {
        WriteSettings(file, first);
    } catch (const IniWriteError&) {
        __builtin_trap();  // the folder is writable
    }

    const Settings second = ReadSettings(file, defaults);
    if (!LossySettings(first)) {
        fuzz::Check(second.Form == first.Form);
        fuzz::Check(second.LocalCom == first.LocalCom);
    }
    fuzz::Check(second.RealTimeHelp == first.RealTimeHelp);
    fuzz::Check(second.Chinese == first.Chinese);
    fuzz::Check(second.SetCode == first.SetCode);
    return 0;
}
