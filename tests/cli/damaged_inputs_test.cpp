// What the command-line programs do with inputs that are not what they claim to be: a project cut
// short, a scene or a device given as the project, and a named pipe given as any input. Each is
// refused at once with one reason and exit code 2; none may hang or be run as a show.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli_args.h"
#include "commands.h"
#include "common/cli_command.h"
#include "common/fifo_guard.h"
#include "scenes/support/scratch_folder.h"

namespace tarvolin::cli {
namespace {

using tarvolin::testing::examplesFolder;
using tarvolin::testing::FifoGuard;
using tarvolin::testing::readFile;
using tarvolin::testing::ScratchFolder;
using tarvolin::testing::writeFile;

using Outcome = tarvolin::testing::CommandOutcome;

// Runs one subcommand with its standard error captured.
Outcome runCommand(int (*command)(const Args&), const Args& args) {
    return tarvolin::testing::runCapturingOutput(command, args);
}

class DamagedInputsTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    const std::string demo = examplesFolder() + "/demo.tvl";
    const std::string track = examplesFolder() + "/demo-track.wav";
    const std::string home = folder.file("home");
};

TEST_F(DamagedInputsTest, ProjectsThatAreNotWholeAreNotRun) {
    writeFile(folder.file("cut.tvl"), readFile(demo).substr(0, 15000));
    struct Case {
        std::string project;
        const char* says;
    };
    const Case cases[] = {
        {folder.file("cut.tvl"), "damaged project"},
        {examplesFolder() + "/blue.sc", "damaged project"},
        {"/dev/zero", "character device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        const Outcome rendered =
            runCommand(commandRender, {"--project", c.project, "--audio", track});
        EXPECT_EQ(rendered.code, kExitUsage);
        EXPECT_NE(rendered.err.find(c.says), std::string::npos) << rendered.err;
        const Outcome ran =
            runCommand(commandRun, {"--seconds", "1", "--home", home, "--project", c.project});
        EXPECT_EQ(ran.code, kExitUsage);
        EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
    }
}

TEST_F(DamagedInputsTest, APipeGivenAsAnyInputIsRefusedAtOnce) {
    FifoGuard fifo(folder.file("pipe.tvl"));
    const std::string pipe = fifo.path();
    struct Case {
        const char* name;
        int (*command)(const Args&);
        Args args;
    };
    // Each row puts the pipe in one input position and gives good files for the other inputs, so
    // the refusal can only be about the pipe.
    const Case cases[] = {
        {"dump", commandDump, {pipe}},
        {"resave", commandResave, {pipe, folder.file("out.tvl")}},
        {"run --project", commandRun, {"--seconds", "1", "--home", home, "--project", pipe}},
        {"run --audio-file", commandRun, {"--seconds", "1", "--home", home, "--audio-file", pipe}},
        {"render --project", commandRender, {"--project", pipe, "--audio", track}},
        {"render --audio", commandRender, {"--project", demo, "--audio", pipe}},
        {"render --config", commandRender, {"--project", demo, "--audio", track, "--config", pipe}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o;
        // Opening a FIFO for reading normally blocks until a writer opens it, hence the time
        // limit. The result goes into o by reference because it is checked after the call.
        EXPECT_TRUE(fifo.finishesWithin(std::chrono::seconds(5), [&] {
            o = runCommand(c.command, c.args);
        })) << "waited for a writer";
        EXPECT_EQ(o.code, kExitUsage);
        EXPECT_NE(o.err.find("\"" + pipe + "\": is a pipe (FIFO), not a file"), std::string::npos)
            << o.err;
    }
    // The resave row named this file as its target; a refused input must not leave one behind.
    EXPECT_FALSE(std::filesystem::exists(folder.file("out.tvl")));
}

}  // namespace
}  // namespace tarvolin::cli
