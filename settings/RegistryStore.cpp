#include "RegistryStore.h"

#include "Sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vantrel {

namespace {

// Marks the database as ours in its header, so that a database some other program left at this path is never
// mistaken for the store, nor written into.
constexpr std::int64_t ApplicationId = 0x56616E74; // "Vant"
constexpr std::int64_t SchemaVersion = 1;

// NOCASE folds ASCII letters only, which is how the registry compares key and value names.
constexpr const char* CreateTables = "CREATE TABLE keys (path TEXT NOT NULL COLLATE NOCASE PRIMARY KEY) WITHOUT ROWID;"
                                     "CREATE TABLE key_values ("
                                     " key TEXT NOT NULL COLLATE NOCASE,"
                                     " name TEXT NOT NULL COLLATE NOCASE,"
                                     " type INTEGER NOT NULL,"
                                     " data BLOB NOT NULL,"
                                     " PRIMARY KEY (key, name)) WITHOUT ROWID;";

enum class Contents { Ours, Empty, Foreign };

RegStatus ToStatus(int sqliteCode) {
    if (sqliteCode == SQLITE_CANTOPEN_SYMLINK) {
        return ErrorBadDb;
    }
    switch (sqlite::Primary(sqliteCode)) {
    case SQLITE_OK:
        return ErrorSuccess;
    case SQLITE_CANTOPEN:
        return ErrorFileNotFound;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return ErrorBadDb;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ErrorAccessDenied;
    case SQLITE_BUSY:
        return ErrorLockViolation;
    default:
        return ErrorGenFailure;
    }
}

// Reading the header is also what tells a file that is no database at all (SQLITE_NOTADB) from one that is. One
// statement, as each one takes and drops the file's read lock.
int Inspect(sqlite::Connection& connection, Contents& contents) {
    sqlite::Statement header(connection, "SELECT (SELECT count(*) FROM sqlite_master), a.application_id, v.user_version"
                                         " FROM pragma_application_id() AS a, pragma_user_version() AS v");
    if (const int rc = header.step(); rc != SQLITE_ROW) {
        return rc;
    }
    const std::int64_t objects = header.number(0);
    const std::int64_t applicationId = header.number(1);
    const std::int64_t version = header.number(2);
    if (applicationId == ApplicationId && version == SchemaVersion) {
        contents = Contents::Ours;
    } else if (objects == 0 && applicationId == 0 && version == 0) {
        contents = Contents::Empty;
    } else {
        contents = Contents::Foreign;
    }
    return SQLITE_OK;
}

// The full path of each level, parents first: "Software\Orlund\" gives "Software" and "Software\Orlund". An empty
// path or an empty level gives nothing.
std::optional<std::vector<std::string>> LevelPaths(std::string subkey) {
    if (!subkey.empty() && subkey.back() == '\\') {
        subkey.pop_back();
    }
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(subkey.find('\\', start), subkey.size());
        if (end == start) {
            return std::nullopt;
        }
        paths.push_back(subkey.substr(0, end));
        if (end == subkey.size()) {
            return paths;
        }
        start = end + 1;
    }
}

RegStatus FindKey(sqlite::Connection& connection, const std::string& path) {
    Contents contents = Contents::Foreign;
    if (const int rc = Inspect(connection, contents); rc != SQLITE_OK) {
        return ToStatus(rc);
    }
    if (contents != Contents::Ours) {
        return contents == Contents::Empty ? ErrorFileNotFound : ErrorBadDb;
    }
    sqlite::Statement find(connection, "SELECT 1 FROM keys WHERE path = ?");
    find.bind(1, path);
    const int rc = find.step();
    return rc == SQLITE_ROW ? ErrorSuccess : rc == SQLITE_DONE ? ErrorFileNotFound : ToStatus(rc);
}

int CreateSchema(sqlite::Connection& connection) {
    const std::string mark = "PRAGMA application_id = " + std::to_string(ApplicationId) +
                             "; PRAGMA user_version = " + std::to_string(SchemaVersion) + ";";
    const int rc = connection.exec(CreateTables);
    return rc == SQLITE_OK ? connection.exec(mark.c_str()) : rc;
}

// Creates each missing level, parents first, in one transaction with the schema of a new store.
RegStatus CreateLevels(sqlite::Connection& connection, const std::vector<std::string>& paths) {
    sqlite::Transaction transaction(connection);
    if (transaction.status() != SQLITE_OK) {
        return ToStatus(transaction.status());
    }
    Contents contents = Contents::Foreign;
    if (const int rc = Inspect(connection, contents); rc != SQLITE_OK) {
        return ToStatus(rc);
    }
    if (contents == Contents::Foreign) {
        return ErrorBadDb;
    }
    if (contents == Contents::Empty) {
        if (const int rc = CreateSchema(connection); rc != SQLITE_OK) {
            return ToStatus(rc);
        }
    }
    for (const std::string& path : paths) {
        sqlite::Statement insert(connection, "INSERT OR IGNORE INTO keys (path) VALUES (?)");
        insert.bind(1, path);
        if (const int rc = insert.step(); rc != SQLITE_DONE) {
            return ToStatus(rc);
        }
    }
    return ToStatus(transaction.commit());
}

// Anything at the store's path or its journal's that is not a regular file (a FIFO, a device, a folder, a link) is not
// ours and is left alone: SQLite would wait forever opening or reading a FIFO, or delete it as a stale journal.
bool SomethingElseThere(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// The store's file and its folder, held open from the write that creates them until the store is known to be ours,
// so that their modes are tightened without following a link at either.
class StoreFile {
public:
    StoreFile() = default;
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;
    ~StoreFile() {
        for (const int descriptor : {file_, folder_}) {
            if (descriptor >= 0) {
                ::close(descriptor);
            }
        }
    }

    // Creates every missing folder of the path with 0700 and the file itself, empty, with 0600. SQLite would create
    // the file with the umask's mode, and its journal copies the file's mode, so the file must exist before SQLite
    // opens it. A link, or anything but a regular file, at the path is not ours: ErrorBadDb.
    RegStatus create(const std::string& path) {
        std::filesystem::path folder;
        for (const auto& part : std::filesystem::path(path).parent_path()) {
            folder /= part;
            // An existing folder is fine, and any other failure shows in the open below.
            ::mkdir(folder.c_str(), 0700);
        }
        // A folder that is itself a link is used, but its mode is left to whoever made it.
        folder_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Without O_NONBLOCK a FIFO that appeared since the check would block the open until someone writes to it.
        file_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (file_ < 0) {
            return errno == ELOOP ? ErrorBadDb : ErrorAccessDenied;
        }
        struct stat status {};
        return ::fstat(file_, &status) == 0 && S_ISREG(status.st_mode) ? ErrorSuccess : ErrorBadDb;
    }

    // Takes back what the folder (beyond 0700) and the file (beyond 0600) give to others.
    void tighten() const {
        narrow(folder_, 0700);
        narrow(file_, 0600);
    }

private:
    static void narrow(int descriptor, mode_t allowed) {
        struct stat status {};
        if (descriptor >= 0 && ::fstat(descriptor, &status) == 0 && (status.st_mode & 0777 & ~allowed) != 0) {
            ::fchmod(descriptor, status.st_mode & allowed);
        }
    }

    int folder_ = -1;
    int file_ = -1;
};

} // namespace

struct RegistryStore::OpenKey {
    sqlite::Connection connection;
    std::string path;
    std::uint32_t access;
};

RegistryStore::RegistryStore(std::string databasePath)
    : path_(std::move(databasePath)) {}

RegistryStore::~RegistryStore() = default;

RegStatus RegistryStore::createKey(std::uint32_t root, const std::string& subkey, std::uint32_t access, HKey& key) {
    return openHandle(root, subkey, access, true, key);
}

RegStatus RegistryStore::openKey(std::uint32_t root, const std::string& subkey, std::uint32_t access, HKey& key) {
    return openHandle(root, subkey, access, false, key);
}

RegStatus RegistryStore::openHandle(std::uint32_t root, const std::string& subkey, std::uint32_t access, bool create,
                                    HKey& key) {
    key = 0;
    if (root != HKeyLocalMachine) {
        return ErrorInvalidHandle;
    }
    auto paths = LevelPaths(subkey);
    if (!paths) {
        return ErrorBadPathname;
    }
    if (SomethingElseThere(path_) || SomethingElseThere(path_ + "-journal")) {
        return noted(ErrorBadDb);
    }
    StoreFile file;
    if (create) {
        if (const RegStatus status = file.create(path_); status != ErrorSuccess) {
            return noted(status);
        }
    }
    sqlite::Connection connection;
    if (const int rc = sqlite::Connection::open(path_, connection); rc != SQLITE_OK) {
        return noted(ToStatus(rc));
    }
    const RegStatus status = create ? CreateLevels(connection, *paths) : FindKey(connection, paths->back());
    if (status != ErrorSuccess) {
        return noted(status);
    }
    if (create) {
        file.tighten();
    }
    key = nextHandle_++;
    handles_.emplace(key, std::make_unique<OpenKey>(OpenKey{std::move(connection), std::move(paths->back()), access}));
    return ErrorSuccess;
}

RegistryStore::OpenKey* RegistryStore::handleWith(HKey key, std::uint32_t right, RegStatus& status) {
    const auto found = handles_.find(key);
    if (found == handles_.end()) {
        status = ErrorInvalidHandle;
        return nullptr;
    }
    status = (found->second->access & right) == 0 ? ErrorAccessDenied : ErrorSuccess;
    return status == ErrorSuccess ? found->second.get() : nullptr;
}

RegStatus RegistryStore::setValue(HKey key, const std::string& name, std::uint32_t type, const std::uint8_t* data,
                                  std::uint32_t size) {
    RegStatus status = ErrorSuccess;
    OpenKey* const handle = handleWith(key, KeySetValue, status);
    if (handle == nullptr) {
        return status;
    }
    if (data == nullptr && size != 0) {
        return ErrorInvalidParameter;
    }
    sqlite::Transaction transaction(handle->connection);
    if (transaction.status() != SQLITE_OK) {
        return noted(ToStatus(transaction.status()));
    }
    sqlite::Statement upsert(handle->connection, "INSERT INTO key_values (key, name, type, data) VALUES (?, ?, ?, ?)"
                                                 " ON CONFLICT (key, name) DO UPDATE"
                                                 " SET type = excluded.type, data = excluded.data");
    upsert.bind(1, handle->path);
    upsert.bind(2, name);
    upsert.bind(3, static_cast<std::int64_t>(type));
    upsert.bind(4, data, size);
    if (const int rc = upsert.step(); rc != SQLITE_DONE) {
        return noted(ToStatus(rc));
    }
    return noted(ToStatus(transaction.commit()));
}

RegStatus RegistryStore::queryValue(HKey key, const std::string& name, std::uint32_t& type, std::uint8_t* data,
                                    std::uint32_t& size) {
    RegStatus status = ErrorSuccess;
    OpenKey* const handle = handleWith(key, KeyQueryValue, status);
    if (handle == nullptr) {
        return status;
    }
    sqlite::Statement select(handle->connection, "SELECT type, data FROM key_values WHERE key = ? AND name = ?");
    select.bind(1, handle->path);
    select.bind(2, name);
    if (const int rc = select.step(); rc != SQLITE_ROW) {
        return rc == SQLITE_DONE ? ErrorFileNotFound : noted(ToStatus(rc));
    }
    const std::vector<std::uint8_t> bytes = select.bytes(1);
    const auto needed = static_cast<std::uint32_t>(bytes.size());
    type = static_cast<std::uint32_t>(select.number(0));
    if (data != nullptr && size < needed) {
        size = needed;
        return ErrorMoreData;
    }
    if (data != nullptr) {
        std::copy(bytes.begin(), bytes.end(), data);
    }
    size = needed;
    return ErrorSuccess;
}

RegStatus RegistryStore::noted(RegStatus status) {
    lockedOut_ = lockedOut_ || status == ErrorLockViolation;
    unusable_ = unusable_ || status == ErrorBadDb;
    return status;
}

RegStatus RegistryStore::closeKey(HKey key) {
    return handles_.erase(key) == 1 ? ErrorSuccess : ErrorInvalidHandle;
}

} // namespace vantrel
