#pragma once

#include <functional>
#include <string>

// One run at a time writes the files of a frame base, whichever program runs
// it: the window, the renderer or another call of it. Two runs of one base
// would write the same names, and the later one's --clean would remove the
// earlier one's frames as older.
//
// The lock is an advisory lock (flock) on the file .NAME.lock beside the
// base's files (NAME the base's own name): one lock per base, so that runs of
// other bases, in the same folder too, never wait; reached through any path
// to the folder, since the lock is on the file itself. It holds while its
// holder lives and ends with it, however the process ends. The file names
// its holder ("1234 ponyaran-render"), for the message of a run that has to
// wait, and the holder removes it on release; a file the holder did not make
// in that form (a user's own file of that name) is only locked, never
// written or removed. Where no lock file can be made (a folder that may not
// be written) nothing is locked: no output can be written there either, and
// the run says so at its first file. The page's in-memory files have one run
// at a time anyway, and no lock.
class BaseLock {
public:
    // Told once, before waiting, why: "out/x: another ponyaran-render (pid
    // 1234) is writing these frames".
    using Busy = std::function<void(const std::string& why)>;

    // Takes the lock of `basePath`. While another holds it, `busy` is told and
    // the lock is waited for; without `busy`, a held lock is refused with
    // Exception ("...; nothing was written").
    BaseLock(const std::string& basePath, const Busy& busy);
    ~BaseLock();
    BaseLock(const BaseLock&) = delete;
    BaseLock& operator=(const BaseLock&) = delete;

    // The lock file of `basePath`: FOLDER/.NAME.lock.
    static std::string FileOf(const std::string& basePath);

private:
    std::string path_;
    int fd_ = -1;
    bool owned_ = false;  // a lock file, in its form: removed on release
};
