#pragma once

namespace qn {

struct EraseRun;
struct FileSpecParts;

// Walks the names of one file-spec, asks where the run says so, erases.
// An answer "Q" ends the run there.
void enumerate(EraseRun& run, FileSpecParts& parts);

}  // namespace qn
