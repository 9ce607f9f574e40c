// brenikctl frame and decode, run as a user would run them.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/cli/run_command.h"

namespace brenik::test {
namespace {

const std::string kBlock =
    "C9 00 A8 C0 2A 20 07 00 A8 C0 8C 4E C9 00 A8 C0 01 00 C2 01 03 00 00 84 00 FF FF FF ";

CommandResult Ctl(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), "cli/brenikctl");
    return RunProgram(args, input);
}

// With no options, com-set frames the same parameter block that net-set uses as its default. The
// two frames differ only in what wraps the block: net-set puts the MAC and set code in front, and
// com-set puts "55 BA" in front and "3D" after.
TEST(BrenikctlFrame, DocumentedExamples) {
    auto net = Ctl({"frame", "net-set", "--mac", "001122334455"});
    EXPECT_EQ(net.code, 0) << net.err;
    // The six bytes after the MAC are the default set code. The decode test shows this same hex
    // printed as "Set code: 482913".
    EXPECT_EQ(net.out, "00 11 22 33 44 55 34 38 32 39 31 33 " + kBlock + "\n");

    auto com = Ctl({"frame", "com-set"});
    EXPECT_EQ(com.code, 0) << com.err;
    EXPECT_EQ(com.out, "55 BA " + kBlock + "3D \n");

    auto code = Ctl({"frame", "net-set", "--mac", "00:11:22:33:44:55", "--set-code", "000000"});
    // The MAC takes 18 characters of output, as six bytes of "XX ". So the set code's six bytes
    // start at character 18. Each '0' of "000000" prints as its ASCII code, 30.
    EXPECT_EQ(code.out.substr(18, 18), "30 30 30 30 30 30 ");
}

// Checks that each option reaches the frame by decoding the frame and finding the field in the
// JSON. It does not compare bytes. "checksum_ok" shows that com-set computed the checksum over the
// changed block.
TEST(BrenikctlFrame, ParameterOptionsReachTheFrame) {
    auto r = Ctl({"frame", "com-set",     "--work-mode", "udp",         "--parity",
                  "even",  "--data-bits", "7",           "--stop-bits", "2",
                  "--id",  "258",         "--rs485",     "off",         "--rs422",
                  "on",    "--baud-rate", "9600",        "--dest-port", "4321"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto d = Ctl({"decode", "--json", r.out});
    ASSERT_EQ(d.code, 0) << d.err;
    for (const char* part : {"\"work_mode\":\"udp\"", "\"parity\":\"even\"", "\"data_bits\":7",
                             "\"stop_bits\":2", "\"id\":258", "\"rs485\":false", "\"rs422\":true",
                             "\"baud_rate\":9600", "\"dest_port\":4321", "\"checksum_ok\":true"})
        EXPECT_NE(d.out.find(part), std::string::npos) << part << "\n" << d.out;
}

// The exit code tells the two kinds of error apart. A well-formed number or address that is out of
// range gives 1. An unknown word, a missing option, or a MAC or set code of the wrong shape gives
// 2. In every case nothing reaches stdout, and stderr names the option or the rule that was
// broken.
TEST(BrenikctlFrame, BadValuesPrintNoFrame) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* mentions;
    } cases[] = {
        {{"frame", "net-set", "--mac", "001122334455", "--dest-port", "65536"}, 1, "--dest-port"},
        {{"frame", "net-set", "--mac", "001122334455", "--id", ""}, 1, "--id"},
        {{"frame", "com-set", "--dest-ip", "192.168.0.256"}, 1, "--dest-ip"},
        {{"frame", "com-set", "--baud-rate", "16777216"}, 1, "--baud-rate"},
        {{"frame", "com-set", "--mask", "1.2.3.4.5"}, 1, "--mask"},
        {{"frame", "com-set", "--parity", "weird"}, 2, "--parity"},
        {{"frame", "com-set", "--rs485", "yes"}, 2, "--rs485"},
        {{"frame", "net-set"}, 2, "--mac"},
        {{"frame", "net-set", "--mac", "0011223344"}, 2, "12 hex digits"},
        {{"frame", "net-set", "--mac", "001122334455", "--set-code", "123"}, 2, "six"},
        // Six bytes, three characters: not a code a module takes.
        {{"frame", "net-set", "--mac", "001122334455", "--set-code", "\xC3\xA9\xC3\xA9\xC3\xA9"},
         2,
         "six printable ASCII"},
        {{"frame", "com-set", "--bogus", "1"}, 2, "--bogus"},
    };
    // An empty --id is rejected for net-set (code 1) but accepted for com-set below. The cases
    // must keep that difference.
    for (const auto& c : cases) {
        auto r = Ctl(c.args);
        EXPECT_EQ(r.code, c.code) << c.mentions;
        EXPECT_EQ(r.out, "") << c.mentions;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
    // An empty ID is fine on the serial side: it becomes 0.
    auto com = Ctl({"frame", "com-set", "--id", ""});
    EXPECT_EQ(com.code, 0);
    EXPECT_EQ(com.out, "55 BA " + kBlock + "3D \n");
}

// Each option must appear after "Parameter options" and after the option found before it. This
// checks the order as well as each option being present.
TEST(BrenikctlFrame, HelpNamesEveryParameterOptionInOrder) {
    auto r = Ctl({"frame", "--help"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::size_t at = r.out.find("Parameter options");
    ASSERT_NE(at, std::string::npos) << r.out;
    for (const char* option : {"--work-mode udp|tcp-client|udp-server|tcp-server",
                               "--module-ip A.B.C.D",
                               "--mask A.B.C.D",
                               "--gateway A.B.C.D",
                               "--baud-rate N (0..16777215)",
                               "--parity none|odd|even|mark|space",
                               "--data-bits 5|6|7|8",
                               "--stop-bits 1|2",
                               "--module-port N",
                               "--dest-ip A.B.C.D",
                               "--dest-port N",
                               "--id N (0..65535)",
                               "--conn-send-id,",
                               "--data-with-id,",
                               "--rs485,",
                               "--rs422,",
                               "--reset,",
                               "--link,",
                               "--index,",
                               "--rfc2217: on|off"}) {
        // The search starts where the previous option was found, so an option listed earlier in
        // the help than the one before it fails here.
        const std::size_t next = r.out.find(option, at);
        ASSERT_NE(next, std::string::npos) << option << "\n" << r.out;
        at = next;
    }
}

// The expected text must appear as one unbroken block. This covers every label, its padding and
// the order of the lines.
TEST(BrenikctlDecode, TextOfEveryField) {
    // Work mode 9 (no name), even parity, 7 data bits, 2 stop bits, ID 258, RS422 and Link on.
    auto r = Ctl({"decode",
                  "001122334455 4D C9 00 A8 C0 2A 20 07 00 A8 C0 8C 4E C9 00 A8 C0 09 "
                  "00 C2 01 1E 01 02 28 00 FF FF FF"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string text =
        "Work mode:        unknown (9)\n"
        "Module IP:        192.168.0.7\n"
        "Subnet mask:      255.255.255.0\n"
        "Gateway:          192.168.0.201\n"
        "Baud rate:        115200\n"
        "Parity/Data/Stop: EVEN / 7 / 2\n"
        "Module port:      20108\n"
        "Dest IP:          192.168.0.201\n"
        "Dest port:        8234\n"
        "ID:               258\n"
        "ConnSendId:       off\n"
        "DataWithId:       off\n"
        "RS485:            off\n"
        "RS422:            on\n"
        "Reset:            off\n"
        "Link:             on\n"
        "Index:            off\n"
        "RFC2217:          off\n";
    EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
}

// Covers the four kinds of frame that decode recognises: search reply, serial read reply, net-set
// frame and serial set frame. The serial read reply's status byte ("00" or "01") decides whether
// decode exits 0 or 1.
TEST(BrenikctlDecode, EveryFrameKind) {
    const std::string reply = "001122334455 4D " + kBlock;
    auto r = Ctl({"decode", reply});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("001122334455"), std::string::npos);
    EXPECT_NE(r.out.find("4.13"), std::string::npos);
    EXPECT_NE(r.out.find("TCP Client"), std::string::npos);

    // "-" reads the hex from stdin. rfind with position 0 only matches at the start, so this
    // asserts that the JSON object begins with its kind.
    auto js = Ctl({"decode", "--json", "-"}, reply + "\n");
    EXPECT_EQ(js.code, 0) << js.err;
    EXPECT_EQ(js.out.rfind("{\"kind\":\"search-reply\"", 0), 0u) << js.out;

    auto good = Ctl({"decode", "55 BC " + kBlock + "00 3D"});
    EXPECT_EQ(good.code, 0);
    EXPECT_NE(good.out.find("accepted"), std::string::npos);
    auto bad = Ctl({"decode", "55 BC " + kBlock + "01 3D"});
    // A refused status is a decoded result rather than an error. The word "refused" goes to stdout
    // even though the exit code is 1.
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.out.find("refused"), std::string::npos);

    auto net = Ctl({"decode", "--json", "001122334455 343832393133 " + kBlock});
    EXPECT_NE(net.out.find("\"kind\":\"net-set-frame\""), std::string::npos);
    // The hex is given without spaces, so decode must accept packed digits as well as spaced ones.
    auto com = Ctl({"decode", "--json", "55BA" + kBlock + "3D"});
    EXPECT_NE(com.out.find("\"kind\":\"serial-set-frame\""), std::string::npos);
    EXPECT_NE(com.out.find("\"checksum_ok\":true"), std::string::npos);
}

// Every "Label: value" line has its value in the column of the parameter lines.
TEST(BrenikctlDecode, ValuesStandInOneColumn) {
    // The rows use the same four frame kinds as the test above. Each must print its labelled
    // values aligned.
    struct Row {
        const char* name;
        std::string hex;
    } rows[] = {
        {"search reply", "001122334455 4D " + kBlock},
        {"serial read reply", "55 BC " + kBlock + "00 3D"},
        {"network set frame", "001122334455 343832393133 " + kBlock},
        {"serial set frame", "55BA" + kBlock + "3D"},
    };
    for (const auto& row : rows) {
        auto r = Ctl({"decode", row.hex});
        ASSERT_EQ(r.code, 0) << row.name << ": " << r.err;
        std::size_t lines = 0;
        std::istringstream text(r.out);
        for (std::string line; std::getline(text, line);) {
            const std::size_t colon = line.find(':');
            // A line without a colon is skipped and not counted.
            if (colon == std::string::npos) continue;  // the title
            // Every value starts at character 18, whatever the label's length. For example, "Work
            // mode:" is 10 characters, and 8 spaces bring the value to character 18.
            EXPECT_EQ(line.find_first_not_of(' ', colon + 1), 18u) << row.name << "\n" << line;
            ++lines;
        }
        // The parameter block alone prints 18 labelled lines. Each frame kind must add at least
        // one more line, such as the MAC, version, status or set code.
        EXPECT_GT(lines, 18u) << row.name;
    }
}

// Bytes of a frame that are not text never reach the output raw: JSON stays valid ASCII and
// the terminal sees no control bytes.
TEST(BrenikctlDecode, OddBytesAreEscaped) {
    // In the unnamed-work-mode row, substr(0, 48) keeps the first 16 bytes of kBlock, at three
    // characters each. "05" replaces the two digits of the 17th byte at characters 48–49, and
    // substr(50) keeps the rest.
    struct Row {
        const char* name;
        std::string hex;
        bool json;
        std::vector<std::string> want;
    } rows[] = {
        {"set code with high, NUL and ESC bytes as JSON",
         "001122334455 80FF001B2241 " + kBlock,
         true,
         {"\"set_code\":\"\\u0080\\u00ff\\u0000\\u001b\\u0022A\""}},
        {"set code with high, NUL and ESC bytes as text",
         "001122334455 80FF001B2241 " + kBlock,
         false,
         {"Set code:         hex 80 FF 00 1B 22 41"}},
        {"printable set code as it is",
         "001122334455 343832393133 " + kBlock,
         false,
         {"Set code:         482913"}},
        {"unnamed work mode is a string too",
         "001122334455 4D " + kBlock.substr(0, 48) + "05" + kBlock.substr(50),
         true,
         {"\"work_mode\":\"5\""}},
        {"named work mode", "001122334455 4D " + kBlock, true, {"\"work_mode\":\"tcp-client\""}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = {"decode"};
        if (row.json) args.push_back("--json");
        args.push_back(row.hex);
        auto r = Ctl(args);
        EXPECT_EQ(r.code, 0) << row.name << ": " << r.err;
        for (const auto& part : row.want)
            EXPECT_NE(r.out.find(part), std::string::npos) << row.name << "\n" << r.out;
        for (char c : r.out) {
            const auto u = static_cast<unsigned char>(c);
            // Only newline and printable ASCII from 0x20 to 0x7E may appear. Tab and carriage
            // return also fail this check.
            EXPECT_TRUE(u == '\n' || (u >= 0x20 && u < 0x7f)) << row.name << ": byte " << +u;
        }
    }
}

// A frame of the wrong length gives exit 1 and names its byte count. Non-hex input or a missing
// argument is a usage error and gives 2.
TEST(BrenikctlDecode, RefusesOtherLengthsAndJunk) {
    auto shortOne = Ctl({"decode", "55 BC"});
    EXPECT_EQ(shortOne.code, 1);
    EXPECT_NE(shortOne.err.find("cannot decode 2 bytes"), std::string::npos);
    auto junk = Ctl({"decode", "zz"});
    EXPECT_EQ(junk.code, 2);
    auto none = Ctl({"decode"});
    EXPECT_EQ(none.code, 2);
}

// "--" ends the options: later words are names, even when they start with "--".
TEST(Brenikctl, DoubleDashEndsOptions) {
    // The file is created relative to the working directory, so the test moves into a fresh temp
    // dir and checks for the file there.
    char tmpl[] = "/tmp/brenikctl-dd-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string odd = dir + "/--odd-name.txt";
    // The absolute path is taken before chdir, because after the move a relative path would
    // resolve against the temp dir.
    char* bin = realpath(BinDir().c_str(), nullptr);
    char* back = getcwd(nullptr, 0);
    ASSERT_TRUE(bin != nullptr && back != nullptr);
    setenv("BRENIK_BIN_DIR", bin, 1);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    auto r = Ctl({"lang-file", "--", "--odd-name.txt"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "--odd-name.txt\n");
    EXPECT_EQ(access(odd.c_str(), F_OK), 0);
    // A second word after "--" that looks like an option is treated as a name too. This run leaves
    // a file called "--help", which is removed below.
    auto help = Ctl({"lang-file", "--", "--help"});
    EXPECT_EQ(help.code, 0) << help.err;
    EXPECT_EQ(help.out, "--help\n");
    // Returns to the old directory before removing the files, so the later unlinks use absolute
    // paths and the other tests run from where they began.
    EXPECT_EQ(chdir(back), 0);
    free(bin);
    free(back);
    unlink(odd.c_str());
    unlink((dir + "/--help").c_str());
    rmdir(dir.c_str());
}

// The lines of a help text's "Examples:" block that run brenikctl, without their indent.
std::vector<std::string> HelpExamples(const std::string& help) {
    std::vector<std::string> lines;
    std::size_t at = help.find("Examples:\n");
    if (at == std::string::npos) return lines;
    // Skips "Examples:\n", which is 10 characters.
    at += 10;
    // The block ends at the first empty line or at the end of the text.
    while (at < help.size() && help[at] != '\n') {
        std::size_t end = help.find('\n', at);
        if (end == std::string::npos) end = help.size();
        std::string line = help.substr(at, end - at);
        // An all-blank line becomes empty here, so the prefix check below drops it.
        line.erase(0, line.find_first_not_of(' '));
        // rfind with position 0 is a starts-with test. Indented lines that do not begin with
        // "brenikctl " are ignored.
        if (line.rfind("brenikctl ", 0) == 0) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// An example as the shell runs it: stages joined by " | ", each stage's output the next
// one's input. Words are split at spaces; the examples run here quote and expand nothing.
CommandResult RunExample(const std::string& line) {
    // r starts with an empty out, so the first stage gets no stdin. Each later stage gets the
    // output of the stage before it.
    CommandResult r;
    std::size_t from = 0;
    while (from <= line.size()) {
        std::size_t bar = line.find(" | ", from);
        // When there is no further " | ", npos as the length takes the rest of the line as the
        // last stage.
        std::string stage = line.substr(from, bar == std::string::npos ? bar : bar - from);
        std::vector<std::string> words;
        for (std::size_t i = 0; i < stage.size();) {
            std::size_t end = stage.find(' ', i);
            if (end == std::string::npos) end = stage.size();
            // Empty words from runs of spaces are skipped. For "brenikctl  decode", the words are
            // "brenikctl" and "decode".
            if (end > i) words.push_back(stage.substr(i, end - i));
            i = end + 1;
        }
        // Code -1 marks a stage that does not run brenikctl. This fails the caller's check for
        // code 0 without running anything.
        if (words.empty() || words.front() != "brenikctl") return {-1, "", "not brenikctl"};
        words.front() = "cli/brenikctl";
        r = RunProgram(words, r.out);
        // Stops at the first stage that fails and returns that result. Later stages never see
        // partial output.
        if (r.code != 0 || bar == std::string::npos) return r;
        // Skips the three characters of " | ".
        from = bar + 3;
    }
    return r;
}

TEST(Brenikctl, HelpAndVersion) {
    // The GNU form, the same for every program.
    EXPECT_EQ(Ctl({"--version"}).out, "brenikctl 5.0.3.8\n");
    for (auto args : std::vector<std::vector<std::string>>{
             {"--version"}, {"lan", "--version"}, {"serial", "--version"}}) {
        args.insert(args.begin(), "sim/brenik-sim");
        EXPECT_EQ(RunProgram(args).out, "brenik-sim 5.0.3.8\n") << args[1];
    }
    for (auto args : std::vector<std::vector<std::string>>{
             {"--help"}, {"frame", "--help"}, {"decode", "--help"}}) {
        auto r = Ctl(args);
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.out.find("Usage"), std::string::npos);
        // Every example works as written (these touch neither network nor files).
        const auto examples = HelpExamples(r.out);
        // Only the top-level help has no Examples block. Each subcommand's help must have one.
        EXPECT_EQ(examples.empty(), args.size() == 1) << args.front();
        for (const auto& line : examples) {
            SCOPED_TRACE(line);
            // Quotes, redirection, variables and separators would mean something different in
            // RunExample than in a shell, so any example containing them fails before it runs.
            ASSERT_EQ(line.find_first_of("$<>'\"&;`"), std::string::npos);
            auto ex = RunExample(line);
            EXPECT_EQ(ex.code, 0) << ex.err;
            EXPECT_EQ(ex.err, "");
            EXPECT_NE(ex.out, "");
        }
    }
    // No arguments and an unknown command are both usage errors.
    EXPECT_EQ(Ctl({}).code, 2);
    EXPECT_EQ(Ctl({"nonsense"}).code, 2);
}

// What the shell completion offers: the options the command's own parser takes, --help with
// them, nothing from other commands' usage lines or from examples.
TEST(Brenikctl, ListsTheOptionsACommandTakes) {
    // --list-options is appended after the command words, so each call lists the options of the
    // command those words name. The output has one option per line with --help first.
    auto list = [](std::vector<std::string> args) {
        args.push_back("--list-options");
        auto r = Ctl(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    };
    EXPECT_EQ(list({}), "--help\n--version\n");
    EXPECT_EQ(list({"decode"}), "--help\n--json\n");
    // PATH stands in for the command's required argument. The listing is still answered with the
    // argument present.
    EXPECT_EQ(list({"lang-file", "PATH"}), "--help\n--force\n");
    EXPECT_EQ(list({"serial", "read"}), "--help\n--port\n--timeout\n--json\n--verbose\n");
    EXPECT_EQ(list({"serial", "list"}), "--help\n--json\n");
    const std::string netSet = list({"frame", "net-set"});
    const std::string comSet = list({"frame", "com-set"});
    EXPECT_NE(netSet.find("--mac\n"), std::string::npos);
    // --mac belongs only to net-set. com-set's list must not take it from the other command's
    // usage.
    EXPECT_EQ(comSet.find("--mac\n"), std::string::npos);
    for (const auto& out : {netSet, comSet})
        EXPECT_NE(out.find("\n--work-mode\n"), std::string::npos) << out;
    // After "--" it is a word like any other; brenik-sim does not answer it.
    auto word = Ctl({"decode", "--", "--list-options"});
    // After "--", --list-options is a plain argument, so decode treats it as bad input, prints
    // nothing to stdout and exits 2.
    EXPECT_EQ(word.code, 2);
    EXPECT_EQ(word.out, "");
    auto sim = RunProgram({"sim/brenik-sim", "serial", "--list-options"});
    EXPECT_EQ(sim.code, 2);
    EXPECT_NE(sim.err.find("unknown option --list-options"), std::string::npos) << sim.err;
}

}  // namespace
}  // namespace brenik::test
