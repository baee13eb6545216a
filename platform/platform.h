// The services the wizard needs from the operating system, as small interfaces. The core
// calls only these; platform/win32 and platform/posix implement them, and the script
// driver scripts the registry, the message boxes and the shell.
#pragma once

#include "text/code_pages.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace obrinex {

// The existence tests of the file system: all that working out a plan needs.
class FileQueries {
  public:
    virtual ~FileQueries() = default;

    // True only for an ordinary file (a folder is not a file).
    virtual bool fileExists(const std::string& path) = 0;
    // True only for a folder (a file is not a folder).
    virtual bool directoryExists(const std::string& path) = 0;
};

// The result of one copy: 0 or the system's error code, and which side failed.
struct CopyResult {
    enum class Side { None, Source, Target };
    CopyResult() = default;
    CopyResult(std::uint32_t code, Side failed) : error(code), side(failed) {}

    std::uint32_t error = 0;
    Side side = Side::None;
    // With Fingerprint::Compute: the fingerprint of the bytes written (platform/fingerprint.h).
    std::string fingerprint;
    bool failed() const { return error != 0; }
};

enum class Fingerprint { Skip, Compute };

enum class FileSharing {
    Read,      // others may read the file meanwhile
    Exclusive, // no other program may open it meanwhile (where the system can say so)
};

enum class LockKind {
    Shared,    // readers: any number at once, none while a writer holds it
    Exclusive, // one writer, no reader
};

// Whether taking a lock may create its file.
enum class LockFileUse {
    CreateMissing, // an exclusive lock creates the file where there is none
    ExistingOnly,  // only a file that exists is opened; none: no lock and error 2
};

// What a path names, a link at its last name not followed.
enum class EntryType {
    Missing,
    File,
    Folder,
    Link,  // a symbolic link, a junction or another reparse point that names somewhere else
    Other, // a device, a pipe, a socket
};

// A lock on a file, held until destroyed, and released by the system when the process ends,
// however it ends.
class FileLock {
  public:
    virtual ~FileLock() = default;
};

// One try at a lock, which never waits.
struct LockAttempt {
    std::unique_ptr<FileLock> lock; // set when held
    std::uint32_t error = 0;        // the lock file could not be opened or created
    std::string holder;             // when it is held elsewhere: the holder's process id, if it said
    bool busy() const { return !lock && error == 0; }
};

// Bytes that a copy reads in order from somewhere other than a file of the file system (an
// entry of an archive).
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Reads up to `size` bytes into `buffer`: how many, 0 at the end. On a failure `error` gets
    // the system's error code and the result is 0.
    virtual std::size_t read(char* buffer, std::size_t size, std::uint32_t& error) = 0;
};

// A copy written whole into its temporary file beside its target, waiting to take the target's
// place. Destroyed before it is committed, it removes its temporary file.
class StagedCopy {
  public:
    virtual ~StagedCopy() = default;
    // Its content read back from the temporary file, so that a source copied to several targets
    // is read once; nothing where the system cannot.
    virtual std::unique_ptr<ByteSource> readBack() { return nullptr; }
};

struct Staged {
    CopyResult result; // its fingerprint when asked for; a failure leaves nothing staged
    std::unique_ptr<StagedCopy> copy;
};

// One copy of a batch that FileSystem::stageCopies stages.
struct CopyOrder {
    std::string source;
    std::string target;
};

// The code a copy fails with when its source turns out damaged (ERROR_FILE_CORRUPT): the run
// ends before anything is replaced.
inline constexpr std::uint32_t kSourceDamaged = 1392;

// A file put in its place by a rename, or removed, as one of a batch (FileSystem::placeFiles).
struct PlacedFile {
    std::string from; // takes the place of `to`; "" removes `to`
    std::string to;
};

// Temporary files are named "~obx<process id>-<number>.tmp" in the target's folder.
inline constexpr const char* kTemporaryPrefix = "~obx";

// Paths are 8-bit texts in the program's code page, built Windows-style by concatenation.
class FileSystem : public FileQueries {
  public:
    // The names of the ordinary, not hidden files of a folder, sorted without regard to case;
    // empty when the folder does not exist.
    virtual std::vector<std::string> listFiles(const std::string& folder) = 0;
    // Reads the whole file into `content`; the system's error code, 0 on success.
    virtual std::uint32_t readFile(const std::string& path, std::string& content, FileSharing sharing) = 0;
    std::uint32_t readFile(const std::string& path, std::string& content) {
        return readFile(path, content, FileSharing::Read);
    }
    // Something that names the folder as the file system sees it, the same for every path that
    // reaches it (another case, a drive letter, a link); nothing when it does not exist.
    virtual std::optional<std::string> folderIdentity(const std::string& path) = 0;
    // Creates one folder (the parent must exist); the Windows error code, 0 on success.
    virtual std::uint32_t createDirectory(const std::string& path) = 0;
    // The names of the sub-folders of a folder, sorted without regard to case.
    virtual std::vector<std::string> listDirectories(const std::string& folder) = 0;
    // The letters of the drives that exist, lower case, ascending.
    virtual std::vector<char> driveLetters() = 0;
    // Copies one file over an existing target. The copy streams into a temporary file in the
    // target's folder, which takes the target's place only once it is whole and on the disk,
    // so a failure or a killed process never leaves a half-written target. The folder entry
    // itself becomes durable with syncFolders.
    // With Fingerprint::Compute the data passes through the program, which fingerprints it on
    // the way; without, the system may copy it on its own.
    virtual CopyResult copyFile(const std::string& source, const std::string& target,
                                Fingerprint fingerprint) = 0;
    CopyResult copyFile(const std::string& source, const std::string& target) {
        return copyFile(source, target, Fingerprint::Skip);
    }
    // Writes a file from a stream with every guarantee of copyFile: the temporary file beside
    // the target, the fingerprint on the way, the data on the disk before it takes the target's
    // place. A failure of the source is Side::Source, and leaves the target as it was.
    virtual CopyResult writeStream(ByteSource& source, const std::string& target,
                                   Fingerprint fingerprint) = 0;
    // Puts a file in another's place within one folder tree, replacing it; the error code.
    virtual std::uint32_t moveFile(const std::string& source, const std::string& target) = 0;

    // An installation in three steps, so that each byte reaches the disk once and the waits
    // for the disk are few: every copy staged (written into its temporary file, its write-back
    // started), all of them flushed at once, then each put in its target's place. Until the
    // commit, the target is untouched.
    virtual Staged stageCopy(const std::string& source, const std::string& target,
                             Fingerprint fingerprint) = 0;
    virtual Staged stageStream(ByteSource& source, const std::string& target, Fingerprint fingerprint) = 0;
    // Gives a staged copy another target: its temporary file moves beside that target, its bytes
    // not written again where the system can (within one file system), else copied from it. The
    // result keeps the fingerprint of `staged`; a failure leaves nothing staged.
    virtual Staged restage(Staged staged, const std::string& target);
    // The copies of one run staged, a Staged for each in the order given, as stageCopy stages
    // them one by one; `starting` is told the index of each as it begins. A file system may read
    // the sources in an order of its own (an archive's) and read a source named twice once.
    // When a source turns out damaged (kSourceDamaged), every copy fails with that code and
    // none is left staged.
    virtual std::vector<Staged> stageCopies(const std::vector<CopyOrder>& copies, Fingerprint fingerprint,
                                            const std::function<void(std::size_t)>& starting);
    // Makes the data of the staged copies durable; an error code for each, 0 for those on the disk.
    virtual std::vector<std::uint32_t> flushStaged(const std::vector<StagedCopy*>& copies) = 0;
    // Renames a flushed copy over its target; the folder entry becomes durable with syncFolders.
    virtual std::uint32_t commitStaged(StagedCopy& copy) = 0;
    // Moves the file at `path` to `keptAs` without waiting for the disk (syncFolders makes it
    // durable), so that a content to be kept costs no second write; where the system cannot
    // move it there, it is copied and removed. The error code.
    virtual std::uint32_t moveAside(const std::string& path, const std::string& keptAs) = 0;
    // Deletes one file; the error code (2 when there is none).
    virtual std::uint32_t removeFile(const std::string& path) = 0;
    // Deletes one file without waiting for the disk (syncFolders makes it durable), so that
    // many removals cost one wait; the error code.
    virtual std::uint32_t removeUnflushed(const std::string& path) { return removeFile(path); }
    // The size of a file in bytes; nothing when it cannot be told.
    virtual std::optional<std::uint64_t> fileSize(const std::string& path) {
        (void)path;
        return std::nullopt;
    }
    // The fingerprint of a file's content; nothing when it cannot be read.
    virtual std::optional<std::string> fingerprintFile(const std::string& path) = 0;
    // The fingerprints of many files, read side by side where the system can.
    virtual std::vector<std::optional<std::string>> fingerprintFiles(const std::vector<std::string>& paths);
    // Moves each `from` over its `to` as moveAside does, or removes `to` where `from` is "", none
    // of them waiting for the disk (syncFolders makes them durable); they are independent of each
    // other, and the contents they replace may be released side by side, which on a disk that
    // discards freed blocks is most of the time. The error code of each.
    virtual std::vector<std::uint32_t> placeFiles(const std::vector<PlacedFile>& files);
    // Creates or replaces the file with `content`, as durably as a copy (its folder included);
    // the system's error code, 0 on success.
    virtual std::uint32_t writeFile(const std::string& path, const std::string& content) = 0;
    // Makes the entries that copies put into these folders durable; the first error code.
    virtual std::uint32_t syncFolders(const std::vector<std::string>& folders) = 0;
    // Removes the temporary files that ended runs of this program left in the folder (those of
    // processes that are still running are left alone).
    virtual void removeTemporaries(const std::string& folder) = 0;
    // Tries to lock the file at `path`. An exclusive lock creates the file (with
    // LockFileUse::CreateMissing) and writes this process's id into it, for the runs that find
    // it held; a shared lock only opens a file that exists (none: no lock and error 2). A link
    // is never followed, and a file that is a link or not a plain file of its own (one with
    // another name elsewhere, a device, a pipe) is neither locked nor written: kErrorIsLink or
    // kErrorNotPlainFile (base/errors.h).
    virtual LockAttempt tryLockFile(const std::string& path, LockKind kind, LockFileUse use) = 0;
    // What `path` names, without following a link at its last name (the folders on its way are
    // followed).
    virtual EntryType entryType(const std::string& path) = 0;
    // True unless the file or folder at `path`, every link on its way followed, lies outside
    // `folder` (its links followed too); also true when nothing is at `path`.
    virtual bool staysInside(const std::string& path, const std::string& folder) = 0;

  protected:
    // One staged copy flushed and put in its target's place: a copy on its own.
    CopyResult placeAlone(Staged staged);
};

enum class RegistryAccess { Read, AllAccess };

// Value types as the Windows registry numbers them.
enum RegistryType : std::uint32_t {
    RegNone = 0,
    RegSz = 1,
    RegExpandSz = 2,
    RegBinary = 3,
    RegDword = 4,
};

struct RegistryValueInfo {
    std::uint32_t type = RegNone;
    std::uint32_t size = 0;
};

// An open registry key; closed when destroyed.
class RegistryKey {
  public:
    virtual ~RegistryKey() = default;
    // Type and size of a value; nothing when the value does not exist.
    virtual std::optional<RegistryValueInfo> queryValue(const std::string& name) = 0;
    // The raw data of a value, at most `size` bytes; nothing when it cannot be read.
    virtual std::optional<std::string> readValue(const std::string& name, std::uint32_t size) = 0;
};

class Registry {
  public:
    virtual ~Registry() = default;
    // Opens an existing key below HKEY_LOCAL_MACHINE in the 32-bit view; nullptr when the key
    // is missing or the access is refused.
    virtual std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string& path,
                                                             RegistryAccess access) = 0;
    // The program's text of bytes that a program of this system wrote in the system's ANSI code
    // page, such as the game folder that the game's installer recorded as raw bytes (a Czech
    // system writes "ř" as the byte F8 of its code page 1250). The bytes as they are where that
    // code page is Windows-1252, the program's own.
    virtual std::string textOfAnsiBytes(const std::string& bytes) { return bytes; }
};

enum class BoxKind {
    Error,   // the standard error box of an error that ended a handler
    Ok,      // the plain message box
    Warning, // the Yes/No warning box
    IoError, // the "I/O Error" box of the car list reader
};

enum class BoxAnswer { Ok, Yes, No };

class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;
    // Shows a modal box and returns the user's answer.
    virtual BoxAnswer show(BoxKind kind, const std::string& title, const std::string& text) = 0;
};

class Shell {
  public:
    virtual ~Shell() = default;
    // Asks the system shell to "open" the target; the result is ignored.
    virtual void open(const std::string& target) = 0;
};

// What a window does while a run waits for another: it keeps painting and shows that it is busy.
class Busy {
  public:
    virtual ~Busy() = default;
    // Called again and again while waiting.
    virtual void waiting() = 0;
    // The wait is over.
    virtual void done() = 0;
};

// Everything the core reaches outside itself, handed to the application at its start.
struct Platform {
    FileSystem& files;
    Registry& registry;
    MessageBoxes& boxes;
    Shell& shell;
    // The running executable's full path.
    std::string executablePath;
    // The time now; the ledger records when each installation began.
    std::function<std::chrono::system_clock::time_point()> now;
    // Nothing for a front end without a window.
    Busy* busy = nullptr;
    // The system's ANSI code page, in which a package's bytes are read and written back
    // (text/code_pages.h).
    unsigned codePage = kWindows1252;
};

} // namespace obrinex
