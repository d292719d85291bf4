/*
 * Sorts a subcommand's arguments in one pass into option values, seen names and positional
 * arguments, checking them against the two name sets given at construction. The lookups read what
 * that pass stored, so parse() has to run first.
 */
#include "cli_args.h"

#include <cerrno>
#include <cstdlib>

namespace tarvolin::cli {

bool CliArgs::parse(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "--" is too short to be an option and, like "-" or "-5", counts as positional.
        if (a.size() > 2 && a.rfind("--", 0) == 0) {
            std::string name = a;
            std::optional<std::string> inlineValue;
            if (auto eq = a.find('='); eq != std::string::npos) {
                name = a.substr(0, eq);
                inlineValue = a.substr(eq + 1);
            }
            if (valueOptions_.count(name)) {
                // Without "=" the next argument is taken whatever it looks like: "--period --x"
                // stores "--x" as the value. "--period=" stores an empty one.
                if (!inlineValue) {
                    if (i + 1 >= args.size()) {
                        error_ = "option " + name + " needs a value";
                        return false;
                    }
                    inlineValue = args[++i];
                }
                values_.emplace(name, *inlineValue);
                seen_.insert(name);
            } else if (flags_.count(name) && !inlineValue) {
                seen_.insert(name);
            } else {
                error_ = "unknown option " + a;
                return false;
            }
        } else {
            positional_.push_back(a);
        }
    }
    return true;
}

std::optional<std::string> CliArgs::value(const std::string& name) const {
    auto range = values_.equal_range(name);
    if (range.first == range.second) return std::nullopt;
    // A multimap keeps equal keys in insertion order, so the entry before the range's end was
    // given last: "--period 20 --period 30" yields "30".
    auto last = range.second;
    --last;
    return last->second;
}

std::vector<std::string> CliArgs::values(const std::string& name) const {
    std::vector<std::string> out;
    auto range = values_.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
    return out;
}

bool CliArgs::intValue(const std::string& name, int& out) {
    auto v = value(name);
    // An absent option counts as success and leaves `out` alone, so the caller's default stands.
    if (!v) return true;
    errno = 0;
    char* end = nullptr;
    long n = std::strtol(v->c_str(), &end, 10);
    // Empty text needs its own test because strtol then stops at the terminator, just as it does
    // after a good number; "20x" stops at the x.
    if (v->empty() || *end != '\0' || errno != 0) {
        error_ = "option " + name + " needs a whole number, not '" + *v + "'";
        return false;
    }
    out = static_cast<int>(n);
    return true;
}

}  // namespace tarvolin::cli
