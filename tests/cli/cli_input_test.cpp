// brenikctl's inputs, run against simulated modules in a private network namespace: options,
// plans and parameter files that cannot mean one thing are refused with exit code 2 before a
// single datagram is sent, and files as spreadsheet programs save them read as any other.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/sim_state.h"
#include "tests/support/net_lab.h"
#include "tests/support/text_checks.h"

namespace brenik {
namespace {

using namespace brenik::test;

const std::string kX = "024254004A01", kY = "024254004A02";
const std::string kBom = "\xEF\xBB\xBF";
const std::string kCode = "111111";  // the simulated modules' set code

// Two simulated modules, kX at 10.71.1.100 and kY at 10.71.1.101, with set code kCode (and
// the parameters `simParams` when given), and brenikctl run beside them.
struct Bench {
    explicit Bench(const std::string& simParams = {}) {
        std::vector<std::string> sim = {"--count",      "2",           "--mac-base", kX,
                                        "--ip-base",    "10.71.1.100", "--set-code", kCode,
                                        "--restart-ms", "100"};
        if (!simParams.empty()) {
            sim.push_back("--params");
            sim.push_back(File("sim-params.json", simParams));
        }
        state = lab.StartSim('a', sim);
    }
    std::string File(const std::string& name, const std::string& content) {
        const std::string path = lab.TempDir() + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    int Ctl(std::vector<std::string> args) {
        args.insert(args.begin(), BinDir() + "cli/brenikctl");
        return lab.Run(lab.ToolNs(), args, &out, &err);
    }
    bool NothingReceived() const { return !Has(lab.SimLog('a'), "received"); }
    int DestPort(const std::string& mac) const {
        auto m = sim::ReadStateModule(state, mac);
        return m ? m->Params.DePort : -1;
    }

    NetLab lab{{"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}}};
    std::string state, out, err;
};

struct Refused {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> says;  // each in stderr
};

// Every row ends with exit code 2, says what it should, prints nothing, and nothing reaches
// the modules.
void ExpectRefused(Bench& b, const std::vector<Refused>& rows) {
    for (const Refused& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(b.Ctl(row.args), 2) << b.out << b.err;
        EXPECT_EQ(b.out, "");
        for (const auto& part : row.says) EXPECT_TRUE(Has(b.err, part)) << part << "\n" << b.err;
    }
    EXPECT_TRUE(b.NothingReceived()) << b.lab.SimLog('a');
}

// No later option silently wins over an earlier one.
TEST(CtlInput, RepeatedAndContradictoryOptionsAreRefused) {
    SKIP_WITHOUT_LAB();
    Bench b;
    const std::string code = b.File("code", kCode + "\n");
    const std::string ini = b.File("settings.ini", "[System]\nSetCode=" + kCode + "\n");
    const std::string plan = b.File("plan.csv", "mac,id\n" + kX + ",7\n");
    ExpectRefused(
        b, {
               {"MAC twice", {"read", "--mac", kX, "--mac", kY}, {"--mac is given twice", kY}},
               {"a parameter twice",
                {"set", "--mac", kX, "--dest-port", "1", "--dest-port=2"},
                {"--dest-port is given twice"}},
               {"verify and no-verify",
                {"set", "--mac", kX, "--id", "1", "--verify", "--no-verify"},
                {"--verify and --no-verify"}},
               {"no-verify with a verify timeout",
                {"reset", "--mac", kX, "--no-verify", "--verify-timeout", "2000"},
                {"--no-verify and --verify-timeout"}},
               {"code and code file",
                {"set", "--mac", kX, "--id", "1", "--set-code", kCode, "--set-code-file", code},
                {"--set-code and --set-code-file"}},
               {"code and settings file",
                {"apply", plan, "--set-code", kCode, "--settings", ini},
                {"--set-code and --settings"}},
               {"code file and settings file",
                {"reset", "--mac", kX, "--set-code-file", code, "--settings", ini},
                {"--set-code-file and --settings"}},
               {"JSON and CSV", {"search", "--json", "--format", "csv"}, {"--json and --format"}},
               {"quiet and JSON", {"search", "--quiet", "--json"}, {"--quiet and --json"}},
               {"quiet and a format",
                {"search", "--quiet", "--format", "table"},
                {"--quiet and --format"}},
               {"quiet and long", {"search", "--long", "--quiet"}, {"--quiet and --long"}},
           });
    // The simulator's options too (the bad --reply ends it should the repeat ever be taken).
    std::string err;
    EXPECT_EQ(b.lab.Run(b.lab.ToolNs(),
                        {BinDir() + "sim/brenik-sim", "lan", "--count", "1", "--count", "2",
                         "--reply", "nowhere"},
                        nullptr, &err),
              2)
        << err;
    EXPECT_TRUE(Has(err, "--count is given twice")) << err;

    // Saying the same thing twice is no contradiction.
    EXPECT_EQ(b.Ctl({"search", "--expect", "2", "--json", "--format", "json", "--long", "--long"}),
              0)
        << b.err;
    EXPECT_TRUE(Has(b.out, "\"modules\":2,")) << b.out;
}

// A message names the command once, says why a file cannot be read and which forms a value
// may take.
TEST(CtlInput, MessagesSayWhatIsWrong) {
    SKIP_WITHOUT_LAB();
    Bench b;
    const std::string missing = b.lab.TempDir() + "/missing.csv";
    ExpectRefused(
        b,
        {
            {"missing plan",
             {"apply", missing},
             {"brenikctl apply: " + missing + ": cannot read: No such file or directory\n"}},
            {"folder as a plan",
             {"apply", b.lab.TempDir()},
             {b.lab.TempDir() + ": cannot read: Is a directory"}},
            {"missing parameter file",
             {"set", "--mac", kX, "--params", missing},
             {"brenikctl set: --params " + missing + ": cannot read: No such file or directory"}},
            {"MAC and IP",
             {"read", "--mac", kX, "--ip", "10.71.1.101"},
             {"brenikctl read: --mac and --ip both choose the module; give only one of them"}},
            {"neither MAC nor IP", {"read"}, {"brenikctl read: needs --mac MAC or --ip"}},
            {"subnet of three parts",
             {"search", "--filter", "10.9.0/24"},
             {"a MAC prefix (hex digits), an IP A.B.C.D, a subnet A.B.C.D/N or a version"}},
        });
}

// Values no module should be given are refused in set, apply and serial set before anything is
// sent; an address that is wrong only for the module's own subnet after its search, with no
// set frame sent. --any-baud takes a rate off the standard list.
TEST(CtlInput, InsaneValuesAreRefusedBeforeAnythingIsSent) {
    SKIP_WITHOUT_LAB();
    Bench b;
    const std::string plan = b.File("plan.csv", "mac,baud_rate\n" + kX + ",0\n");
    const std::string loopback =
        b.File("loop.json", "[{\"mac\":\"" + kX + "\",\"module_ip\":\"127.0.0.1\"}]");
    ExpectRefused(
        b, {
               {"set, baud rate 0", {"set", "--mac", kX, "--baud-rate", "0"}, {"baud_rate 0"}},
               {"set, a rate no line uses",
                {"set", "--mac", kX, "--baud-rate", "12345"},
                {"not a rate serial lines use", "9600", "--any-baud"}},
               {"set, multicast module IP",
                {"set", "--mac", kX, "--module-ip", "239.1.1.1"},
                {"a multicast address"}},
               {"serial set, broadcast module IP",
                {"serial", "set", "--port", "/dev/null", "--module-ip", "255.255.255.255"},
                {"the broadcast address"}},
           });
    // Plans and --params files are checked against the module: after the search.
    for (const auto& [file, says] : {std::pair{plan, "plan.csv:2: baud_rate 0"},
                                     std::pair{loopback, "module 1: module_ip 127.0.0.1"}}) {
        EXPECT_EQ(b.Ctl({"apply", file, "--dry-run"}), 2) << b.out << b.err;
        EXPECT_TRUE(Has(b.err, says)) << b.err;
        EXPECT_EQ(b.Ctl({"apply", file}), 2) << b.out << b.err;
    }
    EXPECT_EQ(b.Ctl({"set", "--mac", kX, "--module-ip", "10.71.1.255", "--set-code", kCode}), 2)
        << b.out << b.err;
    EXPECT_TRUE(Has(b.err, "broadcast address of its subnet 10.71.1.0/24")) << b.err;
    EXPECT_EQ(b.Ctl({"set", "--mac", kX, "--gateway", "10.9.9.1", "--set-code", kCode,
                     "--baud-rate", "250001", "--any-baud"}),
              0)
        << b.out << b.err;
    EXPECT_TRUE(Has(b.err, "warning: gateway 10.9.9.1 is outside the module's subnet")) << b.err;
    EXPECT_EQ(Count(b.lab.SimLog('a'), "received set frame"), 1) << b.lab.SimLog('a');
}

// A time in which the command cannot do its work is refused before the frame is sent, not
// reported afterwards as "state unknown".
TEST(CtlInput, TimesThatCannotWorkAreRefused) {
    SKIP_WITHOUT_LAB();
    Bench b;
    const std::string plan = b.File("plan.csv", "mac,id\n" + kX + ",7\n");
    const std::vector<std::string> verifyRange = {"--verify-timeout", "from 1000 to 600000"};
    ExpectRefused(
        b, {
               {"set, verify timeout 0",
                {"set", "--mac", kX, "--id", "1", "--verify-timeout", "0"},
                verifyRange},
               {"reset, verify timeout shorter than a restart",
                {"reset", "--mac", kX, "--verify-timeout", "999"},
                verifyRange},
               {"apply, negative verify timeout",
                {"apply", plan, "--verify-timeout", "-5"},
                verifyRange},
               {"set, verify timeout beyond any number",
                {"set", "--mac", kX, "--id", "1", "--verify-timeout", "99999999999999999999"},
                verifyRange},
               {"search, wait 0", {"search", "--wait", "0"}, {"--wait"}},
               {"read, wait 0", {"read", "--mac", kX, "--wait", "0"}, {"--wait"}},
               {"set, wait 0", {"set", "--mac", kX, "--id", "1", "--wait", "0"}, {"--wait"}},
               {"apply, wait 0", {"apply", plan, "--wait", "0"}, {"--wait"}},
               {"search, idle 0", {"search", "--idle", "0"}, {"--idle"}},
               {"search, expect 0", {"search", "--expect", "0"}, {"--expect"}},
           });
}

// A file the user names for the set code must hold one; only the window's own settings file,
// found without being named, falls back to the factory code.
TEST(CtlInput, NamedSetCodeFilesMustHoldACode) {
    SKIP_WITHOUT_LAB();
    Bench b;
    const std::string noKey = b.File("no-key.ini", "[System]\nLanguage=0\n");
    const std::string badCode = b.File("bad-code.ini", "[System]\nSetCode=12 456\n");
    const std::string missing = b.lab.TempDir() + "/missing.ini";
    const std::string empty = b.File("empty", "");
    const std::string blank = b.File("blank", "\n" + kCode + "\n");
    const std::string shortCode = b.File("short", "12345\n");
    auto set = [](const std::string& option, const std::string& file) {
        return std::vector<std::string>{"set", "--mac", kX, "--id", "1", option, file};
    };
    ExpectRefused(
        b, {
               {"settings without SetCode",
                set("--settings", noKey),
                {"--settings " + noKey + ": no key SetCode in section [System]"}},
               {"settings with a bad SetCode",
                set("--settings", badCode),
                {"--settings " + badCode + ": [System] SetCode is not a set code"}},
               {"missing settings file",
                set("--settings", missing),
                {"--settings " + missing + ": cannot read: No such file or directory"}},
               {"empty code file",
                set("--set-code-file", empty),
                {"--set-code-file " + empty + ": the file is empty"}},
               {"code file starting with a blank line",
                set("--set-code-file", blank),
                {"--set-code-file " + blank + ": the first line is empty"}},
               {"code file with five characters",
                set("--set-code-file", shortCode),
                {"--set-code-file " + shortCode + ": the first line is not a set code", "six"}},
           });
}

// The window's own settings file, found without being named, gives the set code when it holds
// one; when it exists and cannot be read, or holds a SetCode that is not a set code, every
// command that writes stops (exit 1, the file and the reason) instead of sending the factory
// code, which a module with another code refuses unseen. --set-code still overrides it.
TEST(CtlInput, TheWindowsSettingsFileGivesTheCodeOrStopsTheWrite) {
    SKIP_WITHOUT_LAB();
    Bench b;
    // A copy of the program in a folder of its own: its settings file is the one beside it.
    const std::string folder = b.lab.TempDir() + "/tool/";
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(BinDir() + "cli/brenikctl", folder + "brenikctl");
    const std::string ini = folder + "QeltCfg.ini";
    auto utf16 = [](const std::string& text) {
        std::string out = "\xFF\xFE";
        for (char c : text) out += {c, '\0'};
        return out;
    };
    const std::string plan = b.File("plan.csv", "mac,dest_port\n" + kX + ",4201\n");
    struct Row {
        const char* name;
        std::string content;  // "dir": a folder in the file's place
        std::vector<std::string> args;
        int exit;
        std::string says;  // in stderr when the command stops
        int port;          // dest port of kX afterwards
    } rows[] = {
        {"five digits",
         "[System]\r\nSetCode=12345\r\n",
         {"set", "--mac", kX, "--dest-port", "4200"},
         1,
         ini + ": [System] SetCode is not a set code",
         8234},
        {"seven digits",
         "[System]\r\nSetCode=1234567\r\n",
         {"reset", "--mac", kX},
         1,
         "\"1234567\"",
         8234},
        {"quoted: the quotes are part of the value",
         "[System]\r\nSetCode=\"111111\"\r\n",
         {"apply", plan},
         1,
         "\"\"111111\"\"",
         8234},
        {"a folder that cannot be read",
         "dir",
         {"set", "--mac", kX, "--dest-port", "4200"},
         1,
         ini + ": ",
         8234},
        {"--set-code overrides it",
         "[System]\r\nSetCode=12345\r\n",
         {"set", "--mac", kX, "--dest-port", "4202", "--set-code", kCode},
         0,
         "",
         4202},
        {"saved as UTF-16",
         utf16("[System]\r\nSetCode=" + kCode + "\r\n"),
         {"set", "--mac", kX, "--dest-port", "4203"},
         0,
         "",
         4203},
        {"no key: the factory code",
         "[System]\r\nLanguage=1\r\n",
         {"set", "--mac", kX, "--dest-port", "4204", "--verify-timeout", "1000"},
         1,
         "wrong set code",
         4203},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::filesystem::remove_all(ini);
        if (r.content == "dir")
            std::filesystem::create_directory(ini);
        else
            b.File("tool/QeltCfg.ini", r.content);
        std::vector<std::string> args = r.args;
        args.insert(args.begin(), folder + "brenikctl");
        EXPECT_EQ(b.lab.Run(b.lab.ToolNs(), args, &b.out, &b.err), r.exit) << b.out << b.err;
        if (!r.says.empty()) {
            EXPECT_TRUE(Has(b.err, r.says)) << b.err;
        }
        if (r.exit == 1 && r.port == 8234) {
            EXPECT_TRUE(b.NothingReceived()) << b.lab.SimLog('a');
        }
        EXPECT_EQ(b.DestPort(kX), r.port);
    }
}

// EF BB BF at the start of a plan, a parameter file, a set code file or a settings file is
// not part of their text.
TEST(CtlInput, FilesWithAByteOrderMarkReadAsWithout) {
    SKIP_WITHOUT_LAB();
    Bench b;
    const std::string code = b.File("code", kBom + kCode + "\r\n");
    const std::string ini = b.File("settings.ini", kBom + "[System]\r\nSetCode=" + kCode + "\r\n");
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int port;  // dest port of kX afterwards
    } rows[] = {
        {"CSV plan, code file",
         {"apply", b.File("plan.csv", kBom + "mac,dest_port\r\n" + kX + ",4101\r\n"),
          "--set-code-file", code},
         4101},
        {"JSON plan, settings file",
         {"apply", b.File("plan.json", kBom + "[{\"mac\":\"" + kX + "\",\"dest_port\":4102}]"),
          "--settings", ini},
         4102},
        {"parameter file",
         {"set", "--mac", kX, "--params", b.File("params.json", kBom + "{\"dest_port\":4103}"),
          "--set-code", kCode},
         4103},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(b.Ctl(row.args), 0) << b.out << b.err;
        EXPECT_TRUE(Has(b.out, "Verified")) << b.out;
        EXPECT_EQ(b.DestPort(kX), row.port);
    }
}

// A plan whose outcome would depend on the order of its rows or columns, or whose rows do not
// fit its header, is refused, naming the lines.
TEST(CtlInput, AmbiguousPlansAreRefused) {
    SKIP_WITHOUT_LAB();
    Bench b;
    struct Plan {
        const char* name;
        std::string file, content;
        std::vector<std::string> says;  // each starts with the file's name
    } plans[] = {
        {"one MAC in two rows",
         "plan.csv",
         "mac,id\n" + kX + ",1\n02:42:54:00:4a:01,2\n",
         {"plan.csv:3: MAC " + kX + " again (first in ", "plan.csv:2)"}},
        {"one new IP for two modules",
         "plan.csv",
         "mac,module_ip\n" + kX + ",10.71.1.21\n" + kY + ",10.71.1.021\n",
         {"plan.csv:3: module_ip 10.71.1.21 for " + kY + " is already given to " + kX,
          "plan.csv:2)"}},
        {"a field in two columns",
         "plan.csv",
         "mac,dest_port,dest-port\n" + kX + ",1,2\n",
         {"plan.csv:1: column 3 'dest-port' names the same field as column 2 'dest_port'"}},
        {"two MAC columns",
         "plan.csv",
         "mac,id,mac\n" + kX + ",1," + kY + "\n",
         {"plan.csv:1: column 3 'mac'"}},
        {"a line shorter than the header",
         "plan.csv",
         "mac,dest_port,id\n" + kX + ",4001,1\n" + kY + ",4001\n",
         {"plan.csv:3: 2 cells, but the header has 3 columns"}},
        {"a bad MAC",
         "plan.csv",
         "mac,id\n" + kX + ",1\n0242,2\n",
         {"plan.csv:3: MAC '0242' needs 12 hex digits"}},
        {"a key twice in a JSON row",
         "plan.json",
         "[{\"mac\":\"" + kX + "\",\"id\":1,\"id\":2}]",
         {"plan.json: module 1: \"id\" is given twice"}},
        {"one MAC in two JSON rows",
         "plan.json",
         "[{\"mac\":\"" + kX + "\",\"id\":1},{\"mac\":\"" + kX + "\",\"id\":2}]",
         {"plan.json: module 2: MAC " + kX + " again (first in ", "plan.json: module 1)"}},
    };
    std::vector<Refused> rows;
    for (const Plan& p : plans) {
        // Each plan its own file, named by the row: the messages name the file.
        const std::string file = b.File(std::string(p.name) + "." + p.file, p.content);
        std::vector<std::string> says;
        for (const auto& part : p.says) says.push_back(b.lab.TempDir() + "/" + p.name + "." + part);
        rows.push_back({p.name, {"apply", file, "--dry-run"}, says});
    }
    ExpectRefused(b, rows);
}

// Files named by options are regular files of a bounded size, read without blocking: a device,
// a FIFO without a writer or a huge file is refused at once, and what a message quotes of a
// file is cut short, control bytes shown.
TEST(CtlInput, OptionFilesAreBoundedAndNeverBlock) {
    SKIP_WITHOUT_LAB();
    Bench b;
    const std::string fifo = b.lab.TempDir() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = b.File("huge.csv", "");
    ASSERT_EQ(::truncate(huge.c_str(), 9 << 20), 0);
    std::string manyValues = "[";
    for (int i = 0; i < 300000; ++i) manyValues += "0,";
    manyValues += "0]";
    const std::string longCell(100000, 'z');
    ExpectRefused(
        b, {
               {"endless device as a plan",
                {"apply", "/dev/zero"},
                {"/dev/zero: cannot read: not a regular file"}},
               {"endless device as parameters",
                {"set", "--mac", kX, "--params", "/dev/zero"},
                {"--params /dev/zero: cannot read: not a regular file"}},
               {"FIFO as a set code file",
                {"set", "--mac", kX, "--id", "1", "--set-code-file", fifo},
                {"--set-code-file " + fifo + ": cannot read: not a regular file"}},
               {"FIFO as a settings file",
                {"set", "--mac", kX, "--id", "1", "--settings", fifo},
                {"--settings " + fifo + ": cannot read: not a regular file"}},
               {"a plan of 9 MiB", {"apply", huge}, {huge + ": larger than 8 MiB"}},
               {"standard input for two files",
                {"set", "--mac", kX, "--params", "-", "--set-code-file", "-"},
                {"--params and --set-code-file both read standard input"}},
               {"standard input for a plan and its set code",
                {"apply", "-", "--set-code-file", "-"},
                {"--set-code-file and the argument - both read standard input"}},
               {"a JSON plan of many values",
                {"apply", b.File("many.json", manyValues)},
                {"many.json: not JSON (too many values"}},
               {"a NUL inside a cell",
                {"apply", b.File("nul.csv", "mac,dest_port\n" + kX +
                                                std::string(",40\0"
                                                            "01x\n",
                                                            8))},
                {"nul.csv: holds a zero byte at offset 29: not a text file"}},
               {"UTF-16 without a byte-order mark",
                {"apply", b.File("utf16.csv", std::string("m\0a\0c\0,\0", 8))},
                {"utf16.csv: looks like UTF-16 text without a byte-order mark"}},
               {"a cell of 100 KB",
                {"apply", b.File("long.csv", "mac,dest_port\n" + kX + "," + longCell + "\n")},
                {"dest_port 'zzzzzzzz", "... (100000 bytes)': "}},
           });
    EXPECT_LT(b.err.size(), 400u) << "the error quotes the whole cell";
}

// Parameter values in JSON have the types 'read --json' gives them, for every field alike, and
// what it prints is taken back as it is.
TEST(CtlInput, JsonValuesHaveTheTypesReadJsonPrints) {
    SKIP_WITHOUT_LAB();
    // A work mode no name stands for is printed as its number, in a text.
    Bench b(R"({"work_mode":"9","rs485":false})");
    struct Row {
        const char* name;
        std::string json, says;
    } rows[] = {
        {"a number as a text", R"({"dest_port":"4001"})", "\"dest_port\": expected an integer"},
        {"a number with an exponent", R"({"dest_port":1e3})", "\"dest_port\": expected an integer"},
        {"a number with a fraction", R"({"id":7.0})", "\"id\": expected an integer"},
        {"a switch as a number", R"({"rs485":1})", "\"rs485\": expected true or false"},
        {"data bits as a text", R"({"data_bits":"8"})", "\"data_bits\": expected 5, 6, 7 or 8"},
        {"parity as a number", R"({"parity":1})", "\"parity\": expected none, odd"},
        {"an address of three parts", R"({"module_ip":"10.71.1"})",
         "\"module_ip\": expected an IPv4 address"},
        {"a key twice", R"({"params":{},"params":{}})", "\"params\" is given twice"},
        {"a parameter beside \"params\"", R"({"dest_port":4001,"params":{"baud_rate":9600}})",
         "\"dest_port\" stands beside \"params\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row its own file: the path names the row in the message.
        const std::string file = b.File(std::string(row.name) + ".json", row.json);
        EXPECT_EQ(b.Ctl({"set", "--mac", kX, "--params", file}), 2) << b.out << b.err;
        EXPECT_TRUE(Has(b.err, file + ": " + row.says)) << b.err;
    }
    EXPECT_TRUE(b.NothingReceived()) << b.lab.SimLog('a');

    ASSERT_EQ(b.Ctl({"read", "--mac", kX, "--json"}), 0) << b.err;
    ASSERT_TRUE(Has(b.out, "\"work_mode\":\"9\"")) << b.out;
    const std::string read = b.File("read.json", b.out);
    EXPECT_EQ(b.Ctl({"set", "--mac", kX, "--params", read, "--set-code", kCode}), 0) << b.err;
    EXPECT_TRUE(Has(b.out, "nothing to change")) << b.out;
}

}  // namespace
}  // namespace brenik
