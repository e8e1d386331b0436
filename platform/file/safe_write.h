// Files replaced as a whole: a crash, a power cut or a failed write never
// leaves a target half written, and no temporary file outlives its writer.
//
// The new bytes go to a temporary file in the target's folder. Where the file
// system allows it the temporary has no name while it is written (O_TMPFILE);
// once synced it is linked to a short temporary name and renamed over the
// target (a link cannot replace a file). Elsewhere it is a named temporary
// from the start. Either way a writer that dies leaves at most a temporary of
// the exact form ".~tmp" + six letters or digits beside its target, and every
// later write into that folder removes the ones no live writer holds (each
// writer keeps a lock on its temporary while it lives).
//
// The replacement keeps the old file's permission bits (a new file gets 0666
// less the umask) and writes through a symbolic link to the file it names.
// Whatever fails, the target stays as it was and the temporary is removed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace safe_write {

// The step that failed, for callers that report it.
enum class Step { None, Open, Write, Sync, Publish };

struct Options {
    // An existing target the caller could not open for writing is refused,
    // as opening it directly would be.
    bool onlyIfWritable = false;
    // Remove stale temporaries beside the target first (a Batch does it
    // once per folder itself).
    bool removeStale = true;
};

class File {
public:
    File() = default;
    ~File(); // an uncommitted file is thrown away
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Starts a replacement of path. False (Error() tells why) when the
    // temporary cannot be made, or the target is a folder or no regular file.
    bool Open(const std::string& path, const Options& options = {});
    bool IsOpen() const { return fd_ >= 0; }
    // The temporary's descriptor, for callers that write through their own
    // buffering (they must not close it).
    int Fd() const { return fd_; }
    // False once any write failed; later writes are skipped.
    bool Write(const void* data, size_t size);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // Flushes the written bytes to disk.
    bool Sync();
    // Gives the synced temporary the target's name; the folder is not synced.
    bool Publish();
    // Sync, Publish and sync the folder. False when anything failed.
    bool Commit();
    // Drops the temporary; the target is untouched.
    void Abort();

    // The file the path finally names (links followed) and its folder.
    const std::string& Target() const { return target_; }
    const std::string& Folder() const { return folder_; }
    // The temporary's name while it has one ("" while it is unnamed).
    const std::string& TempName() const { return temp_; }
    // The errno value and step of the last failure (0 and None when none).
    int Error() const { return error_; }
    Step FailedStep() const { return step_; }

private:
    friend class Batch; // marks files synced by a sync of their file system

    bool Fail(Step step, int error);
    bool CreateNamed();

    std::string target_, folder_, temp_;
    int fd_ = -1;
    bool failed_ = false, synced_ = false;
    int error_ = 0;
    Step step_ = Step::None;
};

// One whole file through File; *error receives the errno value of a failure.
bool WriteFile(const std::string& path, const void* data, size_t size, const Options& options = {},
               int* error = nullptr);

// Flushes a folder's entries to disk (a rename in it, say). A folder that
// cannot be opened or flushed (some file systems) is left as it is.
void SyncFolder(const std::string& folder);

// Removes the stale temporaries of this helper from a folder: names of the
// exact form, regular files that no live writer holds. Other files stay.
void RemoveStaleTemporaries(const std::string& folder);

// Whether a file name has the form of this helper's temporaries.
bool IsTemporaryName(std::string_view name);

// Many files made durable together, as an extraction writes them: each is
// written beside its target, then all are synced in one pass after all their
// writes were issued, then renamed into place, and each folder is synced once
// at the end. So a crash leaves every target whole, old or new. The one pass
// is a sync of each file system the files are on (a file's own sync costs a
// journal commit and a flush of the disk's cache apiece); where that reports
// a failure, or cannot be had, each file is synced on its own (several at a
// time where a sync waits for the disk), so a failure still belongs to its
// file. At most maxOpen files wait at a time (each holds a descriptor); a
// full batch is synced and renamed before the next file starts.
class Batch {
public:
    // Called for a file that failed after it was ended: its label, the step
    // and the errno value. Its target stays as it was.
    using Failed = std::function<void(const std::string& label, Step step, int error)>;

    explicit Batch(Failed failed, size_t maxOpen = 0); // 0: from the process's file limit
    ~Batch();                                          // files not yet finished are dropped
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // A file to write, or nullptr when it cannot be made (Error() tells why).
    File* Begin(const std::string& path, std::string label, const Options& options = {});
    int Error() const { return error_; }
    // Ends the file begun last: kept to be made durable, or dropped.
    void End(bool keep);
    // Syncs, renames and syncs the folders of every kept file.
    void Finish();

    size_t MaxOpen() const { return maxOpen_; }

private:
    void Flush();

    struct Pending {
        std::unique_ptr<File> file;
        std::string label;
    };
    Failed failed_;
    size_t maxOpen_;
    std::vector<Pending> pending_;
    std::unique_ptr<Pending> current_;
    std::set<std::string> scanned_, touched_;
    bool cheapSyncs_ = true; // until one waits for the disk
    int error_ = 0;
};

// The system calls where a replacement's failures strike; tests replace them
// to fail a step or to see the order of the steps.
struct SystemCalls {
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*syncfs)(int fd);
    int (*rename)(const char* from, const char* to);
};
SystemCalls& Calls();

// Tests: whether unnamed temporaries are tried (true unless changed); with
// false every temporary is named from the start, as on file systems without
// them.
void SetUnnamedTemporaries(bool allowed);

} // namespace safe_write
