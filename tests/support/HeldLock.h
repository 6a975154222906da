#pragma once

#include <string>

struct sqlite3;

namespace vantrel::test {

// Another connection holding an SQLite database's exclusive lock for its lifetime, as a copy of the program in the
// middle of a long write would: nobody else reads or writes the database until it ends.
class HeldLock {
public:
    explicit HeldLock(const std::string& databasePath);
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock();

private:
    sqlite3* db_ = nullptr;
};

} // namespace vantrel::test
