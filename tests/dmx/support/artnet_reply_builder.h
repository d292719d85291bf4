// Hand-built ArtPollReply packets, laid out field by field as a node sends them, for the tests
// that read them and the test responders that answer our ArtPoll.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tarvolin::test {

struct ReplyFields {
    std::array<std::uint8_t, 4> ip{10, 0, 0, 5};
    std::string shortName = "Stage left";
    std::string longName = "Stage left node, 4 ports";
    std::string report = "#0001 [0000] ok";
    std::uint8_t net = 0, subNet = 0;
    std::uint16_t numPorts = 4;
    std::array<std::uint8_t, 4> portTypes{0x80, 0x80, 0x40, 0};
    std::array<std::uint8_t, 4> swIn{0, 0, 0, 0};
    std::array<std::uint8_t, 4> swOut{0, 0, 0, 0};
    std::uint8_t bindIndex = 1;
    std::size_t size = 239;  // Art-Net 4's full reply
};

inline std::vector<std::uint8_t> BuildTestPollReply(const ReplyFields& f) {
    std::vector<std::uint8_t> p(f.size, 0);
    const auto put = [&](std::size_t at, const std::string& text, std::size_t room) {
        std::memcpy(p.data() + at, text.data(), std::min(text.size(), room));
    };
    put(0, std::string("Art-Net\0", 8), 8);
    p[8] = 0x00;  // OpPollReply 0x2100, low byte first
    p[9] = 0x21;
    std::memcpy(p.data() + 10, f.ip.data(), 4);
    p[14] = 0x36;  // port 6454, low byte first
    p[15] = 0x19;
    p[18] = f.net;
    p[19] = f.subNet;
    put(26, f.shortName, 18);
    put(44, f.longName, 64);
    put(108, f.report, 64);
    p[172] = static_cast<std::uint8_t>(f.numPorts >> 8);
    p[173] = static_cast<std::uint8_t>(f.numPorts);
    for (int i = 0; i < 4; ++i) {
        p[174 + i] = f.portTypes[i];
        p[186 + i] = f.swIn[i];
        p[190 + i] = f.swOut[i];
    }
    if (p.size() > 211)
        p[211] = f.bindIndex;
    return p;
}

}  // namespace tarvolin::test
