/*
 * Keeps named, typed values grouped in sections in memory and converts them to and from a
 * line-based text. Loading reads the bytes and hands them to the parser, which stores what it
 * accepts through the same set() that callers use; saving serialises the sections and replaces the
 * file. The typed getters go through find() and check the stored type, so a value of another type
 * looks absent. Window placements travel through this store as fixed-size little-endian byte
 * blocks. Changes stay in memory until save() is called.
 */
#include "persistence/settings_file.h"

#include <charconv>

#include "persistence/safe_file_writer.h"

namespace tarvolin {

namespace {

// 4 MiB. A larger file is refused by the read, so load() reports it as Missing.
constexpr std::size_t kMaxSettingsBytes = std::size_t{4} << 20;

// Rejects names that would not survive being written and parsed again: a leading '#' or ';' turns
// the line into a comment, a space at either end is trimmed away, and '=', brackets or line breaks
// change how the line is split.
bool validName(std::string_view name) {
    if (name.empty())
        return false;
    if (name.front() == '#' || name.front() == ';' || name.front() == ' ' || name.back() == ' ') {
        return false;
    }
    return name.find_first_of("=[]\r\n") == std::string_view::npos;
}

// The result is a view into the argument's characters, so it must not outlive them. A carriage
// return is dropped at the end, which lets files with CR LF lines parse.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The prefix or the opening quote selects the type. Malformed input of any kind gives nullopt
// rather than a partial value, and parse() then skips that line. "hex:" with nothing after it is a
// valid empty block.
std::optional<SettingsFile::Value> parseValue(std::string_view v) {
    if (v.substr(0, 4) == "hex:") {
        v.remove_prefix(4);
        if (v.size() % 2 != 0)
            return std::nullopt;
        SettingsFile::Binary bytes;
        bytes.reserve(v.size() / 2);
        for (std::size_t i = 0; i < v.size(); i += 2) {
            const int hi = hexDigit(v[i]);
            const int lo = hexDigit(v[i + 1]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // The high digit comes first: "1f" gives 1 * 16 + 15 = 31.
            bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        return SettingsFile::Value{std::move(bytes)};
    }
    if (v.substr(0, 4) == "int:") {
        v.remove_prefix(4);
        std::int64_t n = 0;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
        // The whole text must be consumed, so "12x" is refused although from_chars reads 12 from
        // it. A number too large for 64 bits is refused through the error code.
        if (r.ec != std::errc{} || r.ptr != v.data() + v.size() || v.empty())
            return std::nullopt;
        return SettingsFile::Value{n};
    }
    // The length check stops a lone quote from counting as both the opening and the closing one.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
        std::string text;
        for (std::size_t i = 1; i + 1 < v.size(); ++i) {
            char c = v[i];
            if (c == '"')
                return std::nullopt;
            if (c == '\\') {
                // The escaped character must come before the closing quote. In "a\" the backslash
                // is at index 2 of 4 characters, so 2 + 2 >= 4 refuses it instead of taking the
                // closing quote as escaped.
                if (i + 2 >= v.size())
                    return std::nullopt;
                switch (v[++i]) {
                    case '\\':
                        c = '\\';
                        break;
                    case '"':
                        c = '"';
                        break;
                    case 'n':
                        c = '\n';
                        break;
                    case 'r':
                        c = '\r';
                        break;
                    case 't':
                        c = '\t';
                        break;
                    default:
                        return std::nullopt;
                }
            }
            text.push_back(c);
        }
        return SettingsFile::Value{std::move(text)};
    }
    return std::nullopt;
}

// Mirrors parseValue: an escape added here needs its case there, or the value is dropped on the
// next load. Escaping line breaks keeps a text on one line, which the line-based parser depends
// on.
void appendValue(std::string& out, const SettingsFile::Value& value) {
    if (const auto* bytes = std::get_if<SettingsFile::Binary>(&value)) {
        static constexpr char kDigits[] = "0123456789abcdef";
        out += "hex:";
        for (std::uint8_t b : *bytes) {
            out.push_back(kDigits[b >> 4]);
            out.push_back(kDigits[b & 15]);
        }
    } else if (const auto* n = std::get_if<std::int64_t>(&value)) {
        out += "int:";
        out += std::to_string(*n);
    } else {
        out.push_back('"');
        // std::get throws when the value holds another type, so a new type in the variant needs
        // its own branch above.
        for (char c : std::get<std::string>(value)) {
            switch (c) {
                case '\\':
                    out += "\\\\";
                    break;
                case '"':
                    out += "\\\"";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    out.push_back(c);
            }
        }
        out.push_back('"');
    }
}

// Writes the low byte first whatever the machine's byte order: 44 becomes 2c 00 00 00.
void putLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t getLe32(const std::uint8_t* p) {
    // Widening before the shift keeps the top byte out of the sign bit of a plain int.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

}  // namespace

SettingsFile::LoadResult SettingsFile::load(const std::string& path) {
    // Cleared before the read, so after a failed load the settings are empty and not those of the
    // previous file.
    sections_.clear();
    std::string bytes;
    if (!ReadWholeFile(path, bytes, kMaxSettingsBytes))
        return LoadResult::Missing;
    // Bad lines are skipped without an error, so the result is Read even when no value was
    // accepted.
    parse(bytes);
    return LoadResult::Read;
}

bool SettingsFile::save(const std::string& path) const {
    return WriteFileSafely(path, serialize());
}

// Replaces the current contents. A repeated section continues the earlier one, and a repeated name
// takes the later value, because both go through set(). Comments and skipped lines are not kept,
// so a later save drops them.
void SettingsFile::parse(std::string_view text) {
    sections_.clear();
    std::string current;
    bool inSection = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // The last line may lack a line feed. Adding 1 to npos would wrap to 0, remove nothing and
        // loop forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;
        if (line.front() == '[') {
            // The test for ']' runs first, so a line holding just "[" never reaches size() - 2,
            // which would wrap. A bad heading ends the current section, so the entries below it
            // are skipped and not added to the section before.
            inSection = line.back() == ']' && validName(trim(line.substr(1, line.size() - 2)));
            if (inSection)
                current = std::string(trim(line.substr(1, line.size() - 2)));
            continue;
        }
        if (!inSection)
            continue;
        // The first '=' splits the line, so a value may contain more of them.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view name = trim(line.substr(0, eq));
        if (!validName(name))
            continue;
        if (auto value = parseValue(trim(line.substr(eq + 1))))
            set(current, name, *value);
    }
}

std::string SettingsFile::serialize() const {
    std::string out;
    for (const Section& s : sections_) {
        // remove() can leave a section without entries; its heading is not written.
        if (s.entries.empty())
            continue;
        if (!out.empty())
            out.push_back('\n');
        out += "[" + s.name + "]\n";
        for (const Entry& e : s.entries) {
            out += e.name;
            out.push_back('=');
            appendValue(out, e.value);
            out.push_back('\n');
        }
    }
    return out;
}

// Names are compared exactly, including case. The pointer refers into the stored entries, so it
// must not be kept across a set(), remove(), parse() or load().
const SettingsFile::Value* SettingsFile::find(std::string_view section,
                                              std::string_view name) const {
    for (const Section& s : sections_) {
        if (s.name != section)
            continue;
        for (const Entry& e : s.entries) {
            if (e.name == name)
                return &e.value;
        }
    }
    return nullptr;
}

bool SettingsFile::set(std::string_view section, std::string_view name, Value value) {
    // Checked for callers as well as for the parser, so that serialize() does not write a heading
    // or name that parse() would refuse.
    if (!validName(section) || !validName(name))
        return false;
    Section* target = nullptr;
    for (Section& s : sections_) {
        if (s.name == section)
            target = &s;
    }
    if (!target) {
        sections_.push_back(Section{std::string(section), {}});
        // Taken after push_back, since growing the vector may move the sections.
        target = &sections_.back();
    }
    for (Entry& e : target->entries) {
        if (e.name == name) {
            // Replacing in place keeps the entry's position in the file; the new value may have a
            // different type.
            e.value = std::move(value);
            return true;
        }
    }
    target->entries.push_back(Entry{std::string(name), std::move(value)});
    return true;
}

// Returns a copy, and nullopt both for a missing entry and for one of another type. The other two
// typed getters work the same way.
std::optional<SettingsFile::Binary> SettingsFile::binary(std::string_view section,
                                                         std::string_view name) const {
    const Value* v = find(section, name);
    if (!v || !std::holds_alternative<Binary>(*v))
        return std::nullopt;
    return std::get<Binary>(*v);
}

std::optional<std::int64_t> SettingsFile::integer(std::string_view section,
                                                  std::string_view name) const {
    const Value* v = find(section, name);
    if (!v || !std::holds_alternative<std::int64_t>(*v))
        return std::nullopt;
    return std::get<std::int64_t>(*v);
}

std::optional<std::string> SettingsFile::text(std::string_view section,
                                              std::string_view name) const {
    const Value* v = find(section, name);
    if (!v || !std::holds_alternative<std::string>(*v))
        return std::nullopt;
    return std::get<std::string>(*v);
}

bool SettingsFile::setBinary(std::string_view section, std::string_view name, const Binary& value) {
    return set(section, name, Value{value});
}
bool SettingsFile::setInteger(std::string_view section, std::string_view name, std::int64_t value) {
    return set(section, name, Value{value});
}
bool SettingsFile::setText(std::string_view section, std::string_view name,
                           std::string_view value) {
    return set(section, name, Value{std::string(value)});
}

bool SettingsFile::remove(std::string_view section, std::string_view name) {
    for (Section& s : sections_) {
        if (s.name != section)
            continue;
        for (auto it = s.entries.begin(); it != s.entries.end(); ++it) {
            if (it->name == name) {
                s.entries.erase(it);
                // Returns at once because erase invalidates the iterator. An emptied section stays
                // in memory.
                return true;
            }
        }
    }
    return false;
}

// With an empty directory the bare file name is returned, which is relative to the working
// directory.
std::string SettingsFile::PathIn(const std::string& programDirectory) {
    if (programDirectory.empty())
        return kSettingsFileName;
    if (programDirectory.back() == '/')
        return programDirectory + kSettingsFileName;
    return programDirectory + "/" + kSettingsFileName;
}

// Packs eleven 32-bit words, 44 bytes, in the order decode() reads them back; reordering either
// side alone mixes up stored placements. Word 3, minX, starts at byte 12.
std::array<std::uint8_t, WindowPlacement::kBytes> WindowPlacement::encode() const {
    std::array<std::uint8_t, kBytes> out{};
    const std::uint32_t words[11] = {
        length,
        flags,
        showCommand,
        static_cast<std::uint32_t>(minX),
        static_cast<std::uint32_t>(minY),
        static_cast<std::uint32_t>(maxX),
        static_cast<std::uint32_t>(maxY),
        static_cast<std::uint32_t>(left),
        static_cast<std::uint32_t>(top),
        static_cast<std::uint32_t>(right),
        static_cast<std::uint32_t>(bottom),
    };
    for (int i = 0; i < 11; ++i)
        putLe32(out.data() + 4 * i, words[i]);
    return out;
}

std::optional<WindowPlacement> WindowPlacement::decode(const SettingsFile::Binary& bytes) {
    // The exact size is required before the words are read, so a shorter or longer block is
    // refused as a whole.
    if (bytes.size() != kBytes)
        return std::nullopt;
    std::uint32_t w[11];
    for (int i = 0; i < 11; ++i)
        w[i] = getLe32(bytes.data() + 4 * i);
    WindowPlacement p;
    p.length = w[0];
    p.flags = w[1];
    p.showCommand = w[2];
    // Coordinates may be negative: -1 is stored as ff ff ff ff and the cast turns it back into -1.
    p.minX = static_cast<std::int32_t>(w[3]);
    p.minY = static_cast<std::int32_t>(w[4]);
    p.maxX = static_cast<std::int32_t>(w[5]);
    p.maxY = static_cast<std::int32_t>(w[6]);
    p.left = static_cast<std::int32_t>(w[7]);
    p.top = static_cast<std::int32_t>(w[8]);
    p.right = static_cast<std::int32_t>(w[9]);
    p.bottom = static_cast<std::int32_t>(w[10]);
    return p;
}

// Gives nullopt when the value is missing, is not binary or has the wrong size, so callers need a
// default placement.
std::optional<WindowPlacement> ReadWindowPlacement(const SettingsFile& settings,
                                                   std::string_view valueName) {
    const auto bytes = settings.binary(kSettingsSection, valueName);
    if (!bytes)
        return std::nullopt;
    return WindowPlacement::decode(*bytes);
}

void StoreWindowPlacement(SettingsFile& settings, std::string_view valueName,
                          const WindowPlacement& placement) {
    const auto bytes = placement.encode();
    // The value name must pass validName, otherwise set() refuses it and nothing is stored.
    settings.setBinary(kSettingsSection, valueName,
                       SettingsFile::Binary(bytes.begin(), bytes.end()));
}

}  // namespace tarvolin
