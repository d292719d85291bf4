// The desktop program as a session runs it: started with a file name in an old encoding, ended by
// a termination signal while its final save fails. It must open the file, report the failure
// with the path and the reason on standard error and in the statistics log, and end.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "persistence/project_file.h"
#include "scenes/support/scratch_folder.h"

namespace tarvolin {
namespace {

using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;
using Clock = std::chrono::steady_clock;

// Warnings off (no box about missing interfaces), statistics every second.
constexpr const char* kQuietConfig = "0 0 50 1 0 1 0 0 1 0 0 600 0 -1 14000 0 0 0 0 ";

class DesktopProgram {
public:
    DesktopProgram(const std::string& home, const std::vector<std::string>& arguments)
        : err_(home + "/stderr.txt") {
        std::vector<std::string> args = {TARVOLIN_DESKTOP_PROGRAM, "--home", home};
        args.insert(args.end(), arguments.begin(), arguments.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDERR_FILENO);
            ::dup2(out, STDOUT_FILENO);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~DesktopProgram() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // The exit status, or -1 when the program still runs after `limit`.
    int waitForExit(std::chrono::seconds limit) {
        const auto until = Clock::now() + limit;
        while (Clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    void signal(int number) { ::kill(pid_, number); }
    std::string output() const { return readFile(err_); }

private:
    std::string err_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

// True once `path` holds `text` (the start-up writes the project's name to the log near its end).
bool waitForText(const std::string& path, const std::string& text, std::chrono::seconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        if (readFile(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string threeSymptoms() {
    auto p = std::make_unique<ProjectDocument>();
    ClearSymptomTable(p->table);
    for (int i = 0; i < 3; ++i)
        AddSymptom(p->table, i, static_cast<SymptomType>(i + 1));
    return SerializeProject(p->table, p->records);
}

TEST(DesktopProgram, OpensAFileNamedInAnotherEncodingThanTheLocales) {
    ScratchFolder home;
    writeFile(home.file("config.dat"), kQuietConfig);
    const std::string project = home.file("show \xe8\xe1st.tvl");  // "část" in Windows-1250
    writeFile(project, threeSymptoms());
    DesktopProgram program(home.path(), {project});
    ASSERT_TRUE(waitForText(home.file("statistic.txt"), "Project file: " + project,
                            std::chrono::seconds(30)))
        << program.output();
    program.signal(SIGTERM);
    ASSERT_EQ(program.waitForExit(std::chrono::seconds(15)), 0) << program.output();
    // The project that was open is the last project now.
    auto back = std::make_unique<ProjectDocument>();
    ParseProject(readFile(home.file("last.tvl")), {}, back->table, back->records);
    EXPECT_EQ(back->table.count(), 3);
}

TEST(DesktopProgram, ATerminationSignalEndsItEvenWhenTheFinalSaveFails) {
    ScratchFolder home;
    writeFile(home.file("config.dat"), kQuietConfig);
    const std::string project = home.file("show.tvl");
    writeFile(project, threeSymptoms());
    // A folder where the last project goes: the save at the end cannot replace it.
    std::filesystem::create_directory(home.file("last.tvl"));
    DesktopProgram program(home.path(), {project});
    ASSERT_TRUE(waitForText(home.file("statistic.txt"), "Project file: ", std::chrono::seconds(30)))
        << program.output();
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(std::chrono::seconds(15)), 1) << program.output();
    const std::string why = "\"" + home.file("last.tvl") + "\": Is a directory";
    EXPECT_NE(program.output().find("cannot save the project " + why), std::string::npos)
        << program.output();
    EXPECT_NE(readFile(home.file("statistic.txt")).find("Save error: " + why), std::string::npos);
    EXPECT_EQ(readFile(home.file("config.dat")), kQuietConfig) << "written after a failed save";
}

}  // namespace
}  // namespace tarvolin
