// A small option reader shared by the subcommands of tarvolin-cli: "--name value" options,
// "--flag" switches and positional arguments, with one clear error for anything unknown.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvolin::cli {

// Exit codes of every subcommand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the work itself failed
inline constexpr int kExitUsage = 2;    // bad options, missing or unreadable files

class CliArgs {
public:
    // `valueOptions` take one value ("--period 20"), `flags` take none. Options may repeat; the
    // last value wins for value(), all are kept for values().
    CliArgs(std::set<std::string> valueOptions, std::set<std::string> flags)
        : valueOptions_(std::move(valueOptions)), flags_(std::move(flags)) {}

    // Parses args (without the program and subcommand names). On error returns false and sets
    // error() to one line.
    bool parse(const std::vector<std::string>& args);

    bool has(const std::string& name) const { return seen_.count(name) != 0; }
    std::optional<std::string> value(const std::string& name) const;
    std::vector<std::string> values(const std::string& name) const;
    const std::vector<std::string>& positional() const { return positional_; }
    const std::string& error() const { return error_; }

    // Reads an integer option; on a non-number sets error() and returns false.
    bool intValue(const std::string& name, int& out);

private:
    std::set<std::string> valueOptions_;
    std::set<std::string> flags_;
    std::multimap<std::string, std::string> values_;
    std::set<std::string> seen_;
    std::vector<std::string> positional_;
    std::string error_;
};

}  // namespace tarvolin::cli
