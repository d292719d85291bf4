// The program's home folder, where "config.dat", "last.tvl" and "statistic.txt" live. On Linux it
// is not the folder of the executable (that is usually not writable) but, in this order: the
// folder given by --home, the environment variable TARVOLIN_HOME, $XDG_CONFIG_HOME/tarvolin, or
// ~/.config/tarvolin.
#pragma once

#include <optional>
#include <string>

namespace tarvolin {

// The folder the rules above choose, without touching the file system. `getEnv` looks up an
// environment variable (nullptr when unset); tests pass their own.
std::string ResolveProgramDirectory(const std::optional<std::string>& homeOption,
                                    const char* (*getEnv)(const char*) = nullptr);

// Creates `folder` and its missing parents. Returns false (with `error` set to one line) when it
// cannot be created or is not a folder.
bool EnsureDirectory(const std::string& folder, std::string* error = nullptr);

// Whether a file can be created in `folder` (tried with a temporary file that is removed again).
// False with `error` set to the reason, as the system gives it, when it cannot.
bool CanWriteInFolder(const std::string& folder, std::string* error = nullptr);

// Resolves and creates the program directory and makes it the one ProgramDirectory() returns.
// Window (main) thread, at start-up.
bool InitProgramDirectory(const std::optional<std::string>& homeOption,
                          std::string* error = nullptr);

// The folder set by InitProgramDirectory (resolved from the environment when it never ran), with
// no trailing slash. Any thread after start-up.
std::string ProgramDirectory();

// `name` inside the program directory.
std::string ProgramFile(const std::string& name);

}  // namespace tarvolin
