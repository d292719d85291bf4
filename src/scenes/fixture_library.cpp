/*
 * Collects fixture definitions from a list of folders into one sorted set without duplicates, and
 * searches it by words. Folders are read in the order given and files in sorted order, and a later
 * definition with the same key replaces an earlier one, so the order of the folder list sets their
 * priority. The key, built from lower-case maker and model, both detects duplicates and gives the
 * final sort order.
 */
#include "scenes/fixture_library.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

namespace tarvolin {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which plain char can hold for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The line feed keeps maker and model apart, so "ab" + "c" and "a" + "bc" get different keys. It
// also sorts before a space, which puts maker "ab" ahead of "ab c" whatever the models are.
std::string KeyOf(const FixtureDefinition& definition) {
    return Lower(definition.manufacturer) + '\n' + Lower(definition.model);
}

// The ".qxf" files below `folder`, in a stable order; unreadable sub-folders are passed over.
std::vector<std::filesystem::path> DefinitionFiles(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return files;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    // An error while advancing ends the walk, and the files found up to then are still returned.
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        if (it->path().extension() == ".qxf" && it->is_regular_file(typeError))
            files.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes it predictable which of two duplicates in one
    // folder wins.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::vector<std::string> StandardFixtureFolders(std::string_view home) {
    std::vector<std::string> folders{kSystemFixtureFolder};
    if (!home.empty())
        folders.push_back(std::string(home) + "/.qlcplus/fixtures");
    return folders;
}

std::vector<std::string> StandardFixtureFolders() {
    const char* home = std::getenv("HOME");
    // HOME may be unset, and a string_view must not be built from a null pointer.
    return StandardFixtureFolders(home ? home : "");
}

FixtureLibrary FixtureLibrary::Load(const std::vector<std::string>& folders,
                                    std::ostream& warnings) {
    FixtureLibrary library;
    std::map<std::string, FixtureDefinition> byKey;
    for (const std::string& folder : folders) {
        for (const std::filesystem::path& file : DefinitionFiles(folder)) {
            FixtureReadResult read = ReadFixtureDefinition(file.string());
            if (!read.ok) {
                warnings << "Skipping fixture definition " << file.string() << ": " << read.error
                         << '\n';
                ++library.skipped_;
                continue;
            }
            // std::move only casts here, so KeyOf still reads the intact definition before
            // insert_or_assign moves it.
            byKey.insert_or_assign(KeyOf(read.definition), std::move(read.definition));
        }
    }
    library.definitions_.reserve(byKey.size());
    for (auto& [key, definition] : byKey)
        library.definitions_.push_back(std::move(definition));
    return library;
}

// The returned pointers refer to elements of definitions_ and must not be used after the library
// is gone.
std::vector<const FixtureDefinition*> FixtureLibrary::search(std::string_view text) const {
    std::vector<std::string> words;
    const std::string lower = Lower(text);
    for (std::size_t at = 0; at < lower.size();) {
        const std::size_t start = lower.find_first_not_of(" \t", at);
        if (start == std::string::npos)
            break;
        // The last word has no blank after it, so npos is cut to the length. For "  red par" the
        // words span 2..5 and 6..9.
        const std::size_t end = std::min(lower.find_first_of(" \t", start), lower.size());
        words.push_back(lower.substr(start, end - start));
        at = end;
    }
    std::vector<const FixtureDefinition*> found;
    for (const FixtureDefinition& definition : definitions_) {
        const std::string haystack = Lower(definition.manufacturer + " " + definition.model);
        // Words may match in any order and inside longer words. With no words all_of is true, so a
        // blank text finds everything.
        const bool all = std::all_of(words.begin(), words.end(), [&](const std::string& word) {
            return haystack.find(word) != std::string::npos;
        });
        if (all)
            found.push_back(&definition);
    }
    return found;
}

}  // namespace tarvolin
