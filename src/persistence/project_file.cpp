/*
 * Converts a project between memory and its file of numbers and text lines. Saving builds the
 * whole file as one string and then writes it. Loading parses the file into a staging copy of the
 * table and records, refuses a damaged result, and only then copies the staging data into the live
 * project under the table's lock. The parser goes through entries, names and later sections in
 * strict file order with one ProjectReader, whose ok flag gathers failed reads, so a value that is
 * not wanted must still be read. It finishes with rebuildList, which closes gaps and sets the
 * table's count.
 */
#include "persistence/project_file.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "persistence/format_scanner.h"
#include "persistence/format_writer.h"
#include "persistence/safe_file_writer.h"
#include "persistence/text_codepage.h"
#include "platform/input_file.h"
#include "platform/user_messages.h"
#include "scenes/scene_files.h"
#include "symptoms/symptom_catalogue.h"

namespace tarvolin {

namespace {

constexpr const char* kAppTitle = "Tarvolin";
constexpr int kLastListEntry = kMaxSymptoms;  // entries 1..54 hold symptoms
constexpr int kOldestColumns = 21;
constexpr int kOldestChannels = 64;

// ---- Writing ---------------------------------------------------------------------------------

void appendTextLine(FormatWriter& out, const std::string& utf8) {
    std::string bytes = Utf8ToWindows1250(utf8);
    for (char& c : bytes) {
        if (c == '\n')
            c = ' ';
    }
    out.text(bytes);
    out.lineFeed();
}

// The kind comes in separately because block 0 carries the table's count in that place instead of
// the slot's own kind.
void appendEntryBlock(FormatWriter& out, const SymptomSlot& slot, int kindNumber) {
    out.intSpace(kindNumber);
    for (float p : slot.params)
        out.floatSpace(p);
    for (std::uint8_t v : slot.scene)
        out.intSpace(v);
    std::string chase;
    AppendStoredChase(chase, slot.chase);
    out.text(chase);
    out.lineFeed();
}

// ---- Reading ---------------------------------------------------------------------------------

// Reads of one project; remembers whether any expected read failed.
class ProjectReader {
public:
    ProjectReader(std::string_view bytes, bool crLfLines) : in(bytes), crLf(crLfLines) {}

    // A failed read returns the fallback and clears ok, and parsing goes on. Nothing sets ok back
    // to true, so one check at the end covers the whole read.
    std::int32_t integer(std::int32_t fallback) {
        std::int32_t v = fallback;
        if (!in.readInt(v))
            ok = false;
        return v;
    }
    float real(float fallback) {
        float v = fallback;
        if (!in.readFloat(v))
            ok = false;
        return v;
    }
    std::string line() {
        std::string raw;
        if (!in.readLine(raw, crLf))
            ok = false;
        return Windows1250ToUtf8(raw);
    }
    // Leaves the bytes in the file's code page; readToolTips joins such lines and converts them in
    // one go.
    std::string rawLine() {
        std::string raw;
        if (!in.readLine(raw, crLf))
            ok = false;
        return raw;
    }
    // With crLf set, the carriage return is optional but the line feed is required. Without it, a
    // carriage return here counts as a failed read.
    void lineEnd() {
        if (crLf)
            in.consume('\r');
        if (!in.consume('\n'))
            ok = false;
    }

    FormatScanner in;
    bool crLf;
    bool ok = true;
};

// Everything one read needs besides the scanner.
struct ReadState {
    const ProjectReadOptions& options;
    SymptomTableData& table;
    ProjectRecords& records;
    ProjectReadInfo& info;
    // Block k of the file goes to entry base + k. Base is 0 for an open and the table's count for
    // an insert, so block 1 lands right behind the last used entry.
    int base = 0;  // B
};

void readCurrentBlock(ProjectReader& r, SymptomSlot& slot, bool storeKind, int channels) {
    // The number is read even when it is not stored, which keeps the following reads in step.
    const std::int32_t kind = r.integer(slot.kind);
    if (storeKind)
        slot.kind = static_cast<SymptomType>(kind);
    for (float& p : slot.params)
        p = r.real(p);
    for (std::uint8_t& v : slot.scene) {
        v = static_cast<std::uint8_t>(r.integer(v));
    }
    if (!ReadStoredChase(r.in, slot.chase, channels))
        r.ok = false;
    // Moves past the line end so that the next block, or the F marker, is right at the cursor; the
    // marker is read as a raw byte, which skips nothing.
    r.in.skipWhitespace();
}

void readOldestBlock(ProjectReader& r, SymptomSlot& slot, bool hasKind, bool storeKind) {
    // Block 0 of the oldest layout has no number of its own left to read, because the file's first
    // number was already taken as the signature.
    if (hasKind) {
        const std::int32_t kind = r.integer(slot.kind);
        if (storeKind)
            slot.kind = static_cast<SymptomType>(kind);
    }
    for (float& p : slot.params)
        p = r.real(p);
    for (std::uint8_t& v : slot.scene)
        v = static_cast<std::uint8_t>(r.integer(v));
    // Each column holds its 64 channel values followed by its time, so the time has to be read
    // inside the outer loop.
    for (int k = 0; k < kOldestColumns; ++k) {
        for (int c = 0; c < kOldestChannels; ++c) {
            slot.chase.at(c, k) = static_cast<std::uint8_t>(r.integer(slot.chase.at(c, k)));
        }
        slot.chase.times[static_cast<std::size_t>(k)] = r.real(slot.chase.times[k]);
    }
    // When the times of columns 1 to 20 are all exactly zero, every time from column 1 on is set
    // to -1. Column 0 is neither tested nor changed.
    bool allZero = true;
    for (int k = 1; k <= 20; ++k)
        allZero = allZero && slot.chase.times[k] == 0.0f;
    if (allZero) {
        for (int k = 1; k < kChaseColumns; ++k)
            slot.chase.times[k] = -1.0f;
    }
    r.in.skipWhitespace();
}

// Reads block k of the file into entry B + k, or into a scratch slot when it is dropped.
void readEntries(ProjectReader& r, ReadState& s, std::int64_t blocks, bool oldest) {
    // Dropped blocks are parsed into this slot, since skipping them unread would leave the cursor
    // in the wrong place.
    auto scratch = std::make_unique<SymptomSlot>();
    for (std::int64_t k = 0; k < blocks; ++k) {
        if (r.in.atEnd()) {
            r.ok = false;
            break;
        }
        const std::size_t before = r.in.position();
        const std::int64_t target = s.base + k;
        // An insert drops the file's block 0, and blocks past the last list entry are dropped too.
        // With base 50 and 54 as the last entry, blocks 1 to 4 are stored and block 5 goes to
        // scratch.
        const bool store = target <= kLastListEntry && !(s.options.insert && k == 0);
        SymptomSlot& slot = store ? s.table.entry(static_cast<int>(target)) : *scratch;
        // The readers fall back to what the slot holds, so an insert first empties the chase that
        // an earlier entry may have left there.
        if (s.options.insert && store)
            slot.chase.makeEmpty();
        if (oldest) {
            readOldestBlock(r, slot, k >= 1, store);
        } else {
            // Entry 0's first number is the file's count; the table's count is set afterwards.
            readCurrentBlock(r, slot, store && k >= 1, s.info.channels);
        }
        if (store && !s.options.insert && k >= 1) {
            slot.targetName.clear();
            // These two parameters do not keep the file's values: the first restarts at 0, and the
            // second records whether the file came from the open dialog.
            if (slot.kind == kTimeReloader) {
                slot.params[kW4] = 0.0f;
                slot.params[kW5] = s.options.fromOpenDialog ? 1.0f : 0.0f;
            }
        }
        // The block count comes from the file and can be as large as 2147483647, so a block that
        // moves the cursor nowhere has to end the loop.
        if (r.in.position() == before) {
            // Nothing of this block could be read; the ones after it would not fare better.
            r.ok = false;
            break;
        }
    }
}

void readNames(ProjectReader& r, ReadState& s, std::int64_t lines) {
    for (std::int64_t k = 0; k < lines; ++k) {
        if (r.in.atEnd()) {
            r.ok = false;
            break;
        }
        std::string name = r.line();
        const std::int64_t target = s.base + k;
        // The same test as in readEntries, so a name is kept exactly where its block was kept.
        if (target <= kLastListEntry && !(s.options.insert && k == 0)) {
            s.table.entry(static_cast<int>(target)).targetName = std::move(name);
        }
    }
}

void readFixtures(ProjectReader& r, ProjectRecords& records) {
    r.in.skipWhitespace();
    const std::int32_t count = r.integer(0);
    // With no records to follow, the line end is taken here. Otherwise the first address read
    // skips it as white space.
    if (count <= 0)
        r.lineEnd();
    for (std::int32_t i = 0; i < count && !r.in.atEnd(); ++i) {
        FixtureRecord dropped;
        // Records beyond the fixed number of fixtures are read into a throwaway record to stay in
        // step.
        FixtureRecord& f = i < kFixtures ? records.fixtures[static_cast<std::size_t>(i)] : dropped;
        f.firstAddress = r.integer(f.firstAddress);
        f.lastAddress = r.integer(f.lastAddress);
        f.selected = r.integer(f.selected) != 0 ? 1 : 0;
        // The line end must go first, or the name would be read as the empty rest of the number
        // line.
        r.lineEnd();
        f.name = r.line();
    }
}

void readToolTips(ProjectReader& r, ReadState& s) {
    r.in.skipWhitespace();
    std::int32_t count = r.integer(0);
    // Too large a count drops the tool tips with a message but leaves ok set, so the rest of the
    // project is still accepted.
    if (count > kDmxChannels) {
        s.info.messages.push_back({"File error - Tool Tips damaged", "", MessageIcon::Information});
        count = 0;
    }
    // Takes just the one space that follows the count. Skipping all white space would swallow
    // empty tips at the start of the block.
    r.in.consume(' ');
    std::string block;
    for (std::int32_t i = 0; i < count; ++i) {
        if (r.in.atEnd()) {
            r.ok = false;
            break;
        }
        // A tip cut short is the sign of a cut file: the last tip's line always ends.
        if (r.in.rest().find('\n') == std::string_view::npos)
            r.ok = false;
        block += r.rawLine();
        block.push_back('\n');
    }
    LoadToolTips(Windows1250ToUtf8(block), s.records.toolTips);
}

void readLaterSections(ProjectReader& r, ReadState& s) {
    const std::int32_t v = s.info.version;
    const bool oldest = s.info.layout == ProjectLayout::Oldest;
    std::uint8_t marker = 0;
    // Remembered before ok is cleared below, because markerMissing may only be set when the
    // entries themselves were complete.
    const bool entriesRead = r.ok;
    const bool gotMarker = r.in.readRaw(marker);
    if (!gotMarker || marker != 'F') {
        // A file that goes on with something else after complete entries keeps those entries;
        // one that ends there was cut.
        s.info.markerMissing = entriesRead && gotMarker;
        r.ok = false;
        return;
    }
    r.lineEnd();
    // Older files have a fixed 48 name lines; later ones have one for each entry plus one for
    // entry 0, so 10 entries give 11 lines.
    readNames(r, s, (oldest || v < 15) ? 48 : std::int64_t{s.info.entriesInFile} + 1);
    // An insert takes entries and names only, so the current project's records stay untouched.
    if (s.options.insert)
        return;

    // Files of the older layouts may simply end where a later release added a section.
    const bool mayEndHere = s.info.layout != ProjectLayout::Current;
    auto endsHere = [&] {
        // Looks ahead on a copy of the scanner, so the white space skipped here is still there for
        // the next real read.
        FormatScanner look = r.in;
        look.skipWhitespace();
        return mayEndHere && look.atEnd();
    };
    if (endsHere())
        return;
    if (!oldest && v >= 14) {
        int count = 0;
        if (!ReadDjSection(r.in, s.records.djButtons, &count))
            r.ok = false;
        if (count > kDjButtons)
            count = kDjButtons;
        if (count > 0) {
            s.info.djButtonsRead = count;
            // Four buttons to a row, rounded up: 5 buttons need 2 rows.
            s.info.djWindowRows = (count + 3) / 4;
        }
    }
    if (endsHere())
        return;
    readFixtures(r, s.records);
    if (oldest || v < 15 || endsHere())
        return;

    r.line();  // the version line
    for (std::uint8_t& x : s.records.axis.axisX)
        x = static_cast<std::uint8_t>(r.integer(x));
    for (std::uint8_t& y : s.records.axis.axisY)
        y = static_cast<std::uint8_t>(r.integer(y));
    s.info.receiveCount = r.integer(0);
    s.info.receiveFirst = r.integer(0);
    // These three numbers are not kept, but they stand before the line end that is expected next.
    for (int i = 0; i < 3; ++i)
        r.integer(0);
    if (v < 17)
        return;

    r.lineEnd();
    std::string djFile = r.line();
    if (djFile == " ")
        djFile.clear();
    s.records.djFilePath = std::move(djFile);
    readToolTips(r, s);
}

// The serial as the list shows it, truncated; a damaged file may hold any float there, and one
// that fits no int shows as 0.
int shownNumber(float serial) {
    // Written as a negated range test so that NaN, for which both comparisons are false, also
    // gives 0. Converting a float outside int's range would be undefined behaviour.
    if (!(serial > -2147483648.0f && serial < 2147483648.0f))
        return 0;
    return static_cast<int>(serial);
}

// The end of the read: the list rows, the kind fix-ups and the Move Volume Speed conversion.
void rebuildList(ReadState& s, bool convertSpeed) {
    SymptomTableData& t = s.table;
    // The sum is made in 64 bits because the entry count is whatever the file says and could
    // overflow an int.
    const std::int64_t last =
        std::min<std::int64_t>(std::int64_t{s.base} + s.info.entriesInFile, kLastListEntry);
    int next = s.base + 1;  // where the next kept entry goes
    for (std::int64_t e = s.base + 1; e <= last; ++e) {
        SymptomSlot& slot = t.entry(static_cast<int>(e));
        if (slot.kind >= kNoSymptom)
            continue;
        if (next != e) {
            t.entry(next) = slot;
            // The source is marked empty after the copy, so the moved symptom does not remain in
            // two places.
            slot.kind = kNoSymptom;
        }
        SymptomSlot& kept = t.entry(next);
        if (kept.kind >= kSymptomKinds)
            kept.kind = 0;
        // Inserted entries get new serials from the running counter, since the file's own could
        // repeat ones already in the table.
        if (s.options.insert) {
            kept.params[kSerial] = static_cast<float>(t.symptomCounter);
            ++t.symptomCounter;
        }
        if (convertSpeed && kept.kind == kMoveVolumeSpeed) {
            // The new speed is 20 times the fourth root of 2x/15: an old value of 7.5 becomes 20,
            // and 120 becomes 40.
            kept.params[kSetting2] = static_cast<float>(
                20.0 * std::pow(2.0 * static_cast<double>(kept.params[kSetting2]) / 15.0, 0.25));
        }
        // The lookup can give null, and the row then shows the number with an empty name.
        const SymptomKindInfo* kind = symptomKindInfo(kept.kind);
        const int number = shownNumber(kept.params[kSerial]);
        s.info.rows.push_back(
            {next, std::to_string(number) + ". " + (kind ? kind->name : ""), kept.targetName});
        s.info.statisticText += kind ? kind->name : "";
        s.info.statisticText.push_back('\n');
        ++next;
    }
    t.setCount(next - 1);
}

}  // namespace

// Takes no lock, so a caller with a shared table must hold it. The order of the sections has to
// match the order in which ParseProject reads them.
std::string SerializeProject(const SymptomTableData& table, const ProjectRecords& records) {
    FormatWriter out;
    out.reserve(64 * 1024);
    const int n = table.count();
    out.intSpace(kProjectSignature);
    out.intSpace(kProjectFormatVersion);
    out.intSpace(n);
    out.intSpace(kDmxChannels);
    out.intSpace(table.symptomCounter);
    out.lineFeed();
    for (int i = 0; i <= n; ++i) {
        const SymptomSlot& slot = table.entry(i);
        appendEntryBlock(out, slot, i == 0 ? n : slot.kind);
    }
    out.text("F");
    out.lineFeed();
    for (int i = 0; i <= n; ++i)
        appendTextLine(out, table.entry(i).targetName);

    std::string dj;
    AppendDjSection(dj, records.djButtons, LineEnd::Lf);
    out.text(dj);
    out.lineFeed();

    // This count is fixed text, and readFixtures reads as many records as it says, so it must
    // agree with the number of records written below.
    out.text("16");
    out.lineFeed();
    for (const FixtureRecord& f : records.fixtures) {
        out.intSpace(f.firstAddress);
        out.intSpace(f.lastAddress);
        // Written without the usual trailing space because the reader expects the line end
        // directly after this number. The same holds for the three zeros further down.
        out.text(std::to_string(f.selected));
        out.lineFeed();
        appendTextLine(out, f.name);
    }
    out.text(kProjectVersionLine);
    out.lineFeed();
    for (std::uint8_t x : records.axis.axisX)
        out.intSpace(x);
    for (std::uint8_t y : records.axis.axisY)
        out.intSpace(y);
    out.intSpace(records.receiveCount);
    out.intSpace(records.receiveFirst);
    out.text("0 0 0");
    out.lineFeed();
    appendTextLine(out, records.djFilePath.empty() ? std::string("notDef") : records.djFilePath);

    const ToolTipBlock tips = SaveToolTips(records.toolTips);
    out.intSpace(tips.lineCount);
    out.text(Utf8ToWindows1250(tips.text));
    out.lineFeed();
    return out.take();
}

ProjectReadInfo ParseProject(std::string_view bytes, const ProjectReadOptions& options,
                             SymptomTableData& table, ProjectRecords& records) {
    ProjectReadInfo info;
    ReadState s{options, table, records, info};

    // A separate scanner looks at the first number, so an insert can be refused before anything in
    // the table or the records changes.
    FormatScanner probe(bytes);
    std::int32_t signature = 0;
    const bool haveSignature = probe.readInt(signature);
    info.signature = signature;
    const bool current =
        haveSignature && (signature == kProjectSignature || signature == kProjectSignatureAlt);
    if (options.insert && !current)
        return info;  // refused, nothing changed

    // Clearing comes before parsing because failed reads keep the value already in a slot.
    if (!options.insert) {
        ClearSymptomTable(table);
        ClearTableForProjectRead(table);
    }
    s.base = options.insert ? table.count() : 0;
    info.firstEntry = s.base;
    info.loaded = true;

    ProjectReader r(bytes, true);
    // The probe had its own cursor, so the main reader has to step over the first number itself.
    r.integer(0);  // the signature again
    bool oldest = false;
    if (current || (haveSignature && signature == kProjectSignature300607)) {
        info.version = r.integer(0);
        info.entriesInFile = r.integer(0);
        info.channels = r.integer(kDmxChannels);
        if (signature == kProjectSignature300607) {
            info.layout = ProjectLayout::Layout300607;
            // The warning stays, but the columns are read at the width the file has (and cut
            // to 512 channels), as in later files: cutting the width instead would read every
            // column after the first out of step.
            if (info.channels > kDmxChannels) {
                info.messages.push_back(
                    {"Invalid file version.", "File error", MessageIcon::Error});
            }
        } else {
            info.layout = info.version >= 17 ? ProjectLayout::Current : ProjectLayout::Older;
            // The counter is read in both cases to stay in step, but an insert keeps the table's
            // own and numbers the new entries from it.
            const std::int32_t counter = r.integer(0);
            if (!options.insert)
                table.symptomCounter = counter;
        }
        if (info.channels < 0)
            info.channels = 0;
        info.recognised = true;
    } else {
        info.layout = ProjectLayout::Oldest;
        // Without a known signature the first number is taken as the entry count, and it is
        // believed only between 0 and kSymptomEntries.
        info.entriesInFile = signature;
        info.recognised = haveSignature && signature >= 0 && signature <= kSymptomEntries;
        oldest = true;
    }
    // The line-end style depends on layout and version, which are known only now. No line has been
    // read yet, so the value given at construction did not matter.
    r.crLf = info.layout != ProjectLayout::Current || info.version <= 17;
    if (!haveSignature)
        r.ok = false;

    r.in.skipWhitespace();
    if (info.entriesInFile > kMaxSymptoms) {
        info.messages.push_back(
            {"Project is too big. Not fully opened.", kAppTitle, MessageIcon::Information});
    }
    // A count of 10 means 10 blocks in the oldest layout but 11 in the others, which have block 0
    // in addition. The 64-bit type keeps the added one from overflowing.
    const std::int64_t blocks =
        oldest ? std::min<std::int64_t>(std::max(info.entriesInFile, 0), kSymptomEntries)
               : std::int64_t{std::max(info.entriesInFile, 0)} + 1;
    readEntries(r, s, blocks, oldest);
    if (oldest && info.entriesInFile < 0)
        info.entriesInFile = 0;

    readLaterSections(r, s);
    info.complete = r.ok;

    const bool convertSpeed = info.layout != ProjectLayout::Current || info.version <= 17;
    if (info.layout == ProjectLayout::Older) {
        const std::int64_t last =
            std::min<std::int64_t>(std::int64_t{s.base} + info.entriesInFile, kLastListEntry);
        for (std::int64_t e = s.base + 1; e <= last; ++e) {
            if (table.entry(static_cast<int>(e)).kind == kMoveVolumeSpeed) {
                info.messages.push_back(
                    {"Please check all Move Volume Speed atributes - parameter Speed", kAppTitle,
                     MessageIcon::Information});
            }
        }
    }
    if (info.entriesInFile < 0)
        info.entriesInFile = 0;
    rebuildList(s, convertSpeed);
    info.statisticText.insert(0, "Priznaky: \n");
    return info;
}

namespace {
// Hands back a blank info that holds just the refusal text; openProject and insertProject test
// that text to avoid a second message.
void refuseProject(const std::string& text, ProjectReadInfo* info) {
    userMessages().show(text, "Load", MessageIcon::Warning, MessageButtons::Ok);
    if (info) {
        *info = ProjectReadInfo{};
        info->refusal = text;
    }
}
}  // namespace

// An empty result means the project is accepted.
std::string ProjectRefusal(const ProjectReadInfo& info) {
    if (!info.recognised)
        return "not a Tarvolin project";
    // Without a signature only the whole structure says the file is a project.
    const bool onlyTheMarkerMissing = info.markerMissing && info.layout != ProjectLayout::Oldest;
    if (!info.complete && !onlyTheMarkerMissing)
        return "damaged project (it ends early or holds something unreadable)";
    return {};
}

std::string ProjectWindowTitle(const std::string& path) {
    // Both kinds of slash end a folder name, so "a/b.tvl" gives the title "Tarvolin - b.tvl"; a
    // path without either is shown whole.
    const std::size_t cut = path.find_last_of("/\\");
    return "Tarvolin - " + (cut == std::string::npos ? path : path.substr(cut + 1));
}

bool LoadProject(const std::string& path, const ProjectReadOptions& options, SymptomTable& table,
                 ProjectRecords& records, ProjectReadInfo* infoOut) {
    std::string bytes;
    std::string readError;
    const FileReadStatus read = ReadRegularFile(path, bytes, kMaxReadFileBytes, readError);
    if (read != FileReadStatus::Read) {
        // A file that cannot be opened returns without a message and leaves infoOut alone, so the
        // caller chooses what to say. Other read errors are reported here.
        if (read != FileReadStatus::CannotOpen)
            refuseProject(readError, infoOut);
        return false;
    }

    auto staging = std::make_unique<ProjectDocument>();
    int base = 0;
    {
        // The lock covers just this copy, so the table stays available to others while the file is
        // parsed.
        auto locked = table.lock();
        staging->table = *locked;
        base = locked->count();
    }
    staging->records = records;
    ProjectReadInfo info = ParseProject(bytes, options, staging->table, staging->records);
    // Loaded is false when an insert was turned down for its signature; the live project is then
    // left alone and the function returns false.
    if (info.loaded) {
        // What could be read of a damaged file must not replace the project in memory: it
        // would be saved over the last project at the next exit.
        const std::string refusal = ProjectRefusal(info);
        if (!refusal.empty()) {
            refuseProject("\"" + path + "\": " + refusal, infoOut);
            return false;
        }
    }
    if (info.loaded) {
        auto locked = table.lock();
        if (options.insert) {
            // Only the appended entries are new; the others stay as the cycle left them.
            for (int e = base + 1; e <= staging->table.count(); ++e) {
                locked->entry(e) = staging->table.entry(e);
                // Appended entries start with identity 0 whatever the staging slot held.
                locked->entry(e).identity = 0;
            }
            locked->setCount(staging->table.count());
            locked->symptomCounter = staging->table.symptomCounter;
        } else {
            *locked = staging->table;
            records = staging->records;
        }
    }
    // The messages wait until the lock is released, because a message box can stay open for as
    // long as the user likes.
    for (const ProjectMessage& m : info.messages) {
        userMessages().show(m.text, m.title, m.icon, MessageButtons::Ok);
    }
    const bool loaded = info.loaded;
    if (infoOut)
        *infoOut = std::move(info);
    return loaded;
}

namespace {
// Each thread has its own text, so LastProjectSaveFailure must be called on the thread that saved.
// A successful save empties it.
thread_local std::string lastSaveFailure;

bool writeProjectBytes(const std::string& path, const std::string& bytes) {
    std::string reason;
    if (WriteFileSafely(path, bytes, &reason)) {
        lastSaveFailure.clear();
        return true;
    }
    // The box keeps its short text; where and why go to standard error, where an operator (or
    // the journal of a session that is ending) can read them.
    lastSaveFailure = "\"" + path + "\": " + reason;
    std::fprintf(stderr, "tarvolin: cannot save the project %s\n", lastSaveFailure.c_str());
    userMessages().inform("Save error.", "Save");
    return false;
}
}  // namespace

std::string LastProjectSaveFailure() {
    return lastSaveFailure;
}

bool SaveProject(const std::string& path, SymptomTable& table, const ProjectRecords& records) {
    std::string bytes;
    {
        auto locked = table.lock();
        // The bytes are complete when the lock ends, so a slow disk does not hold up other users
        // of the table.
        bytes = SerializeProject(*locked, records);
    }
    return writeProjectBytes(path, bytes);
}

// The document is not shared through a lock here, so the caller must make sure that nothing
// changes it during the call.
bool SaveProjectDocument(const std::string& path, const ProjectDocument& project) {
    return writeProjectBytes(path, SerializeProject(project.table, project.records));
}

void ResetRecordsForNewProject(ProjectRecords& records) {
    for (DjButton& b : records.djButtons)
        b.clear();
    ResetFixturesForNewProject(records.fixtures);
}

void NewProject(SymptomTable& table, ProjectRecords& records) {
    // Held to the end of the function, so others who take the lock see the table before or after
    // the reset, not halfway.
    auto locked = table.lock();
    ResetRecordsForNewProject(records);
    ClearSymptomTable(*locked);
}

}  // namespace tarvolin
