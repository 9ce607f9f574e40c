#include "cli/param_options.h"

#include <utility>

#include "core/params_json.h"

namespace brenik::cli {

namespace {

// Option name, field name as FirstInvalidField reports it.
const std::vector<std::pair<std::string, std::string>> kOptions = {
    {"work-mode", "ModuleWork"},
    {"module-ip", "ModuleIP"},
    {"mask", "Mask"},
    {"gateway", "Gateway"},
    {"baud-rate", "BaudRate"},
    {"parity", "P"},
    {"data-bits", "D"},
    {"stop-bits", "S"},
    {"module-port", "ModulePort"},
    {"dest-ip", "DeIP"},
    {"dest-port", "DePort"},
    {"id", "ID"},
    {"conn-send-id", "ConnSendId"},
    {"data-with-id", "DataWithId"},
    {"rs485", "RS485"},
    {"rs422", "RS422"},
    {"reset", "Reset"},
    {"link", "Link"},
    {"index", "Index"},
    {"rfc2217", "RFC2217"},
};

bool OnOff(const Args& args, const std::string& name, bool current) {
    auto v = args.Get(name);
    if (!v) return current;
    if (*v == "on") return true;
    if (*v == "off") return false;
    throw UsageError("--" + name + " takes on or off, not '" + *v + "'");
}

}  // namespace

std::vector<OptionSpec> ParamOptionSpecs() {
    std::vector<OptionSpec> s;
    for (const auto& o : kOptions) s.push_back({o.first, true});
    return s;
}

std::string ParamOptionsHelp() {
    return "Parameter options (omitted ones keep their values):\n"
           "  --work-mode udp|tcp-client|udp-server|tcp-server\n"
           "  --module-ip A.B.C.D   --mask A.B.C.D   --gateway A.B.C.D\n"
           "  --baud-rate N (0..16777215)\n"
           "  --parity none|odd|even|mark|space   --data-bits 5|6|7|8   --stop-bits 1|2\n"
           "  --module-port N   --dest-ip A.B.C.D   --dest-port N   --id N (0..65535)\n"
           "  --conn-send-id, --data-with-id, --rs485, --rs422, --reset, --link, --index,\n"
           "  --rfc2217: on|off\n";
}

void ApplyParamOptions(const Args& args, ParamForm& f) {
    if (auto v = args.Get("work-mode")) {
        int i = WorkModeIndex(*v);
        if (i < 0) throw UsageError("--work-mode takes udp, tcp-client, udp-server or tcp-server");
        f.ModuleWork = i;
    }
    if (auto v = args.Get("parity")) {
        int i = ParityIndex(*v);
        if (i < 0) throw UsageError("--parity takes none, odd, even, mark or space");
        f.P = i;
    }
    if (auto v = args.Get("data-bits")) {
        if (v->size() != 1 || (*v)[0] < '5' || (*v)[0] > '8')
            throw UsageError("--data-bits takes 5, 6, 7 or 8");
        f.D = (*v)[0] - '5';
    }
    if (auto v = args.Get("stop-bits")) {
        if (*v != "1" && *v != "2") throw UsageError("--stop-bits takes 1 or 2");
        f.S = *v == "1" ? 0 : 1;
    }
    if (auto v = args.Get("module-ip")) f.ModuleIP = *v;
    if (auto v = args.Get("mask")) f.Mask = *v;
    if (auto v = args.Get("gateway")) f.Gateway = *v;
    if (auto v = args.Get("baud-rate")) f.BaudRate = *v;
    if (auto v = args.Get("module-port")) f.ModulePort = *v;
    if (auto v = args.Get("dest-ip")) f.DeIP = *v;
    if (auto v = args.Get("dest-port")) f.DePort = *v;
    if (auto v = args.Get("id")) f.ID = *v;
    f.ConnSendId = OnOff(args, "conn-send-id", f.ConnSendId);
    f.DataWithId = OnOff(args, "data-with-id", f.DataWithId);
    f.RS485 = OnOff(args, "rs485", f.RS485);
    f.RS422 = OnOff(args, "rs422", f.RS422);
    f.Reset = OnOff(args, "reset", f.Reset);
    f.Link = OnOff(args, "link", f.Link);
    f.Index = OnOff(args, "index", f.Index);
    f.RFC2217 = OnOff(args, "rfc2217", f.RFC2217);
}

void CheckForm(const ParamForm& form) {
    std::string_view bad = FirstInvalidField(form);
    if (bad.empty()) return;
    for (const auto& o : kOptions) {
        if (o.second == bad) {
            std::string what = "--" + o.first;
            if (bad == "ModuleIP" || bad == "Mask" || bad == "Gateway" || bad == "DeIP")
                throw CommandError(what + ": not an IPv4 address (four numbers 0..255)");
            if (bad == "BaudRate") throw CommandError(what + ": needs a number 0..16777215");
            if (bad == "ModulePort" || bad == "DePort" || bad == "ID")
                throw CommandError(what + ": needs a number 0..65535");
            throw CommandError(what + ": no valid choice");
        }
    }
    throw CommandError("invalid parameter " + std::string(bad));
}

bool AnyParamOption(const Args& args) {
    for (const auto& o : kOptions)
        if (args.Has(o.first)) return true;
    return false;
}

}  // namespace brenik::cli

namespace brenik::cli {

std::string ParamsText(const TModuleParams& p) {
    auto line = [](const char* name, const std::string& value) {
        std::string s = name;
        s.resize(18, ' ');
        return s + value + "\n";
    };
    auto onoff = [](bool v) { return std::string(v ? "on" : "off"); };
    std::string work = p.ModuleWork < 4 ? std::string(kWorkModeItems[p.ModuleWork])
                                        : "unknown (" + std::to_string(p.ModuleWork) + ")";
    std::string s;
    s += line("Work mode:", work);
    s += line("Module IP:", IpBytesToText(p.ModuleIP));
    s += line("Subnet mask:", IpBytesToText(p.Mask));
    s += line("Gateway:", IpBytesToText(p.Gateway));
    s += line("Baud rate:", std::to_string(p.BaudRate));
    s += line("Parity/Data/Stop:", std::string(kParityItems[p.P]) + " / " +
                                       std::string(kDataBitsItems[p.D]) + " / " +
                                       std::string(kStopBitsItems[p.S]));
    s += line("Module port:", std::to_string(p.ModulePort));
    s += line("Dest IP:", IpBytesToText(p.DeIP));
    s += line("Dest port:", std::to_string(p.DePort));
    s += line("ID:", std::to_string(p.ID));
    s += line("ConnSendId:", onoff(p.ConnSendId));
    s += line("DataWithId:", onoff(p.DataWithId));
    s += line("RS485:", onoff(p.RS485));
    s += line("RS422:", onoff(p.RS422));
    s += line("Reset:", onoff(p.Reset));
    s += line("Link:", onoff(p.Link));
    s += line("Index:", onoff(p.Index));
    s += line("RFC2217:", onoff(p.RFC2217));
    return s;
}

}  // namespace brenik::cli
