// Discovery against a node that answers on the loopback interface: a test responder takes our
// ArtPoll and answers from its own port, to the port the poll came from.
#include "dmx/artnet_discovery.h"

#include <gtest/gtest.h>

#include <future>

#include "platform/udp_socket.h"
#include "support/artnet_test_responder.h"

namespace tarvolin {
namespace {

using namespace std::chrono_literals;
using test::BuildTestPollReply;
using test::ReplyFields;
using test::TestResponder;

constexpr std::uint32_t kLoopback = 0x7F000001;

TEST(ArtNetDiscovery, ListsEachNodeAndBindIndexOnceInAddressOrder) {
    ReplyFields second, first, repeated;
    second.ip = {10, 0, 0, 9};
    second.shortName = "Truss";
    second.swOut = {1, 2, 0, 0};
    first.ip = {10, 0, 0, 5};
    first.bindIndex = 2;
    // Same address and bind index as the first node but another name: the two replies must become
    // one entry, and the later name is the one kept.
    repeated = first;
    repeated.shortName = "Stage left again";
    // Forty bytes that are no ArtPollReply; they must be skipped without an error or a note.
    std::vector<std::uint8_t> garbage(40, 0xAB);
    ArtNetDiscovery found;
    std::vector<std::uint8_t> poll;
    {
        TestResponder responder({BuildTestPollReply(second), garbage, BuildTestPollReply(first),
                                 BuildTestPollReply(repeated)});
        ArtNetDiscoveryRequest request;
        request.address = kLoopback;
        request.port = responder.port;
        // Avoids the fixed Art-Net port; the replies still arrive because the responder answers to
        // the port the poll came from.
        request.listenPort = 0;
        request.listen = 500ms;
        // As a window would: on a worker thread.
        found = std::async(std::launch::async, [&] { return DiscoverArtNetNodes(request); }).get();
        poll = responder.receivedPoll();
    }
    EXPECT_EQ(found.error, "");
    EXPECT_EQ(found.note, "");
    ArtPollPacket expected{};
    BuildArtPoll(expected);
    EXPECT_EQ(poll, std::vector<std::uint8_t>(expected.begin(), expected.end()));
    // Four replies leave two nodes: the garbage is dropped and the repeated one is merged.
    ASSERT_EQ(found.nodes.size(), 2u);
    EXPECT_EQ(DescribeArtNetNode(found.nodes[0]),
              "10.0.0.5 'Stage left again' (Stage left node, 4 ports): out 0.0.0, out 0.0.0, "
              "in 0.0.0");
    EXPECT_EQ(found.nodes[0].bindIndex, 2);
    EXPECT_EQ(DescribeArtNetNode(found.nodes[1]),
              "10.0.0.9 'Truss' (Stage left node, 4 ports): out 0.0.1, out 0.0.2, in 0.0.0");
}

TEST(ArtNetDiscovery, ANodeGivingNoAddressIsListedByItsSender) {
    ReplyFields f;
    f.ip = {0, 0, 0, 0};
    TestResponder responder({BuildTestPollReply(f)});
    ArtNetDiscoveryRequest request;
    request.port = responder.port;
    request.listenPort = 0;
    request.listen = 300ms;
    const ArtNetDiscovery found = DiscoverArtNetNodes(request);
    ASSERT_EQ(found.nodes.size(), 1u);
    EXPECT_EQ(found.nodes[0].address, kLoopback);
}

TEST(ArtNetDiscovery, APortHeldByAnotherProgramFallsBackAndSaysSo) {
    // Occupies a port for the whole test, so that discovery finds its listening port already
    // taken.
    UdpSocket holder;
    ASSERT_EQ(holder.open(0, false), "");
    TestResponder responder({BuildTestPollReply({})});
    ArtNetDiscoveryRequest request;
    request.port = responder.port;
    request.listenPort = holder.localPort();
    request.listen = 300ms;
    const ArtNetDiscovery found = DiscoverArtNetNodes(request);
    EXPECT_EQ(found.error, "");
    // The fallback is reported as a note, not an error, and the node is still found because its
    // answer goes to the poll's source port.
    EXPECT_NE(found.note.find("is used by another program"), std::string::npos) << found.note;
    EXPECT_EQ(found.nodes.size(), 1u);
}

TEST(ArtNetDiscovery, ABroadcastAddressNeedsTheBroadcastRequest) {
    ArtNetDiscoveryRequest request;
    // The broadcast flag stays unset, so sending to this address must fail, and the error names
    // the address.
    request.address = 0xFFFFFFFF;
    request.listenPort = 0;
    request.listen = 0ms;
    const ArtNetDiscovery found = DiscoverArtNetNodes(request);
    EXPECT_NE(found.error.find("cannot send ArtPoll to 255.255.255.255"), std::string::npos)
        << found.error;
}

TEST(ArtNetDiscovery, ACancelEndsTheWait) {
    // Already set before the call, so the wait should end at once; if the flag were ignored, the
    // test would sit through the full 60 seconds.
    std::atomic<bool> cancel{true};
    ArtNetDiscoveryRequest request;
    request.listenPort = 0;
    request.port = 9;  // nothing answers there
    request.listen = 60s;
    const ArtNetDiscovery found = DiscoverArtNetNodes(request, &cancel);
    EXPECT_TRUE(found.nodes.empty());
}

}  // namespace
}  // namespace tarvolin
