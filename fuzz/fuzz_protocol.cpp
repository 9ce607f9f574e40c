// Decoders and text parsers of the protocol and the form conversion on arbitrary input:
// nothing may crash, and what decodes must encode back to the same bytes where the encoding is
// exact.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "params/field_table.h"
#include "params/param_form.h"
#include "protocol/frames.h"

using namespace brenik;

namespace {

// One field's control value from `from` into `to`.
void CopyField(const ParamField& f, const ParamForm& from, ParamForm& to) {
    if (f.text) to.*f.text = from.*f.text;
    if (f.index) to.*f.index = from.*f.index;
    if (f.check) to.*f.check = from.*f.check;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteView b(data, size);
    std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto r = DecodeSearchReply(b)) {
        auto again = EncodeSearchReply(*r);
        // The line-settings byte drops bits 6-7, everything else is exact.
        for (std::size_t i = 0; i < again.size(); ++i)
            if (i != 27 && again[i] != data[i]) __builtin_trap();
        (void)r->MacText();
        (void)r->VersionText();
        (void)r->IpText();
    }
    (void)ParseComReply(b);
    (void)DecodeNetSetFrame(b);
    (void)DecodeComSetFrame(b);
    (void)IsComAck(b);
    (void)BytesToHexText(b);
    (void)HexTextToBytes(text);
    (void)MacTextToBytes(text);

    if (auto ip = IpTextToBytes(text)) {
        // Whatever parses prints as four octets that parse to the same field.
        auto back = IpTextToBytes(IpBytesToText(*ip));
        if (!back || *back != *ip) __builtin_trap();
    }
    if (size >= kParamBlockLen) {
        TModuleParams p = DecodeParamBlock(b);
        ParamForm f = ShowParams(p);
        if (auto q = ReadParamsFromControls(f).params) {
            if (EncodeParamBlock(*q) != EncodeParamBlock(p)) __builtin_trap();
        }
    }
    // A form whose texts come from the input.
    ParamForm form = LoadDefaultParams();
    form.DeIP = std::string(text.substr(0, size / 2));
    form.BaudRate = std::string(text.substr(size / 2));
    if (auto params = ReadParamsFromControls(form).params) {
        if (auto mac = MacBytesFromText(text.substr(0, 12)))
            (void)BuildNetSetFrame(*mac, *params, text.substr(0, 6));
        (void)BuildComSetFrame(*params);
    }

    // Every field of the form from the input, as a user could type and pick them: a failure
    // names a field whose value fails on its own while every field before it converts, and
    // what converts shows as texts that convert to the same values.
    FuzzedDataProvider in(data, size);
    ParamForm typed;
    for (std::string* t : {&typed.ModuleIP, &typed.Mask, &typed.Gateway, &typed.BaudRate,
                           &typed.ModulePort, &typed.DeIP, &typed.DePort, &typed.ID})
        *t = in.ConsumeBool() ? in.ConsumeRandomLengthString(20) : *t;
    typed.ModuleWork = in.ConsumeIntegralInRange<int>(-2, 300);
    typed.P = in.ConsumeIntegralInRange<int>(-2, 6);
    typed.D = in.ConsumeIntegralInRange<int>(-2, 5);
    typed.S = in.ConsumeIntegralInRange<int>(-2, 3);
    const FormRead read = ReadParamsFromControls(typed);
    if (read.ok() == (read.failed != nullptr)) __builtin_trap();
    if (read.failed) {
        ParamForm alone = LoadDefaultParams();
        CopyField(*read.failed, typed, alone);
        if (ReadParamsFromControls(alone).failed != read.failed) __builtin_trap();
        ParamForm before = LoadDefaultParams();
        for (std::size_t i : kBlockOrder) {
            if (&kParamFields[i] == read.failed) break;
            CopyField(kParamFields[i], typed, before);
        }
        if (!ReadParamsFromControls(before).ok()) __builtin_trap();
    }
    const auto& converted = read.params;
    if (converted && typed.ModuleWork < 4) {
        auto again = ReadParamsFromControls(ShowParams(*converted)).params;
        if (!again || *again != *converted) __builtin_trap();
    }
    if (converted && typed.ID.empty()) __builtin_trap();  // an empty ID never converts
    if (converted && !BuildNetSetFrame({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}, *converted, "482913"))
        __builtin_trap();
    const std::uint32_t max = in.ConsumeIntegral<std::uint32_t>();
    const std::string digits = in.ConsumeRandomLengthString(16);
    if (auto v = ParseDecimal(digits, max)) {
        if (*v > max || std::to_string(*v).size() > digits.size()) __builtin_trap();
    }
    return 0;
}
