#pragma once
// How far an overwrite in place reaches on the storage: the answer the
// platform gives before a file's first write, after its flush and after the
// journal of its file system was cleared.

namespace qn {

enum class OverwriteReach {
    EveryCopy,                    // the writes land on the only copy of the contents
    EveryCopyOnceJournalCleared,  // a copy also sits in the journal, and this run may clear it
    CopyOnWrite,                  // new writes go to new blocks; the old ones stay
    SharedBlocks,                 // another file or a snapshot holds the same blocks
    Compressed,                   // compressed extents are always rewritten elsewhere
    InJournal,                    // a copy sits in the journal and this run may not clear it
    OtherLinks,                   // another name holds the same file
    LogStructured,                // the file system appends every write to its log
    NetworkFileSystem,            // the blocks are on another machine
    FuseFileSystem,               // a user-space program decides where the bytes go
    Overlay,                      // a write open copies the file up; the lower layer keeps it
    UnknownFileSystem,            // not known to overwrite in place
};

// The one answer that lets an overwrite go ahead.
inline bool reachesEveryCopy(OverwriteReach reach) {
    return reach == OverwriteReach::EveryCopy || reach == OverwriteReach::EveryCopyOnceJournalCleared;
}

// What the caller intends with the file it asks about.
enum class ReachUse {
    DecideOnly,       // a dry run: nothing is kept
    BeforeOverwrite,  // the file is opened for writing next; its extent map is kept for the check after the flush
};

}  // namespace qn
