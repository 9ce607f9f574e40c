// A settings file of any content, loaded into an in-memory main window, saved and loaded
// again: nothing may crash, the save never fails in a writable folder, and what was loaded
// comes back unchanged from the saved file.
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

class Window : public ISettingsForm {
  public:
    ParamForm form;
    bool help = false;
    std::string port;

    ParamForm GetForm() const override { return form; }
    void SetForm(const ParamForm& f) override { form = f; }
    bool RealTimeHelpChecked() const override { return help; }
    void SetRealTimeHelpChecked(bool on) override { help = on; }
    void SetHintHidePause(int) override {}
    void SetShowHints(bool) override {}
    void SetFirstPortEntry(const std::string& name) override { port = name; }
    std::string PortText() const override { return port; }
    void ApplyMainTexts() override {}
};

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

bool LossyForm(const Window& w) {
    const ParamForm& f = w.form;
    for (const std::string* s : {&f.ModuleIP, &f.Mask, &f.Gateway, &f.BaudRate, &f.ModulePort,
                                 &f.DeIP, &f.DePort, &f.ID, &w.port})
        if (Lossy(*s)) return true;
    return false;
}

TLangList& Table() {
    static const bool english = setenv("LANG", "en_US.UTF-8", 1) == 0;
    (void)english;
    return fuzz::BuiltinTable();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TLangList& table = Table();
    const std::string path = Folder() + std::string(kSettingsFileName);
    if (WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(data), size)) != 0)
        __builtin_trap();
    const PortLister ports = [] { return std::vector<std::string>{"ttyUSB0"}; };

    Window first;
    LoadSettings(first, ports, Folder());
    const bool chinese = table.IsChinese;
    fuzz::Check(ReadSetCode().size() == 6);
    try {
        SaveSettings(first);
    } catch (const IniWriteError&) {
        __builtin_trap();  // the folder is writable
    }
    CloseSettings();

    Window second;
    LoadSettings(second, ports, Folder());
    if (!LossyForm(first)) {
        fuzz::Check(second.form == first.form);
        fuzz::Check(second.port == first.port);
    }
    fuzz::Check(second.help == first.help);
    fuzz::Check(table.IsChinese == chinese);
    CloseSettings();
    return 0;
}
