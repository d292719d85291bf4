// Project files: any bytes read without fault, both as a whole project and as an insert; what is
// read saves into a file that reads back completely and saves again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "persistence/project_file.h"

// Puts one input through three reads that build on each other: the raw bytes into an empty
// project, that project's saved form into a second one, and the raw bytes again as an insert into
// the first. After each read fuzz::require() checks what must hold and aborts the process if it
// doesn't. Messages are silenced once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarvolin::fuzz::silenceUserMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvolin;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    auto project = std::make_unique<ProjectDocument>();
    const ProjectReadInfo info = ParseProject(bytes, {}, project->table, project->records);
    fuzz::require(info.loaded, "a whole-project read never fails");
    fuzz::require(project->table.count() <= kMaxSymptoms, "at most 54 symptoms");
    fuzz::require(info.rows.size() == static_cast<std::size_t>(project->table.count()),
                  "one list row per entry");
    // entry() is numbered from 1, so the loop includes count() itself.
    for (int e = 1; e <= project->table.count(); ++e) {
        fuzz::require(project->table.entry(e).kind < kSymptomKinds, "every row has a known kind");
    }
    // The read returns these two values in its info, so they are copied into the records before
    // saving; the second project needs the same step for its bytes to match.
    project->records.receiveCount = info.receiveCount;
    project->records.receiveFirst = info.receiveFirst;
    const std::string saved = SerializeProject(project->table, project->records);

    auto again = std::make_unique<ProjectDocument>();
    const ProjectReadInfo second = ParseProject(saved, {}, again->table, again->records);
    fuzz::require(second.recognised && second.complete, "a saved project reads completely");
    again->records.receiveCount = second.receiveCount;
    again->records.receiveFirst = second.receiveFirst;
    // Compared with the first save and not with the input, because damaged input need not come
    // back byte for byte.
    fuzz::require(SerializeProject(again->table, again->records) == saved,
                  "a saved project saves again to the same bytes");

    // Inserting the same bytes into the project just read.
    ProjectReadOptions insert;
    insert.insert = true;
    const int before = project->table.count();
    const ProjectReadInfo inserted = ParseProject(bytes, insert, project->table, project->records);
    // With 50 symptoms before the insert, 50 to 54 may be there afterwards.
    fuzz::require(project->table.count() >= before && project->table.count() <= kMaxSymptoms,
                  "an insert only appends, up to 54 symptoms");
    fuzz::require(inserted.loaded || project->table.count() == before,
                  "a refused insert changes nothing");
    return 0;
}
