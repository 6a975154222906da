#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace vantrel {

// The machine-wide root every caller passes; the store keeps no other.
inline constexpr std::uint32_t HKeyLocalMachine = 0x80000002;

// A key handle as the registry hands it out; 0 is no handle.
using HKey = std::uint32_t;

// The registry's status codes: 0 is success, every other value an error that callers only tell from 0.
using RegStatus = std::int32_t;
inline constexpr RegStatus ErrorSuccess = 0;
inline constexpr RegStatus ErrorFileNotFound = 2;  // no such key, value or store
inline constexpr RegStatus ErrorAccessDenied = 5;  // the handle lacks the right, or the store is not writable
inline constexpr RegStatus ErrorInvalidHandle = 6; // a null, closed or unknown handle, or a root other than ours
inline constexpr RegStatus ErrorInvalidParameter = 87;
inline constexpr RegStatus ErrorBadPathname = 161;  // an empty key path or an empty level in it
inline constexpr RegStatus ErrorMoreData = 234;     // the buffer is smaller than the value
inline constexpr RegStatus ErrorLockViolation = 33; // another program held the store locked past the wait
inline constexpr RegStatus ErrorBadDb = 1009;       // the file there is not a store of ours (or a link), or is damaged
inline constexpr RegStatus ErrorGenFailure = 31;    // anything else the database reports

// The access rights a handle may carry; each operation checks the one it needs.
inline constexpr std::uint32_t KeyQueryValue = 0x1;
inline constexpr std::uint32_t KeySetValue = 0x2;
inline constexpr std::uint32_t KeyCreateSubKey = 0x4;
// Every right: what the program asks for on each key it opens.
inline constexpr std::uint32_t KeyAccess = 0x3F;

// The registry's five key and value operations over one SQLite database file.
//
// Keys form a tree under the root 0x80000002; a key path names its levels separated by backslashes, with one
// trailing backslash allowed. Key and value names compare case-insensitively in ASCII. Values keep their type code
// and their bytes exactly as they were set.
//
// Only createKey creates the file (mode 0600) and its missing folders (mode 0700), and tightens an existing store
// and its folder to those modes; every other operation leaves the file system as it is, so looking for a key that is
// not there creates nothing. A file there that is not a store of ours, a symbolic link there whatever it names, and
// anything but a regular file there or at the journal's path (the path with "-journal" added), is never read or
// written: every operation on it fails at once. Links among the folders above the file are followed. Each
// handle owns its own connection, released by closeKey. One thread only.
class RegistryStore {
public:
    explicit RegistryStore(std::string databasePath);
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;
    ~RegistryStore();

    const std::string& path() const { return path_; }
    // Whether an operation has failed because another program held the store locked past the wait
    // (ErrorLockViolation), since this object was made.
    bool lockedOut() const { return lockedOut_; }
    // Whether an operation has failed because what lies at the path, or at its journal's, is not a store of ours
    // (ErrorBadDb), since this object was made.
    bool unusable() const { return unusable_; }

    // Opens the key, creating each missing level first; key is 0 when this fails.
    RegStatus createKey(std::uint32_t root, const std::string& subkey, std::uint32_t access, HKey& key);
    // Opens an existing key; key is 0 when it does not exist or the store cannot be read.
    RegStatus openKey(std::uint32_t root, const std::string& subkey, std::uint32_t access, HKey& key);
    // Creates the named value or replaces it whole, in one transaction.
    RegStatus setValue(HKey key, const std::string& name, std::uint32_t type, const std::uint8_t* data,
                       std::uint32_t size);
    // data null: reports the type and the size the data needs. Otherwise size is the buffer's size on the way in:
    // copies the data and reports its size, or fails with ErrorMoreData and the size needed.
    RegStatus queryValue(HKey key, const std::string& name, std::uint32_t& type, std::uint8_t* data,
                         std::uint32_t& size);
    // Releases the handle; a null handle is left alone.
    RegStatus closeKey(HKey key);

private:
    struct OpenKey;

    RegStatus openHandle(std::uint32_t root, const std::string& subkey, std::uint32_t access, bool create, HKey& key);
    // The open handle when it carries the right; otherwise null, with the reason in status.
    OpenKey* handleWith(HKey key, std::uint32_t right, RegStatus& status);
    // Passes the status on, remembering a lock that outlasted the wait.
    RegStatus noted(RegStatus status);

    std::string path_;
    std::unordered_map<HKey, std::unique_ptr<OpenKey>> handles_;
    HKey nextHandle_ = 1;
    bool lockedOut_ = false;
    bool unusable_ = false;
};

} // namespace vantrel
