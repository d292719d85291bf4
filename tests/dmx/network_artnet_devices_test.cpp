// `tarvolin-cli devices --discover-artnet` lists the nodes that answer with the --artnet value of
// each output port. It listens on the Art-Net port, so it runs in a network namespace of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli_args.h"
#include "commands.h"
#include "dmx/network_packets.h"
#include "support/artnet_test_responder.h"

namespace tarvolin::cli {
namespace {

namespace fs = std::filesystem;
// Set only for the child run started below; its presence tells the test to do the real work
// instead of starting another child.
constexpr const char* kInNamespace = "TARVOLIN_ARTNET_DEVICES_NETNS";

struct Output {
    int code;
    std::string out, err;
};

// Runs the command in this process and returns its exit code with everything it printed, so both
// streams can be compared as text.
Output devices(const Args& args) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = commandDevices(args);
    return {code, ::testing::internal::GetCapturedStdout(),
            ::testing::internal::GetCapturedStderr()};
}

void listsTheAnsweringNode() {
    ASSERT_EQ(std::system("ip link set lo up"), 0);
    test::ReplyFields node;
    node.ip = {127, 0, 0, 1};
    node.shortName = "Truss";
    node.longName = "Truss node";
    node.subNet = 1;
    // 0x80 marks an output and 0x40 an input. With subnet 1, the outputs' switches 2 and 5 become
    // 0.1.2 and 0.1.5. The input is listed but gets no --artnet line, and the fourth port, with
    // type 0, is left out.
    node.portTypes = {0x80, 0x40, 0x80, 0};
    node.swOut = {2, 0, 5, 0};
    Output got;
    {
        // Answers to the Art-Net port, as nodes do, not to the poll's source port.
        test::TestResponder responder({test::BuildTestPollReply(node)}, kArtNetPort);
        got = devices({"--discover-artnet", "127.0.0.1:" + std::to_string(responder.port),
                       "--listen", "300"});
    }
    EXPECT_EQ(got.code, kExitOk) << got.err;
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.out,
              "Art-Net nodes answering at 127.0.0.1 (300 ms):\n"
              "  127.0.0.1 'Truss' (Truss node): out 0.1.2, in 0.1.0, out 0.1.5\n"
              "    port 1: --artnet 127.0.0.1/0.1.2\n"
              "    port 3: --artnet 127.0.0.1/0.1.5\n");
}

TEST(DevicesDiscoverArtNet, ListsTheAnsweringNodeWithItsTargets) {
    if (std::getenv(kInNamespace)) {
        listsTheAnsweringNode();
        return;
    }
    if (geteuid() != 0 || std::system("command -v unshare >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "a private network namespace needs root and unshare";
    // The link leads to this test binary, so the child runs the same program, filtered down to
    // this one test.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The child exits with a nonzero status when an expectation fails in it, which makes this
    // check fail too.
    EXPECT_EQ(
        std::system((std::string("unshare -n env ") + kInNamespace + "=1 " + self +
                     " --gtest_filter=DevicesDiscoverArtNet.ListsTheAnsweringNodeWithItsTargets")
                        .c_str()),
        0)
        << "the namespace run failed (its output is above)";
}

// Each row must end in a usage error, with its message on the error stream and nothing on standard
// output. The last row shows that --listen is refused without --discover-artnet.
TEST(DevicesDiscoverArtNet, BadValuesExit2WithTheValueQuoted) {
    const struct {
        Args args;
        const char* message;
    } cases[] = {
        {{"--discover-artnet", "10.0.0.1:0"}, "the port must be 1..65535 in '10.0.0.1:0'"},
        {{"--discover-artnet", ":6454"}, "no address in ':6454'"},
        {{"--discover-artnet", "no-such-node.invalid"},
         "cannot find the address of 'no-such-node.invalid'"},
        {{"--discover-artnet", "broadcast", "--listen", "0"}, "--listen takes 1 to 30000 ms"},
        {{"--listen", "100"}, "--listen and --broadcast go with --discover-artnet"},
    };
    for (const auto& c : cases) {
        const Output got = devices(c.args);
        EXPECT_EQ(got.code, kExitUsage) << c.message;
        EXPECT_NE(got.err.find(c.message), std::string::npos) << got.err;
        EXPECT_EQ(got.out, "");
    }
}

}  // namespace
}  // namespace tarvolin::cli
