// Decoders and text parsers of the protocol on arbitrary input: nothing may crash, and what
// decodes must encode back to the same bytes where the encoding is exact.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "protocol/frames.h"

using namespace brenik;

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
        if (auto q = ReadParamsFromControls(f)) {
            if (EncodeParamBlock(*q) != EncodeParamBlock(p)) __builtin_trap();
        }
    }
    // A form whose texts come from the input.
    ParamForm form = LoadDefaultParams();
    form.DeIP = std::string(text.substr(0, size / 2));
    form.BaudRate = std::string(text.substr(size / 2));
    (void)BuildNetSetFrame(text.substr(0, 12), form);
    (void)BuildComSetFrame(form);

    // Every field of the form from the input, as a user could type and pick them: the
    // conversion and the field check agree, and what converts shows as texts that convert to
    // the same values.
    FuzzedDataProvider in(data, size);
    ParamForm typed;
    for (std::string* t : {&typed.ModuleIP, &typed.Mask, &typed.Gateway, &typed.BaudRate,
                           &typed.ModulePort, &typed.DeIP, &typed.DePort, &typed.ID})
        *t = in.ConsumeBool() ? in.ConsumeRandomLengthString(20) : *t;
    typed.ModuleWork = in.ConsumeIntegralInRange<int>(-2, 300);
    typed.P = in.ConsumeIntegralInRange<int>(-2, 6);
    typed.D = in.ConsumeIntegralInRange<int>(-2, 5);
    typed.S = in.ConsumeIntegralInRange<int>(-2, 3);
    auto converted = ReadParamsFromControls(typed);
    if (converted.has_value() != FirstInvalidField(typed).empty()) __builtin_trap();
    if (converted && typed.ModuleWork < 4) {
        auto again = ReadParamsFromControls(ShowParams(*converted));
        if (!again || *again != *converted) __builtin_trap();
    }
    if (BuildNetSetFrame("0123456789AB", typed).ok() != (converted && !typed.ID.empty()))
        __builtin_trap();
    const std::uint32_t max = in.ConsumeIntegral<std::uint32_t>();
    const std::string digits = in.ConsumeRandomLengthString(16);
    if (auto v = ParseDecimal(digits, max)) {
        if (*v > max || std::to_string(*v).size() > digits.size()) __builtin_trap();
    }
    return 0;
}
