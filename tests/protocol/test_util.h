#pragma once

#include <cstdint>
#include <string>

#include "protocol/encoding.h"
#include "protocol/params.h"

namespace brenik::test {

// "C9 00 A8" -> bytes; the test data is always well formed.
inline Bytes Hex(const std::string& text) {
    return *HexTextToBytes(text);
}

// The factory defaults as a value: TCP client 192.168.0.7/255.255.255.0, gateway and
// destination 192.168.0.201, 115200 8N1, module port 20108, destination port 8234, ID 0,
// RS485 and RFC2217 on.
inline TModuleParams DocumentedDefaults() {
    TModuleParams p;
    p.DeIP = {201, 0, 168, 192};
    p.DePort = 8234;
    p.ModuleIP = {7, 0, 168, 192};
    p.ModulePort = 20108;
    p.Gateway = {201, 0, 168, 192};
    p.ModuleWork = 1;
    p.BaudRate = 115200;
    p.P = 0;
    p.D = 3;
    p.S = 0;
    p.ID = 0;
    p.RS485 = true;
    p.RFC2217 = true;
    p.Mask = {0, 255, 255, 255};
    return p;
}

// A valid parameter set drawn from `seed` (a linear congruential sequence; the seed advances).
inline TModuleParams RandomValidParams(std::uint32_t& seed) {
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    TModuleParams p;
    for (auto* ip : {&p.DeIP, &p.ModuleIP, &p.Gateway, &p.Mask})
        for (auto& b : *ip) b = static_cast<std::uint8_t>(next());
    p.DePort = static_cast<std::uint16_t>(next());
    p.ModulePort = static_cast<std::uint16_t>(next());
    p.ModuleWork = static_cast<std::uint8_t>(next() % 4);
    p.BaudRate = next() & 0xFFFFFF;
    p.P = static_cast<std::uint8_t>(next() % 5);
    p.D = static_cast<std::uint8_t>(next() % 4);
    p.S = static_cast<std::uint8_t>(next() % 2);
    p.ID = static_cast<std::uint16_t>(next());
    p.SetFlags(DecodeFlags(static_cast<std::uint8_t>(next())));
    return p;
}

}  // namespace brenik::test
