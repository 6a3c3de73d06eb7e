#pragma once
// Where a person finds a line: the import and the line's number in its file, its order among the
// import's lines (1 for the first, whatever its key), as "importação 12, linha 3".

#include <QHash>
#include <QString>

#include <vector>

namespace vorta::db {
class Connection;
}

namespace vorta::server {

class LineNumbers {
public:
    explicit LineNumbers(db::Connection& conn);

    /// The line's number in its import (its keys read once per import); 0 for a key the import does not hold.
    qint64 number(qint64 import, qint64 line);
    /// "importação 12, linha 3".
    QString place(qint64 import, qint64 line);
    /// Keys already known in order (a caller that listed the import's lines itself): no read needed.
    void know(qint64 import, std::vector<qint64> keysInOrder);

private:
    db::Connection& m_conn;
    QHash<qint64, std::vector<qint64>> m_keys;   ///< by import: its line keys in order
};

}   // namespace vorta::server
