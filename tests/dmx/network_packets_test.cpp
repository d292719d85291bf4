// Art-Net and E1.31 packets byte by byte, and how an output sends, fails and stops.
#include "dmx/network_packets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "dmx/network_output.h"

namespace tarvolin {
namespace {

// Values go up by 7 per channel and wrap at 256: channel index 36 holds 253 and index 37 holds 260
// - 256 = 4. Neighbours therefore differ, so data copied one slot too early or too late does not
// compare equal.
DmxUniverse rampFrame() {
    DmxUniverse f{};
    for (int i = 0; i < kDmxChannels; ++i)
        f[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return f;
}

// Reads a 16-bit field with its high byte first, so the bytes 0x02 0x00 give 512. OpDmx is the
// field stored the other way round, which is why the Art-Net test checks its two bytes one at a
// time.
std::uint16_t be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

TEST(ArtDmx, HeaderAndDataOfAFullUniverse) {
    ArtDmxPacket p{};
    const DmxUniverse f = rampFrame();
    // Net 3, sub-net 2, universe 5.
    const std::size_t size = BuildArtDmx(p, ArtNetAddress{0x325}, 42, f.data(), 512);
    // 18 header bytes plus 512 channels.
    ASSERT_EQ(size, 530u);
    // The compare covers 8 bytes because the terminating zero is part of the packet id.
    EXPECT_EQ(std::memcmp(p.data(), "Art-Net\0", 8), 0);
    EXPECT_EQ(p[8], 0x00);  // OpDmx 0x5000, little-endian
    EXPECT_EQ(p[9], 0x50);
    EXPECT_EQ(be16(&p[10]), 14);  // protocol version
    EXPECT_EQ(p[12], 42);
    EXPECT_EQ(p[14], 0x25);  // sub-net << 4 | universe
    EXPECT_EQ(p[15], 0x03);  // net
    EXPECT_EQ(be16(&p[16]), 512);
    EXPECT_EQ(std::memcmp(p.data() + 18, f.data(), 512), 0);
}

TEST(ArtDmx, DataLengthIsEvenAndAtLeastTwo) {
    struct Case {
        // Odd counts are rounded up to the next even length, 3 to 4 and 255 to 256. A count of 600
        // is cut to 512, the size of the frame it is read from.
        std::size_t channels, length;
    } cases[] = {{1, 2}, {2, 2}, {3, 4}, {255, 256}, {256, 256}, {511, 512}, {600, 512}};
    const DmxUniverse f = rampFrame();
    for (const Case& c : cases) {
        ArtDmxPacket p;
        // Filling the packet with a non-zero value first shows whether the builder writes the
        // padding byte itself; a byte it left alone would still read 0xEE.
        p.fill(0xEE);
        const std::size_t size = BuildArtDmx(p, {}, 1, f.data(), c.channels);
        EXPECT_EQ(size, 18 + c.length) << c.channels;
        EXPECT_EQ(be16(&p[16]), c.length) << c.channels;
        // True for the odd counts only. With 255 channels the length is 256, so the padding is the
        // last byte, p[18 + 255]. The 600 case is longer than its length and has no padding.
        if (c.channels < c.length) {
            EXPECT_EQ(p[18 + c.length - 1], 0) << "padding of " << c.channels;
        }
    }
}

TEST(SacnData, LayersOfAFullUniverse) {
    SacnPacket p{};
    SacnSource source;
    // Sixteen different bytes, 0xA0 to 0xAF, so a component id that is shifted or cut short does
    // not match.
    for (int i = 0; i < 16; ++i)
        source.cid[i] = static_cast<std::uint8_t>(0xA0 + i);
    source.priority = 150;
    const DmxUniverse f = rampFrame();
    const std::size_t size = BuildSacnData(p, source, 0x1234, 9, false, f.data(), 512);
    // 126 bytes come before the first channel, the start code being the last of them, and 126 +
    // 512 = 638.
    ASSERT_EQ(size, 638u);
    EXPECT_EQ(be16(&p[0]), 0x0010);
    EXPECT_EQ(std::memcmp(p.data() + 4, "ASC-E1.17\0\0\0", 12), 0);
    // The top four bits are the flags 0x7 and the low twelve the length, counted from this field
    // to the end of the packet: 638 - 16 = 622, or 0x26E, gives 0x726E. The two inner layers at 38
    // and 115 follow the same rule, so a change in size moves all three.
    EXPECT_EQ(be16(&p[16]), 0x7000 | (638 - 16));
    EXPECT_EQ(p[21], 0x04);
    EXPECT_EQ(std::memcmp(p.data() + 22, source.cid.data(), 16), 0);
    EXPECT_EQ(be16(&p[38]), 0x7000 | (638 - 38));
    EXPECT_EQ(p[43], 0x02);
    // The test sets no source name, so this is the default one. Comparing it as a C string also
    // needs a zero after the name.
    EXPECT_STREQ(reinterpret_cast<const char*>(p.data() + 44), "Tarvolin");
    EXPECT_EQ(p[108], 150);
    EXPECT_EQ(p[111], 9);
    EXPECT_EQ(p[112], 0);
    EXPECT_EQ(be16(&p[113]), 0x1234);
    EXPECT_EQ(be16(&p[115]), 0x7000 | (638 - 115));
    EXPECT_EQ(p[117], 0x02);
    EXPECT_EQ(p[118], 0xA1);
    EXPECT_EQ(be16(&p[121]), 1);
    // The count includes the start code, so it is one more than the 512 channels.
    EXPECT_EQ(be16(&p[123]), 513);
    EXPECT_EQ(p[125], 0);  // start code
    EXPECT_EQ(std::memcmp(p.data() + 126, f.data(), 512), 0);
}

TEST(SacnData, TerminationOptionAndPriorityLimit) {
    SacnPacket p{};
    SacnSource source;
    source.priority = 255;
    const DmxUniverse f{};
    BuildSacnData(p, source, 1, 0, true, f.data(), 512);
    EXPECT_EQ(p[112], 0x40);
    // E1.31 allows priorities from 0 to 200; the 255 set above is lowered to the limit and not
    // wrapped or refused.
    EXPECT_EQ(p[108], 200);
}

TEST(SacnData, MulticastGroupOfAUniverse) {
    // The group is 239.255.high.low with the universe in the last two bytes, as a number whose top
    // byte is 239. Universe 0x1234 becomes 239.255.18.52.
    EXPECT_EQ(SacnMulticastGroup(1), (239u << 24) | (255u << 16) | 1u);
    EXPECT_EQ(SacnMulticastGroup(0x1234), (239u << 24) | (255u << 16) | 0x1234u);
}

// Records what the output hands to the network and fails on demand.
class RecordingSender final : public UdpSender {
public:
    struct Datagram {
        UdpEndpoint to;
        std::vector<std::uint8_t> bytes;
    };
    // Both pointers lead to members of the fixture. The sender itself is handed over to the
    // output, so this is how a test still reads the datagrams and switches failures on and off
    // later.
    std::deque<Datagram>* sent;
    int* failWith;
    explicit RecordingSender(std::deque<Datagram>* s, int* f) : sent(s), failWith(f) {}
    std::string open() override { return ""; }
    int send(const UdpEndpoint& to, const std::uint8_t* data, std::size_t size) override {
        // A non-zero value is returned as the error, and the datagram is not recorded, so `sent`
        // holds successful sends only.
        if (*failWith)
            return *failWith;
        sent->push_back({to, std::vector<std::uint8_t>(data, data + size)});
        return 0;
    }
    void close() override {}
};

class NetworkOutputTest : public ::testing::Test {
protected:
    std::string addOutput(NetworkProtocol protocol, const std::string& target, int first = 1,
                          int count = 512) {
        NetworkOutputConfig config;
        // A target that does not parse ends here with its reason. Otherwise the caller gets what
        // add() returns, so both kinds of refusal arrive the same way.
        std::string error = NetworkOutputConfig::Parse(protocol, target, config);
        if (!error.empty())
            return error;
        config.firstChannel = first;
        config.channelCount = count;
        return outputs.add(
            config, [this](const std::string& m) { log.push_back(m); },
            std::make_unique<RecordingSender>(&sent, &failWith));
    }
    std::deque<RecordingSender::Datagram> sent;
    int failWith = 0;
    std::vector<std::string> log;
    // Declared last and so destroyed first: the senders and the log callback inside it refer to
    // the members above.
    NetworkOutputs outputs;
};

TEST_F(NetworkOutputTest, ArtNetSequenceRunsFrom1To255AndWrapsTo1) {
    ASSERT_EQ(addOutput(NetworkProtocol::ArtNet, "127.0.0.1:7"), "");
    const DmxUniverse f = rampFrame();
    // 256 sends are one more than the 255 numbers in use. Index 254 carries 255, and index 255
    // starts again at 1, since 0 in Art-Net means that the sequence is not used.
    for (int i = 0; i < 256; ++i)
        outputs.send(f);
    ASSERT_EQ(sent.size(), 256u);
    EXPECT_EQ(sent[0].bytes[12], 1);
    EXPECT_EQ(sent[254].bytes[12], 255);
    EXPECT_EQ(sent[255].bytes[12], 1);
    EXPECT_EQ(sent[0].to.port, kArtNetPort);
    EXPECT_EQ(sent[0].to.address, 0x7F000001u);
    EXPECT_EQ(sent[0].bytes[14], 7);
}

TEST_F(NetworkOutputTest, SacnSequenceWrapsTo0AndStopSendsThreeTerminations) {
    ASSERT_EQ(addOutput(NetworkProtocol::Sacn, "multicast:3"), "");
    const DmxUniverse f = rampFrame();
    for (int i = 0; i < 256; ++i)
        outputs.send(f);
    // Numbering starts at 1 here too, but 0 is an ordinary number in sACN, so 255 is followed by
    // 0.
    EXPECT_EQ(sent[254].bytes[111], 255);
    EXPECT_EQ(sent[255].bytes[111], 0);
    EXPECT_EQ(sent[0].to.address, SacnMulticastGroup(3));
    EXPECT_EQ(sent[0].to.port, kSacnPort);
    outputs.stop();
    ASSERT_EQ(sent.size(), 259u);
    for (std::size_t i = 256; i < 259; ++i)
        EXPECT_EQ(sent[i].bytes[112], 0x40) << i;
    outputs.send(f);  // a stopped output stays silent
    EXPECT_EQ(sent.size(), 259u);
}

TEST_F(NetworkOutputTest, SendsItsWindowOfTheFrame) {
    // Channels count from 1: the window 257 to 512 starts at byte 256 of the frame.
    ASSERT_EQ(addOutput(NetworkProtocol::ArtNet, "127.0.0.1", 257, 256), "");
    const DmxUniverse f = rampFrame();
    outputs.send(f);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(be16(&sent[0].bytes[16]), 256);
    EXPECT_EQ(std::memcmp(sent[0].bytes.data() + 18, f.data() + 256, 256), 0);
}

TEST_F(NetworkOutputTest, AFailingReceiverIsLoggedOnceUntilItWorksAgain) {
    ASSERT_EQ(addOutput(NetworkProtocol::ArtNet, "127.0.0.1"), "");
    const DmxUniverse f{};
    failWith = ENETUNREACH;
    for (int i = 0; i < 100; ++i)
        outputs.send(f);
    // The first of the 100 failures writes a line and the other 99 are silent, though
    // sendFailures() counts them all. The first success afterwards adds the second line, and the
    // success after that adds none.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("still trying"), std::string::npos);
    failWith = 0;
    outputs.send(f);
    outputs.send(f);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(outputs.outputs()[0]->sendFailures(), 100u);
}

TEST_F(NetworkOutputTest, BadTargetsAreRefusedWithAReason) {
    struct Case {
        NetworkProtocol protocol;
        const char* target;
        const char* reason;
    } cases[] = {
        {NetworkProtocol::ArtNet, "10.0.0.1:32768", "0..32767"},
        {NetworkProtocol::ArtNet, "multicast", "no multicast"},
        {NetworkProtocol::Sacn, "multicast:0", "1..63999"},
        {NetworkProtocol::Sacn, "10.0.0.1:x", "1..63999"},
        {NetworkProtocol::Sacn, ":5", "no receiver"},
        {NetworkProtocol::ArtNet, "no-such-host.invalid", "cannot find"},
    };
    // Each reason is a fragment to be found in the message, so the rest of the wording may change.
    // Names under .invalid are reserved and do not resolve, which makes the last case independent
    // of the network.
    for (const Case& c : cases) {
        const std::string error = addOutput(c.protocol, c.target);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.target << ": " << error;
    }
}

TEST(SacnCid, IsARandomVersion4Uuid) {
    const SacnCid a = GenerateSacnCid();
    const SacnCid b = GenerateSacnCid();
    EXPECT_NE(a, b);
    // The upper half of byte 6 holds the UUID version, and the top two bits of byte 8 are binary
    // 10 for the variant, so byte 8 lies between 0x80 and 0xBF.
    EXPECT_EQ(a[6] >> 4, 4);
    EXPECT_EQ(a[8] >> 6, 2);
}

}  // namespace
}  // namespace tarvolin
