#pragma once

#include <QSet>
#include <QString>
#include <utility>

// The procedures that a session's application context offers. The last
// procedure found offered is remembered by the address of its name in the
// server's procedure table, which never changes: a connection mostly calls
// one procedure over and over, and the set, one per session, is seldom in
// the cache. Changing the set forgets it.
class OfferedProcedures {
  public:
    OfferedProcedures& operator=(QSet<QString> names) {
        names_ = std::move(names);
        lastOffered_ = nullptr;
        return *this;
    }
    void clear() {
        names_.clear();
        lastOffered_ = nullptr;
    }

    // `tableName`: the name as the procedure table holds it.
    bool Offers(const QString& tableName) {
        if (&tableName == lastOffered_) {
            return true;
        }
        if (!names_.contains(tableName)) {
            return false;
        }
        lastOffered_ = &tableName;
        return true;
    }

  private:
    QSet<QString> names_;
    const QString* lastOffered_ = nullptr;
};
