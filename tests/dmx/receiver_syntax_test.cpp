// Every way a receiver can be written for --artnet/--sacn and in a kept settings line, accepted
// or refused, with what it reads as or the message the user sees.
#include "dmx/network_target.h"

#include <gtest/gtest.h>

#include "dmx/network_settings.h"

namespace tarvolin {
namespace {

// Tables of written forms drive these tests, one row per case, with the row's text printed when a
// check fails. ParseNetworkTarget is checked on the receiver text alone, both for what it yields
// and for the exact message when it refuses. ParseNetworkOutput and FormatNetworkOutput are
// checked on whole settings lines, which add a protocol name in front and a channel window behind.
// The last test covers the description a parsed output gives of itself. An empty returned string
// means the text was accepted.
constexpr auto Art = NetworkProtocol::ArtNet;
constexpr auto Sacn = NetworkProtocol::Sacn;
constexpr auto Ola = NetworkProtocol::Ola;

// One text and the target it must parse to. An OLA row expects an empty host, since its text is a
// universe and nothing else.
struct Accepted {
    NetworkProtocol protocol;
    const char* text;
    const char* host;
    // 0 when the text names no port.
    int port;
    // The value after defaults and conversion: a text without a universe gives 0 for Art-Net and 1
    // for sACN.
    int universe;
};

const Accepted kAccepted[] = {
    {Art, "10.0.0.5", "10.0.0.5", 0, 0},
    {Art, "10.0.0.5/3", "10.0.0.5", 0, 3},
    {Art, "10.0.0.5/32767", "10.0.0.5", 0, 32767},
    {Art, "10.0.0.5/0.0.1", "10.0.0.5", 0, 1},
    {Art, "10.0.0.5/1.2.3", "10.0.0.5", 0, 0x123},
    {Art, "10.0.0.5/127.15.15", "10.0.0.5", 0, 32767},
    {Art, "127.0.0.1:6454/1", "127.0.0.1", 6454, 1},
    {Art, "127.0.0.1:6455/0.1.0", "127.0.0.1", 6455, 16},
    {Art, "stage-node:6454/0", "stage-node", 6454, 0},
    {Art, "10.255.255.255/2", "10.255.255.255", 0, 2},
    // The form of earlier versions and kept settings lines: the number is the universe.
    {Art, "10.0.0.5:17", "10.0.0.5", 0, 17},
    {Art, "127.0.0.1:6454", "127.0.0.1", 0, 6454},
    {Art, "stage-node:0.0.3", "stage-node", 0, 3},
    {Sacn, "10.0.0.2", "10.0.0.2", 0, 1},
    {Sacn, "multicast", "multicast", 0, 1},
    {Sacn, "multicast/7", "multicast", 0, 7},
    {Sacn, "multicast:5568/63999", "multicast", 5568, 63999},
    {Sacn, "10.0.0.2:9", "10.0.0.2", 0, 9},
    {Sacn, "receiver.local:5569/2", "receiver.local", 5569, 2},
    // OLA has no receiver: its universe alone, in the daemon's numbering.
    {Ola, "1", "", 0, 1},
    {Ola, "0", "", 0, 0},
    {Ola, "2147483647", "", 0, 2147483647},
};

TEST(NetworkTarget, AcceptedForms) {
    for (const Accepted& c : kAccepted) {
        // A new target for each row, so a field the parser left unset cannot pass on the value of
        // the row before.
        NetworkTarget t;
        EXPECT_EQ(ParseNetworkTarget(c.protocol, c.text, t), "") << c.text;
        EXPECT_EQ(t.host, c.host) << c.text;
        EXPECT_EQ(t.port, c.port) << c.text;
        EXPECT_EQ(t.universe, c.universe) << c.text;
    }
}

// The message is compared whole, so a change of wording in the parser has to be made here as well.
struct Refused {
    NetworkProtocol protocol;
    const char* text;
    const char* message;
};

const Refused kRefused[] = {
    {Art, "127.0.0.1:6454:1",
     "more than one ':' (an IPv6 address goes in brackets, a port before '/UNIVERSE') in "
     "'127.0.0.1:6454:1' (write HOST[:PORT][/UNIVERSE])"},
    {Art, "", "no receiver address in '' (write HOST[:PORT][/UNIVERSE])"},
    {Art, ":6454/1", "no receiver address in ':6454/1' (write HOST[:PORT][/UNIVERSE])"},
    {Art, "/1", "no receiver address in '/1' (write HOST[:PORT][/UNIVERSE])"},
    {Art, "::1", "no receiver address in '::1' (write HOST[:PORT][/UNIVERSE])"},
    {Art, "fe80::1",
     "more than one ':' (an IPv6 address goes in brackets, a port before '/UNIVERSE') in "
     "'fe80::1' (write HOST[:PORT][/UNIVERSE])"},
    {Art, "10.0.0.1:99999",
     "the Art-Net universe must be a port-address 0..32767 or Net.Sub.Uni (0..127.0..15.0..15), "
     "not '99999' in '10.0.0.1:99999'"},
    {Art, "10.0.0.1/32768",
     "the Art-Net universe must be a port-address 0..32767 or Net.Sub.Uni (0..127.0..15.0..15), "
     "not '32768' in '10.0.0.1/32768'"},
    {Art, "10.0.0.1/0.16.0",
     "the Art-Net universe must be a port-address 0..32767 or Net.Sub.Uni (0..127.0..15.0..15), "
     "not '0.16.0' in '10.0.0.1/0.16.0'"},
    {Art, "10.0.0.1/128.0.0",
     "the Art-Net universe must be a port-address 0..32767 or Net.Sub.Uni (0..127.0..15.0..15), "
     "not '128.0.0' in '10.0.0.1/128.0.0'"},
    {Art, "10.0.0.1/0.1",
     "the Art-Net universe must be a port-address 0..32767 or Net.Sub.Uni (0..127.0..15.0..15), "
     "not '0.1' in '10.0.0.1/0.1'"},
    {Art, "10.0.0.1/",
     "the Art-Net universe must be a port-address 0..32767 or Net.Sub.Uni (0..127.0..15.0..15), "
     "not '' in '10.0.0.1/'"},
    {Art, "10.0.0.1/-1",
     "the Art-Net universe must be a port-address 0..32767 or Net.Sub.Uni (0..127.0..15.0..15), "
     "not '-1' in '10.0.0.1/-1'"},
    {Art, "10.0.0.1/1x",
     "the Art-Net universe must be a port-address 0..32767 or Net.Sub.Uni (0..127.0..15.0..15), "
     "not '1x' in '10.0.0.1/1x'"},
    {Art, "10.0.0.1:0/1",
     "the port must be 1..65535, not '0' in '10.0.0.1:0/1' (write HOST[:PORT][/UNIVERSE])"},
    {Art, "10.0.0.1:65536/1",
     "the port must be 1..65535, not '65536' in '10.0.0.1:65536/1' (write "
     "HOST[:PORT][/UNIVERSE])"},
    {Art, "10.0.0.1:/1",
     "the port must be 1..65535, not '' in '10.0.0.1:/1' (write HOST[:PORT][/UNIVERSE])"},
    {Art, "10.0.0.1/1/2",
     "unexpected text after the universe in '10.0.0.1/1/2' (write HOST[:PORT][/UNIVERSE])"},
    {Art, "10.0.0.1/1:6454",
     "unexpected text after the universe in '10.0.0.1/1:6454' (write HOST[:PORT][/UNIVERSE])"},
    {Art, "10.0.0 .1/1",
     "a space or bracket in the address in '10.0.0 .1/1' (write HOST[:PORT][/UNIVERSE])"},
    {Art, "[::1]:6454/1", "Art-Net runs over IPv4 only, not '[::1]:6454/1'"},
    {Art, "[::1", "an unclosed '[' in '[::1' (write HOST[:PORT][/UNIVERSE])"},
    {Art, "[::1]x", "unexpected text after ']' in '[::1]x' (write HOST[:PORT][/UNIVERSE])"},
    {Art, "[]/1", "no receiver address in '[]/1' (write HOST[:PORT][/UNIVERSE])"},
    {Art, "multicast/1",
     "Art-Net has no multicast: give a node's address or a broadcast address, not "
     "'multicast/1'"},
    {Sacn, "multicast/0", "the sACN universe must be 1..63999, not '0' in 'multicast/0'"},
    {Sacn, "multicast:64000",
     "the sACN universe must be 1..63999, not '64000' in 'multicast:64000'"},
    {Sacn, "10.0.0.2/0.0.1", "the sACN universe must be 1..63999, not '0.0.1' in '10.0.0.2/0.0.1'"},
    {Sacn, "[fe80::1]:5568/1", "sACN over IPv6 is not supported yet: '[fe80::1]:5568/1'"},
    {Sacn, "[::1]:5568:1",
     "more than one ':' after the address in '[::1]:5568:1' (write "
     "HOST|multicast[:PORT][/UNIVERSE])"},
    {Ola, "", "the OLA universe must be 0..2147483647, not ''"},
    {Ola, "-1", "the OLA universe must be 0..2147483647, not '-1'"},
    {Ola, "2147483648", "the OLA universe must be 0..2147483647, not '2147483648'"},
    {Ola, "0.0.1", "the OLA universe must be 0..2147483647, not '0.0.1'"},
    {Ola, "localhost/1", "the OLA universe must be 0..2147483647, not 'localhost/1'"},
    {Ola, "1 ", "the OLA universe must be 0..2147483647, not '1 '"},
};

TEST(NetworkTarget, RefusedFormsSayWhyAndQuoteTheValue) {
    for (const Refused& c : kRefused) {
        NetworkTarget t;
        // A marker that must survive: a refused text may not leave a half-read host in the
        // caller's target.
        t.host = "untouched";
        EXPECT_EQ(ParseNetworkTarget(c.protocol, c.text, t), c.message) << c.text;
        EXPECT_EQ(t.host, "untouched") << c.text;
    }
}

// Kept settings lines written by earlier versions load as before; a port, which they could not
// keep, is written in the new form and read back.
TEST(NetworkTarget, SettingsLinesKeepTheirFormAndGainAPort) {
    // A line without a window gets the full one, 1 512, when written. Without a port the universe
    // is written after ':', the older form; with a port it has to follow '/', because a lone
    // number after ':' would be read back as the universe. Dotted universes are written as plain
    // numbers, so 0.1.0 becomes 16. The window is a first channel and a count: 257 256 ends at 257
    // + 256 - 1 = 512, the last channel there is.
    const struct {
        const char* line;
        const char* written;
    } lines[] = {
        {"artnet 10.0.0.5:17 257 256", "artnet 10.0.0.5:17 257 256"},
        {"sacn multicast:3", "sacn multicast:3 1 512"},
        {"artnet 10.0.0.5/0.0.3 1 512", "artnet 10.0.0.5:3 1 512"},
        {"artnet 127.0.0.1:6455/0.1.0 1 16", "artnet 127.0.0.1:6455/16 1 16"},
        {"sacn multicast:5569/7 2 10", "sacn multicast:5569/7 2 10"},
        {"ola 1 1 512", "ola 1 1 512"},
        {"ola 7", "ola 7 1 512"},
        {"ola 0 257 256", "ola 0 257 256"},
    };
    for (const auto& l : lines) {
        NetworkOutputConfig config;
        ASSERT_EQ(ParseNetworkOutput(l.line, config), "") << l.line;
        EXPECT_EQ(FormatNetworkOutput(config), l.written) << l.line;
        // Reading the written line back shows that the formatter's output is valid input and keeps
        // its meaning; the host and the window are covered by the text comparison above.
        NetworkOutputConfig again;
        ASSERT_EQ(ParseNetworkOutput(FormatNetworkOutput(config), again), "") << l.line;
        EXPECT_EQ(again.port, config.port) << l.line;
        EXPECT_EQ(again.universe, config.universe) << l.line;
        EXPECT_EQ(again.protocol, config.protocol) << l.line;
    }
}

TEST(NetworkTarget, RefusedSettingsLinesSayWhy) {
    // The window 500 100 would end at 500 + 100 - 1 = 599, past channel 512, and 0 512 starts
    // below channel 1. "olad" shows that a protocol name has to match in full, not just by its
    // beginning.
    const struct {
        const char* line;
        const char* message;
    } lines[] = {
        {"ola", "an output needs a protocol and a receiver: 'ola'"},
        {"ola x 1 512", "the OLA universe must be 0..2147483647, not 'x'"},
        {"ola 1 500 100", "the channel window 500+100 does not fit 1..512"},
        {"ola 1 0 512", "the channel window 0+512 does not fit 1..512"},
        {"olad 1", "unknown network protocol 'olad' (artnet, sacn or ola)"},
    };
    for (const auto& l : lines) {
        NetworkOutputConfig config;
        config.host = "untouched";
        EXPECT_EQ(ParseNetworkOutput(l.line, config), l.message) << l.line;
    }
}

// The description has the same form as the start of an output's log lines, such as "OLA universe
// 5: sending to olad again", so changing it also changes what the log tests expect. OLA has no
// receiver to name, so its description goes straight to the universe.
TEST(NetworkTarget, OutputsDescribeThemselves) {
    const struct {
        NetworkProtocol protocol;
        const char* text;
        const char* description;
    } cases[] = {
        {Art, "10.0.0.5/3", "Art-Net 10.0.0.5 universe 3"},
        {Sacn, "multicast/7", "sACN multicast universe 7"},
        {Ola, "1", "OLA universe 1"},
    };
    for (const auto& c : cases) {
        NetworkOutputConfig config;
        // A failed parse ends the test here, since describing a config that was not filled in
        // would only add a misleading second failure.
        ASSERT_EQ(NetworkOutputConfig::Parse(c.protocol, c.text, config), "") << c.text;
        EXPECT_EQ(config.describe(), c.description) << c.text;
    }
}

}  // namespace
}  // namespace tarvolin
