// Built-in texts, lookup rules and the GBK conversion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "core/gbk.h"
#include "lang/contact.h"
#include "lang/lang.h"

using namespace brenik;

namespace {

TLangList Builtins() {
    TLangList t;
    AddBuiltinTexts(t);
    return t;
}

std::string Text(TLangList& t, std::string_view key, bool chinese) {
    t.IsChinese = chinese;
    return t.GetText(key);
}

}  // namespace

// The three parallel vectors must each hold kBuiltinRowCount entries, because row i of each one
// belongs together; copying the keys into a set then shows that no key repeats.
TEST(BuiltinTexts, RowsAreCompleteUniqueAndFitGbk) {
    TLangList t = Builtins();
    ASSERT_EQ(t.BuiltinKeys.size(), kBuiltinRowCount);
    ASSERT_EQ(t.BuiltinChinese.size(), kBuiltinRowCount);
    ASSERT_EQ(t.BuiltinEnglish.size(), kBuiltinRowCount);
    std::set<std::string> keys(t.BuiltinKeys.begin(), t.BuiltinKeys.end());
    EXPECT_EQ(keys.size(), kBuiltinRowCount);
    for (std::size_t i = 0; i < kBuiltinRowCount; ++i) {
        // rfind with start position 0 only tests for a prefix, so every key must begin with
        // "lang_".
        EXPECT_EQ(t.BuiltinKeys[i].rfind("lang_", 0), 0u) << t.BuiltinKeys[i];
        EXPECT_TRUE(FitsGbk(t.BuiltinChinese[i])) << t.BuiltinKeys[i];
        EXPECT_TRUE(FitsGbk(t.BuiltinEnglish[i])) << t.BuiltinKeys[i];
        // Neither text of any row may contain a carriage return, a line feed or a bar character.
        EXPECT_EQ(t.BuiltinChinese[i].find_first_of("\r\n|"), std::string::npos);
        EXPECT_EQ(t.BuiltinEnglish[i].find_first_of("\r\n|"), std::string::npos);
    }
    // Table order at its ends and around the rows whose texts repeat.
    EXPECT_EQ(t.BuiltinKeys.front(), "lang_Main_Title");
    // Fixed indices pin the table's order, so adding or moving a row before these positions shifts
    // them and fails this test.
    EXPECT_EQ(t.BuiltinKeys[7], "lang_Menu_NetScan");
    EXPECT_EQ(t.BuiltinKeys[25], "lang_btn_NetScan");
    EXPECT_EQ(t.BuiltinKeys[43], "lang_NoCom");
    EXPECT_EQ(t.BuiltinKeys[80], "lang_mmo_log_help1");
    EXPECT_EQ(t.BuiltinKeys[110], "lang_ComIsClose");
    EXPECT_EQ(t.BuiltinKeys[119], "lang_About_Email");  // the main window's rows end here
    EXPECT_EQ(t.BuiltinKeys.back(), "lang_Change_SameIp");  // fleet work's rows follow them
}

// Compares whole texts in both languages, so every character, including spacing, full-width
// punctuation and the "///" sequences, must stay exactly as written.
TEST(BuiltinTexts, ExactTexts) {
    TLangList t = Builtins();
    struct Case {
        const char* key;
        const char* chinese;
        const char* english;
    };
    // lang_Menu_lang gives the name of the other language: "English" in Chinese mode and "中文" in
    // English mode.
    const Case cases[] = {
        {"lang_Menu_File", "文 件", "File"},
        {"lang_Menu_lang", "English", "中文"},
        {"lang_btn_More_Ture", "显示扩展功能区 》", "Show Expand functions 》"},
        {"lang_btn_More_False", "隐藏扩展功能区《", "Hide Expand functions《"},
        {"lang_grp_Special", "特殊功能", "Specail functions"},
        {"lang_About_SoftName", "名称：Brenik-Tavrix-Setup", "Name:  Brenik-Tavrix-Setup"},
        {"lang_mmo_log_help4", "3、鼠标悬停有提示，您还可以通过以下方式寻求帮助",
         "3.MouseOver display hints"},
        {"lang_Ts_DidNotSearch",
         "没搜到模块么？请排查以下情况: ①将CFG引脚悬空或拉高，不能接地。  "
         "②模块供电，连到计算机所在的局域网内，或通过网线直连电脑（交叉直连网线均可）",
         "did not search module? Please check:①Leave CFG pin should be free.   ②power on "
         "module and use network cable to connect it to your PC or in same LAN，both accross or "
         "straight cable are ok"},
        {"lang_Hint_Gateway",
         "模块默认网关，可以参看你电脑的网关IP，///"
         "一般是192.168.0.1，192.168.1.1，192.168.0.254这类。",
         "Default Gateway in your lan, ///you can look at pc's default getway, ///it should be "
         "like 192.168.0.1"},
        {"lang_Ts_NetSetOk1", "设备(MAC：", "The param of Device which MAC is "},
        {"lang_Ts_ComRcvTimeOut",
         "从串口接收数据超时，操作失败，请检查连接是否正确，模块是否已经进入配置模式，选择的COM口号"
         "是"
         "否正确，点击“通过串口操作”旁边的问号获取更多信息。",
         "Time out when wait COM port answer, please check cable, CFG jumper, COM port, or click "
         "the question mark near operation Through the serial port for more information."},
    };
    // Each key is looked up twice on the same table, and the Text helper switches IsChinese
    // between the two lookups.
    for (const auto& c : cases) {
        EXPECT_EQ(Text(t, c.key, true), c.chinese) << c.key;
        EXPECT_EQ(Text(t, c.key, false), c.english) << c.key;
    }
}

TEST(BuiltinTexts, ContactRowsFollowTheirForm) {
    TLangList t = Builtins();
    auto zh = [&](const char* k) { return Text(t, k, true); };
    auto en = [&](const char* k) { return Text(t, k, false); };
    for (const char* k : {"lang_Menu_LastVersion", "lang_About_Website"}) {
        EXPECT_EQ(zh(k).rfind("https://", 0), 0u) << k;
        EXPECT_EQ(en(k).rfind("https://", 0), 0u) << k;
        EXPECT_NE(zh(k), en(k)) << k;
    }
    // The support rows are built from the contact helpers, so a change to the contact data changes
    // these texts; English help5 is empty.
    EXPECT_EQ(zh("lang_mmo_log_help5"), "技术支持：" + contact::Tel() + " " + contact::WebsiteZh());
    EXPECT_EQ(en("lang_mmo_log_help5"), "");
    EXPECT_EQ(zh("lang_mmo_log_help6"),
              "企业QQ:" + std::string(contact::kImNumber) + " 邮箱：" + contact::Email());
    EXPECT_EQ(en("lang_mmo_log_help6"), "Any question, Email to " + contact::Email());
    EXPECT_EQ(zh("lang_About_Description").rfind("说明：", 0), 0u);
    EXPECT_EQ(en("lang_About_Description").rfind("Instruction:  ", 0), 0u);
    // "Instruction:" is 12 characters, so indices 12 and 13 hold the two spaces and index 14 must
    // be the first character of text, meaning exactly two spaces.
    EXPECT_NE(en("lang_About_Description")[14], ' ');
    EXPECT_EQ(zh("lang_About_Tel"), en("lang_About_Tel"));
    EXPECT_EQ(zh("lang_About_Email"), en("lang_About_Email"));
    EXPECT_NE(zh("lang_About_Email").find("@example."), std::string::npos);
}

// A key matches whatever its letter case, a Chinese text matches only exactly, and an English text
// matches in any case; the text of the other language is returned, and input that matches nothing
// comes back unchanged.
TEST(Lookup, BuiltinLayerRules) {
    TLangList t = Builtins();
    struct Case {
        const char* text;
        bool chinese;
        const char* want;
    };
    const Case cases[] = {
        {"lang_Main_Title", false, "Brenik-Tavrix-Setup"},
        {"LANG_MAIN_TITLE", false, "Brenik-Tavrix-Setup"},
        {"lang_menu_file", true, "文 件"},
        {"lang_No_Such_Key", true, "lang_No_Such_Key"},
        {"lang_No_Such_Key", false, "lang_No_Such_Key"},
        // Found through the Chinese text; the first matching row decides.
        {"通过网络搜索", false, "Search Via LAN"},
        {"恢复出厂设置", false, "Factory Reset"},
        // Found through the English text, in any letter case.
        {"Search in LAN", true, "通过网络搜索"},
        {"sEARCH iN lan", true, "通过网络搜索"},
        {"file", true, "文 件"},
        // Chinese compares exactly: a different character is not a match.
        {"通过网络搜", false, "通过网络搜"},
        // A built-in "///" stays as it is.
        {"lang_Hint_ModulePort", false,
         "When work at UDP mod or TCP Server mode,/// module will listen this port."},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(t, c.text, c.chinese), c.want) << c.text;
}

// LangText reads through a process-wide pointer and returns the key when no table is installed;
// the pointer is cleared at the end because t is destroyed when the test ends.
TEST(Lookup, LangTextUsesTheInstalledTable) {
    SetLanguageTable(nullptr);
    EXPECT_EQ(LangText("lang_Menu_File"), "lang_Menu_File");
    TLangList t = Builtins();
    SetLanguageTable(&t);
    // The flag is changed after the table is installed and still takes effect, so LangText reads
    // the table at each call.
    t.IsChinese = false;
    EXPECT_EQ(LangText("lang_Menu_File"), "File");
    t.IsChinese = true;
    EXPECT_EQ(LangText("lang_Menu_File"), "文 件");
    SetLanguageTable(nullptr);
}

// The first of LC_ALL, LC_MESSAGES and LANG with a non-empty value decides, and only a value
// starting with lowercase "zh" counts as Chinese: "C" in LC_ALL wins over later zh values, and
// "ZH_cn" is not Chinese.
TEST(SystemLanguage, FirstNonEmptyLocaleVariableDecides) {
    struct Case {
        const char *all, *messages, *lang;
        bool chinese;
    };
    const Case cases[] = {
        {"", "", "zh_CN.UTF-8", true},
        {"", "", "en_US.UTF-8", false},
        {"zh_TW.Big5", "", "en_US.UTF-8", true},
        {"", "en_GB.UTF-8", "zh_CN.UTF-8", false},
        {"", "zh_CN.GBK", "en_US", true},
        {"C", "zh_CN", "zh_CN", false},
        {"", "", "", false},
        {"", "", "ZH_cn", false},
    };
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string saved[3];
    bool had[3];
    // Saves the three variables first; had[] separates an unset variable from an empty one so that
    // each can be restored in the same form.
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        if (had[i]) saved[i] = v;
    }
    for (const auto& c : cases) {
        const char* values[] = {c.all, c.messages, c.lang};
        // setenv with an empty string leaves the variable set but empty, and the lookup skips it
        // just as it skips a missing one.
        for (int i = 0; i < 3; ++i) setenv(names[i], values[i], 1);
        EXPECT_EQ(SystemIsChinese(), c.chinese) << c.all << "/" << c.messages << "/" << c.lang;
    }
    // Variables that are actually unset, not just empty, also fall through to LANG.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "zh_SG", 1);
    EXPECT_TRUE(SystemIsChinese());
    // Restores the caller's environment so that later tests in the process see the original
    // locale.
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

TEST(Gbk, ConvertsBothWaysAndReplacesWhatDoesNotConvert) {
    EXPECT_EQ(Utf8ToGbk("中文，①"), "\xD6\xD0\xCE\xC4\xA3\xAC\xA2\xD9");
    EXPECT_EQ(GbkToUtf8("\xD6\xD0\xCE\xC4\xA3\xAC\xA2\xD9"), "中文，①");
    // A GBK character whose second byte is the bar.
    EXPECT_EQ(GbkToUtf8("\x81\x7C"), "亅");
    // Invalid bytes become U+FFFD one by one; the characters around them are kept.
    EXPECT_EQ(GbkToUtf8("a\xFF\xD6\xD0"
                        "b\x81"),
              "a\xEF\xBF\xBD中b\xEF\xBF\xBD");
    // An embedded NUL survives the conversion because the string_view carries its own length
    // instead of stopping at the zero byte.
    EXPECT_EQ(GbkToUtf8(std::string_view("x\0y", 3)), std::string("x\0y", 3));
    // No GBK form, or not UTF-8 at all: '?'.
    EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x98\x80"
                        "b"),
              "a?b");
    EXPECT_EQ(Utf8ToGbk("a\xC3"
                        "b\x80"),
              "a?b?");
    // A four-byte UTF-8 character has no GBK form, so FitsGbk rejects it, while ASCII mixed with
    // common Chinese passes.
    EXPECT_FALSE(FitsGbk("\xF0\x9F\x98\x80"));
    EXPECT_TRUE(FitsGbk("ASCII 中文"));
}
