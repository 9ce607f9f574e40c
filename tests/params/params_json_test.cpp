/*
 * Checks the JSON form of module parameters in both directions. ParamsToJson writes keys in a
 * fixed order, using names for the known work modes and parity values. ParamsFromJson lays the
 * text over a base parameter set, so only the keys that appear are overwritten and the base
 * supplies the rest. The reader refuses any value whose JSON type or range differs from what the
 * writer produces, and it reports the first fault as one error text. The round-trip test ties the
 * two together by reading back exactly what the writer wrote.
 */
#include <gtest/gtest.h>

#include <string>

#include "params/param_form.h"
#include "params/params_json.h"

namespace brenik {
namespace {

// The exact writer output for DefaultModuleParams has no spaces, keys in this order, addresses as
// dotted text, numbers unquoted and switches as true or false. Any change to key order or
// formatting breaks the equality below.
const char* kDefaultsJson =
    "{\"work_mode\":\"tcp-client\",\"module_ip\":\"192.168.0.7\",\"mask\":\"255.255.255.0\","
    "\"gateway\":\"192.168.0.201\",\"baud_rate\":115200,\"parity\":\"none\",\"data_bits\":8,"
    "\"stop_bits\":1,\"module_port\":20108,\"dest_ip\":\"192.168.0.201\",\"dest_port\":8234,"
    "\"id\":0,\"conn_send_id\":false,\"data_with_id\":false,\"rs485\":true,\"rs422\":false,"
    "\"reset\":false,\"link\":false,\"index\":false,\"rfc2217\":true}";

TEST(ParamsJson, WriterOutput) {
    EXPECT_EQ(ParamsToJson(DefaultModuleParams()), kDefaultsJson);
    TModuleParams p = DefaultModuleParams();
    // An unnamed work mode goes out as its decimal number inside a string, so the text holds
    // "work_mode":"9" rather than a name.
    p.ModuleWork = 9;  // a byte no name stands for
    // Parity index 4 is written as "space", data-bit index 0 as 5 and stop-bit index 1 as 2, which
    // is the substring checked below.
    p.P = 4;
    p.D = 0;
    p.S = 1;
    const std::string json = ParamsToJson(p);
    EXPECT_NE(json.find("\"work_mode\":\"9\","), std::string::npos) << json;
    EXPECT_NE(json.find("\"parity\":\"space\",\"data_bits\":5,\"stop_bits\":2,"), std::string::npos)
        << json;
}

TEST(ParamsJson, ReaderTakesWhatTheWriterWrites) {
    TModuleParams p = DefaultModuleParams();
    // Each value is at the edge of its range: 200 is an unnamed mode, 0xFFFFFF is 16777215 (the
    // largest baud the reader allows) and 65535 is the largest ID.
    p.ModuleWork = 200;
    p.ModuleIP = {1, 2, 3, 4};
    p.BaudRate = 0xFFFFFF;
    p.P = 3;
    p.D = 1;
    p.S = 1;
    p.ID = 65535;
    p.SetFlags({true, true, false, true, true, true, true, false});
    std::string error;
    // Reading onto an empty TModuleParams base proves every field came from the text and not from
    // the base.
    EXPECT_EQ(ParamsFromJson(ParamsToJson(p), TModuleParams{}, &error), p) << error;
}

TEST(ParamsJson, KeysNotGivenKeepTheBase) {
    TModuleParams base = DefaultModuleParams();
    base.ID = 42;
    std::string error;
    // A bare number is accepted for work_mode, "odd" sets parity index 1 and 7 data bits sets
    // index 2; the ID of 42 and every unnamed key stay as in the base.
    auto p =
        ParamsFromJson(R"({"parity":"odd","data_bits":7,"work_mode":3,"link":true})", base, &error);
    ASSERT_TRUE(p) << error;
    TModuleParams want = base;
    want.P = 1;
    want.D = 2;
    want.ModuleWork = 3;
    want.Link = true;
    EXPECT_EQ(*p, want);
}

// Each value only with the type the writer gives it: no number as a text or with an exponent,
// no choice as a number, no switch as 0 or 1; an address only as four numbers.
TEST(ParamsJson, RefusedValues) {
    // work_mode takes a name, a bare integer or the quoted digits the writer uses for unnamed
    // modes. So "256" and 256 fail on range, while "tcp" and 3.0 fail on form.
    const std::string workModes =
        "\"work_mode\": expected udp, tcp-client, udp-server or tcp-server, or a number 0..255";
    struct Case {
        const char* json;
        std::string error;
    } cases[] = {
        {R"({"colour":1})", "unknown parameter \"colour\""},
        {R"({"mask":"1.2.3.256"})", "\"mask\": expected an IPv4 address text"},
        {R"({"mask":"255.255.255"})", "\"mask\": expected an IPv4 address text"},
        {R"({"module_ip":"10.71.1 .5"})", "\"module_ip\": expected an IPv4 address text"},
        {R"({"dest_port":65536})",
         "\"dest_port\": expected an integer 0..65535 (digits, no quotes)"},
        {R"({"dest_port":"4001"})",
         "\"dest_port\": expected an integer 0..65535 (digits, no quotes)"},
        {R"({"dest_port":1e3})", "\"dest_port\": expected an integer 0..65535 (digits, no quotes)"},
        {R"({"dest_port":4001.0})",
         "\"dest_port\": expected an integer 0..65535 (digits, no quotes)"},
        {R"({"baud_rate":1.5})",
         "\"baud_rate\": expected an integer 0..16777215 (digits, no quotes)"},
        {R"({"parity":"odd "})", "\"parity\": expected none, odd, even, mark or space"},
        {R"({"parity":1})", "\"parity\": expected none, odd, even, mark or space"},
        {R"({"data_bits":9})", "\"data_bits\": expected 5, 6, 7 or 8 (no quotes)"},
        {R"({"stop_bits":"1"})", "\"stop_bits\": expected 1 or 2 (no quotes)"},
        {R"({"work_mode":"tcp"})", workModes},
        {R"({"work_mode":"256"})", workModes},
        {R"({"work_mode":256})", workModes},
        {R"({"work_mode":3.0})", workModes},
        {R"({"rs485":1})", "\"rs485\": expected true or false"},
        {R"({"id":1,"id":2})", "\"id\" is given twice"},
        {R"([1])", "expected a JSON object of parameters"},
    };
    for (const auto& c : cases) {
        std::string error;
        // Every case must fail whatever the base, and the error must be the exact text paired with
        // it.
        EXPECT_FALSE(ParamsFromJson(c.json, DefaultModuleParams(), &error)) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
    }
    std::string error;
    // Truncated text is a syntax error rather than a parameter error; its message names where
    // parsing stopped, so only that part is checked.
    EXPECT_FALSE(ParamsFromJson("{\"id\":", DefaultModuleParams(), &error));
    EXPECT_NE(error.find("at offset"), std::string::npos) << error;
}

}  // namespace
}  // namespace brenik
