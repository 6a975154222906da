#include "Sqlite.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <utility>

namespace vantrel::sqlite {

namespace {

// Another copy of the program may hold the write lock for a commit; a few seconds is far beyond any commit of ours.
constexpr int BusyTimeoutMs = 5000;

int OpenWithoutFollowing(const char* path, int flags, int mode) {
    return ::open(path, flags | O_NOFOLLOW | O_NONBLOCK, static_cast<mode_t>(mode));
}

// SQLITE_OPEN_NOFOLLOW refuses a link by looking before it opens; the unix VFS's own open then follows one that
// appeared in between. Every file SQLite opens here (the database, its journal) is opened with O_NOFOLLOW as well,
// and with O_NONBLOCK, which changes nothing for a regular file but keeps a FIFO that appeared since the store
// looked from blocking the open and every read.
void OpenNothingThroughALink() {
    static const bool installed = [] {
        sqlite3_vfs* const vfs = sqlite3_vfs_find(nullptr);
        return vfs != nullptr && vfs->iVersion >= 3 && vfs->xSetSystemCall != nullptr &&
               vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&OpenWithoutFollowing)) ==
                   SQLITE_OK;
    }();
    static_cast<void>(installed);
}

// The path with its folder's links resolved, so that SQLITE_OPEN_NOFOLLOW, which refuses a link anywhere in the
// path, refuses only one at the file's own name. Empty when the folder does not exist.
std::string WithFolderResolved(const std::string& path) {
    const std::filesystem::path file(path);
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::canonical(file.parent_path().empty() ? "." : file.parent_path(), error);
    return error ? std::string() : (folder / file.filename()).string();
}

} // namespace

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        sqlite3_close(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

Connection::~Connection() {
    sqlite3_close(db_);
}

int Connection::open(const std::string& path, Connection& connection) {
    OpenNothingThroughALink();
    const std::string resolved = WithFolderResolved(path);
    if (resolved.empty()) {
        return SQLITE_CANTOPEN;
    }
    sqlite3* db = nullptr;
    // Read-write even for reading: a copy killed mid-commit leaves a hot journal, and only a writable connection
    // rolls it back; a read-only one fails every read until the next write.
    const int rc = sqlite3_open_v2(resolved.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    Connection opened;
    opened.db_ = db;
    if (rc != SQLITE_OK) {
        return rc;
    }
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    connection = std::move(opened);
    return SQLITE_OK;
}

int Connection::exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

Statement::Statement(Connection& connection, const char* sql)
    : status_(sqlite3_prepare_v2(connection.handle(), sql, -1, &stmt_, nullptr)) {}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::bind(int index, const std::string& text) {
    if (status_ == SQLITE_OK) {
        status_ = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
}

void Statement::bind(int index, std::int64_t number) {
    if (status_ == SQLITE_OK) {
        status_ = sqlite3_bind_int64(stmt_, index, number);
    }
}

void Statement::bind(int index, const std::uint8_t* bytes, std::uint32_t size) {
    if (status_ != SQLITE_OK) {
        return;
    }
    // A null pointer would bind SQL NULL; an empty value is an empty blob.
    status_ = size == 0 ? sqlite3_bind_zeroblob(stmt_, index, 0)
                        : sqlite3_bind_blob64(stmt_, index, bytes, size, SQLITE_TRANSIENT);
}

int Statement::step() {
    return status_ == SQLITE_OK ? sqlite3_step(stmt_) : status_;
}

std::int64_t Statement::number(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::vector<std::uint8_t> Statement::bytes(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    return data == nullptr ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>(data, data + size);
}

Transaction::Transaction(Connection& connection)
    : connection_(connection)
    , status_(connection.exec("BEGIN IMMEDIATE"))
    , open_(status_ == SQLITE_OK) {}

Transaction::~Transaction() {
    if (open_) {
        connection_.exec("ROLLBACK");
    }
}

int Transaction::commit() {
    if (!open_) {
        return status_;
    }
    status_ = connection_.exec("COMMIT");
    // A failed COMMIT (the lock still busy after the timeout) leaves the transaction open for the rollback.
    open_ = status_ != SQLITE_OK;
    return status_;
}

int Primary(int code) {
    return code & 0xFF;
}

} // namespace vantrel::sqlite
