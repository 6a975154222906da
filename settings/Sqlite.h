#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vantrel::sqlite {

// Thin owners of an SQLite connection and statement, so that no early return leaves either open.

class Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    ~Connection();

    // Opens an existing file only: the flags never include creation, which stays with the caller. A symbolic link
    // at the path itself is not followed (SQLITE_CANTOPEN_SYMLINK); links among the folders above it are.
    static int open(const std::string& path, Connection& connection);

    int exec(const char* sql);
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    Statement(Connection& connection, const char* sql);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // The result of preparing; every later call on a statement that failed to prepare gives it again.
    int status() const { return status_; }

    void bind(int index, const std::string& text);
    void bind(int index, std::int64_t number);
    void bind(int index, const std::uint8_t* bytes, std::uint32_t size);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();

    std::int64_t number(int column) const;
    std::vector<std::uint8_t> bytes(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    int status_;
};

// A write transaction that takes the write lock at once, so that two copies never both read and then both try to
// write; rolled back unless committed.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    int status() const { return status_; }
    int commit();

private:
    Connection& connection_;
    int status_;
    bool open_;
};

// The primary result code, without the extended bits: SQLITE_NOTADB stays SQLITE_NOTADB whatever its cause.
int Primary(int code);

} // namespace vantrel::sqlite
