// The ArtPoll we send and the ArtPollReplies of nodes, byte by byte.
#include "dmx/artnet_poll.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/artnet_reply_builder.h"

namespace tarvolin {
namespace {

using test::BuildTestPollReply;
using test::ReplyFields;

TEST(ArtPoll, AsksOnceWithoutDiagnostics) {
    ArtPollPacket p{};
    ASSERT_EQ(BuildArtPoll(p), 14u);
    EXPECT_EQ(std::memcmp(p.data(), "Art-Net\0", 8), 0);
    EXPECT_EQ(p[8], 0x00);  // OpPoll 0x2000, low byte first
    EXPECT_EQ(p[9], 0x20);
    EXPECT_EQ(p[10], 0);  // protocol version 14, high byte first
    EXPECT_EQ(p[11], 14);
    EXPECT_EQ(p[12], 0);
    EXPECT_EQ(p[13], 0);
}

TEST(ArtPollReply, NameAddressAndPortAddressesOfEachPort) {
    ReplyFields f;
    f.ip = {192, 168, 1, 40};
    f.net = 0x81;     // the top bit is not part of the net
    f.subNet = 0x12;  // nor the high nibble of the sub-net
    f.portTypes = {0x80, 0xC0, 0x40, 0x05};
    f.swOut = {0x03, 0x14, 0x00, 0x09};
    f.swIn = {0x00, 0x07, 0x0A, 0x00};
    f.bindIndex = 2;
    ArtNetNode node;
    const auto bytes = BuildTestPollReply(f);
    ASSERT_TRUE(ParseArtPollReply(bytes.data(), bytes.size(), node));
    EXPECT_EQ(node.address, 0xC0A80128u);
    EXPECT_EQ(node.shortName, "Stage left");
    EXPECT_EQ(node.longName, "Stage left node, 4 ports");
    EXPECT_EQ(node.report, "#0001 [0000] ok");
    EXPECT_EQ(node.bindIndex, 2);
    ASSERT_EQ(node.ports.size(), 4u);
    const struct {
        bool out, in;
        const char* outAddress;
        const char* inAddress;
    } expected[] = {{true, false, "1.2.3", "1.2.0"},
                    {true, true, "1.2.4", "1.2.7"},
                    {false, true, "1.2.0", "1.2.10"},
                    {false, false, "1.2.9", "1.2.0"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(node.ports[i].index, i);
        EXPECT_EQ(node.ports[i].canOutput, expected[i].out) << i;
        EXPECT_EQ(node.ports[i].canInput, expected[i].in) << i;
        EXPECT_EQ(FormatNetSubUni(node.ports[i].outputAddress), expected[i].outAddress) << i;
        EXPECT_EQ(FormatNetSubUni(node.ports[i].inputAddress), expected[i].inAddress) << i;
    }
    EXPECT_EQ(node.ports[1].outputAddress.portAddress, 0x124);
}

TEST(ArtPollReply, NamesThatFillTheirFieldAndShortOlderReplies) {
    ReplyFields f;
    f.shortName = std::string(18, 'S');  // no room for a terminating zero
    f.longName = std::string(64, 'L');
    f.numPorts = 300;  // more than a reply holds: four are read
    f.size = 207;      // before bind indexes existed
    ArtNetNode node;
    const auto bytes = BuildTestPollReply(f);
    ASSERT_TRUE(ParseArtPollReply(bytes.data(), bytes.size(), node));
    EXPECT_EQ(node.shortName, std::string(18, 'S'));
    EXPECT_EQ(node.longName, std::string(64, 'L'));
    EXPECT_EQ(node.bindIndex, 0);
    EXPECT_EQ(node.ports.size(), 4u);
}

TEST(ArtPollReply, OtherPacketsAreNotReplies) {
    const auto reply = BuildTestPollReply({});
    ArtNetNode node;
    node.shortName = "untouched";
    auto poll = reply;
    poll[9] = 0x20;  // OpPoll
    auto notArtNet = reply;
    notArtNet[0] = 'X';
    EXPECT_FALSE(ParseArtPollReply(poll.data(), poll.size(), node));
    EXPECT_FALSE(ParseArtPollReply(notArtNet.data(), notArtNet.size(), node));
    EXPECT_FALSE(ParseArtPollReply(reply.data(), 193, node));  // cut inside the port fields
    EXPECT_EQ(node.shortName, "untouched");
    EXPECT_TRUE(ParseArtPollReply(reply.data(), 194, node));
}

}  // namespace
}  // namespace tarvolin
