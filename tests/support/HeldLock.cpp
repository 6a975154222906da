/*
 * Takes the lock in the constructor and gives it back in the destructor.
 */
#include "HeldLock.h"

#include <sqlite3.h>

#include <stdexcept>

namespace vantrel::test {

HeldLock::HeldLock(const std::string& databasePath) {
    if (sqlite3_open_v2(databasePath.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The destructor does not run after a throw here, and a failed open can leave a handle
        // too.
        sqlite3_close(db_);
        throw std::runtime_error("cannot lock " + databasePath);
    }
}

HeldLock::~HeldLock() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
}

} // namespace vantrel::test
