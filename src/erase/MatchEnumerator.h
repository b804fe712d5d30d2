#pragma once

namespace qn {

struct Run;
struct FileSpecParts;

// Walks the names of one file-spec, asks where the run says so, erases.
// An answer "Q" ends the run there.
void enumerate(Run& r, FileSpecParts& parts);

}  // namespace qn
