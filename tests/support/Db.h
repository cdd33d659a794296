#pragma once

#include <sqlite3.h>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

/// A plain SQLite connection, standing in for the sqlite3 tool or another program.
class Db {
public:
    explicit Db(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    /// Runs the statements; "" on success, else SQLite's message.
    std::string exec(const std::string& sql) {
        char* error = nullptr;
        sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
        std::string message = error ? error : "";
        sqlite3_free(error);
        return message;
    }

    /// The first column of the first row as text, "<none>" without rows, "<error: ...>" on failure.
    std::string one(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            return std::string("<error: ") + sqlite3_errmsg(db_) + ">";
        std::string result = "<none>";
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            result = text ? text : "<null>";
        } else if (rc != SQLITE_DONE) {
            result = std::string("<error: ") + sqlite3_errmsg(db_) + ">";
        }
        sqlite3_finalize(s);
        return result;
    }

    /// The first two columns of every row as texts; false (and what was read so far) on failure.
    bool pairs(const std::string& sql, std::vector<std::pair<std::string, std::string>>& out) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return false;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            auto text = [&](int column) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
                return std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
            };
            out.emplace_back(text(0), text(1));
        }
        sqlite3_finalize(s);
        return rc == SQLITE_DONE;
    }

    sqlite3* raw() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

} // namespace testsupport
