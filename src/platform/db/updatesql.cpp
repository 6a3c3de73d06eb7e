/*
 * Writes a dataset's cached insert, modify or delete through a prepared statement kept per kind.
 * apply() resolves parameter names to field indexes when it prepares; later calls for the same
 * query only collect pointers to the record's values and execute.
 */
#include "updatesql.h"

#include "database.h"
#include "databaseerror.h"
#include "query.h"

#include <QVarLengthArray>

namespace vorta::db {

struct UpdateSql::Prepared {
    std::unique_ptr<Statement> stmt;
    Connection* conn = nullptr;
    const Query* owner = nullptr;
    int fieldCount = -1;
    QVector<int> fieldIndex;   // per parameter; -1 when no field of that name
    QVector<bool> old;
    QVector<ParamType> types;
};

UpdateSql::UpdateSql() = default;
UpdateSql::~UpdateSql() = default;

void UpdateSql::apply(Query& q, UpdateKind kind, int recordIndex, bool deletedRecord)
{
    const int k = int(kind);
    if (m_changed) {
        for (auto& p : m_prepared)
            p.reset();
        m_changed = false;
    }
    Connection& conn = q.database().connection();
    auto& prep = m_prepared[k];
    // The statement belongs to one connection and the indexes to one query's fields, so a change
    // of either, or of the number of fields, prepares anew.
    if (!prep || prep->conn != &conn || prep->owner != &q || prep->fieldCount != q.fieldCount()) {
        prep = std::make_unique<Prepared>();
        prep->stmt = conn.prepare(m_sql[k].join(QLatin1Char('\n')));
        prep->conn = &conn;
        prep->owner = &q;
        prep->fieldCount = q.fieldCount();
        for (const QString& name : prep->stmt->paramNames()) {
            const bool isOld = name.startsWith(QLatin1String("OLD_"));
            Field* f = q.findField(isOld ? name.mid(4) : name);
            // For OLD_CODE the field CODE is tried first and gives its original value. Without
            // such a field, one really named OLD_CODE is taken, and the name comparison below then
            // makes it an ordinary new value.
            if (!f && isOld)
                f = q.findField(name);
            if (!f)
                throw DatabaseError(QStringLiteral("Campo '%1' não encontrado").arg(isOld ? name.mid(4) : name));
            prep->fieldIndex.append(f->index());
            prep->old.append(isOld && f->fieldName().compare(name, Qt::CaseInsensitive) != 0);
            prep->types.append(f->paramType());
        }
    }
    const int n = int(prep->fieldIndex.size());
    QVarLengthArray<QVariant, 8> olds;   // old values are computed, new ones are read in place
    QVarLengthArray<const QVariant*, 32> values(n);
    for (int i = 0; i < n; ++i) {
        const int fi = prep->fieldIndex[i];
        if (prep->old[i]) {
            olds.append(q.originalValueAt(recordIndex, fi, deletedRecord));
            values[i] = nullptr;
        } else {
            values[i] = &q.valueRef(recordIndex, fi, deletedRecord);
        }
    }
    // Addresses in olds are taken only once it has stopped growing: a ninth old value moves the
    // array to the heap, which would leave earlier pointers dangling. The null slots are filled in
    // the order they were met.
    for (int i = 0, old = 0; i < n; ++i)
        if (!values[i])
            values[i] = &olds[old++];
    prep->stmt->executeWith(values.data(), prep->types.data(), n);
}

}   // namespace vorta::db
