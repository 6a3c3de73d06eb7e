/*
 * Keeps the rows of a SELECT in memory as a dataset with one current record that windows can walk,
 * search and edit. Rows pass from the statement through buildFields(), which settles each column's
 * type, and normalise(), which brings values to that type. Edits go to m_buffer, and post() either
 * sends them to the database at once through the update object or, with cached updates, marks the
 * record and counts it in m_pending. Cached changes take applyUpdates() to send them and then
 * commitUpdates() to forget them, in that order. Event handlers and the attached data sources are
 * told of each step.
 */
#include "query.h"

#include "database.h"
#include "databaseerror.h"
#include "datasource.h"
#include "oradate.h"
#include "regionalsettings.h"
#include "unitofwork.h"
#include "updatesql.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vorta::db {

Query::Query(const QString& databaseName) : m_databaseName(databaseName) { }

Query::~Query()
{
    // close() runs event handlers, and an exception leaving a destructor would end the program.
    // The data sources are still attached while it runs, so they hear of the closing; only
    // afterwards is their pointer to this dataset cleared.
    try {
        close();
    } catch (...) {
    }
    for (DataSource* ds : m_sources)
        ds->m_dataSet = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Statement and parameters

void Query::setDatabaseName(const QString& n)
{
    // Must come before the new name is stored: close() looks the database up by m_databaseName to
    // unregister this dataset from it.
    close();
    m_databaseName = n;
    m_database = nullptr;
    m_stmt.reset();
}

void Query::setSql(const QStringList& lines)
{
    close();
    m_sql = lines;
    // Dropping the compiled statement makes prepare() compile the new text; the parameter list is
    // rebuilt from the names found in that text.
    m_stmt.reset();
    m_params.reset(statementParamNames(m_sql.join(QLatin1Char('\n'))));
}

void Query::setSqlText(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    setSql(lines);
}

void Query::addSql(const QString& line)
{
    QStringList lines = m_sql;
    lines.append(line);
    setSql(lines);
}

Database& Query::database()
{
    // The cached pointer is trusted only while Database::generation() is the one it was found
    // under. After a change of generation it may point to a database that is gone, so the name is
    // looked up again.
    if (m_database && m_databaseGeneration == Database::generation())
        return *m_database;
    Database* db = Database::find(m_databaseName);
    if (!db)
        throw DatabaseError(QStringLiteral("Banco de dados '%1' não encontrado").arg(m_databaseName));
    m_database = db;
    m_databaseGeneration = Database::generation();
    return *db;
}

void Query::prepare()
{
    Database& db = database();
    Connection& conn = db.connection();
    // A statement belongs to the connection that compiled it. It is reused from one run to the
    // next and compiled again only when the text was changed (m_stmt is empty) or the database now
    // gives another connection.
    if (!m_stmt || m_stmt->connection() != &conn)
        m_stmt = conn.prepare(sqlText());
}

void Query::bindParams(Statement& st)
{
    for (int i = 0; i < m_params.count(); ++i) {
        const Param& p = m_params[i];
        const int idx = st.paramIndex(p.name());
        // A parameter the compiled statement does not know has a negative index and is skipped
        // rather than treated as an error.
        if (idx >= 0)
            st.bind(idx, p.value(), p.dataType());
    }
}

// ---------------------------------------------------------------------------------------------------
// Open, close, execute

namespace {

// Matches on parts of the declared type, so the order of the tests counts. For example,
// VARCHAR2(30) gives String with size 30, a bare VARCHAR2 gives String with size 4000, and
// NUMBER(10,2) matches none of the tests and falls through to Float with size 0.
FieldType typeFromDecl(const QString& decl, int* size)
{
    static const QRegularExpression len(QStringLiteral("\\((\\d+)"));
    *size = 0;
    if (decl.contains(QLatin1String("CLOB")) || decl.contains(QLatin1String("LONG"))
        || decl.contains(QLatin1String("MEMO")))
        return FieldType::Memo;
    if (decl.contains(QLatin1String("BLOB")) || decl.contains(QLatin1String("RAW")))
        return FieldType::Blob;
    if (decl.contains(QLatin1String("CHAR")) || decl.contains(QLatin1String("TEXT"))) {
        const auto m = len.match(decl);
        *size = m.hasMatch() ? m.captured(1).toInt() : 4000;
        return FieldType::String;
    }
    if (decl.startsWith(QLatin1String("DATE")) || decl.startsWith(QLatin1String("TIMESTAMP")))
        return FieldType::DateTime;
    return FieldType::Float;
}

// Brings a raw database value to the form its field type promises; a null of any kind becomes an
// invalid QVariant. Text that does not parse as a number stays text in a Float field, and text in
// a DateTime field is passed on as it came.
QVariant normalise(const QVariant& raw, FieldType type)
{
    if (!raw.isValid() || raw.isNull())
        return {};
    switch (type) {
    case FieldType::Float:
        if (raw.typeId() == QMetaType::QString) {
            bool ok = false;
            const double d = raw.toString().toDouble(&ok);
            return ok ? QVariant(d) : raw;
        }
        return QVariant(raw.toDouble());
    case FieldType::Integer:
        return QVariant(raw.toLongLong());
    case FieldType::DateTime:
        if (raw.typeId() == QMetaType::QString)
            return raw;
        return fromDays(raw.toDouble());
    case FieldType::String:
    case FieldType::Memo:
        if (raw.typeId() == QMetaType::Double || raw.typeId() == QMetaType::LongLong) {
            const double d = raw.toDouble();
            // Whole numbers print without exponent or decimals: 42.0 gives "42", while 2.5 goes to
            // the line below and gives "2.5". The limit lies just under 2^53 (about 9.007e15), up
            // to which a double holds every whole number exactly, so the cast to qint64 loses
            // nothing.
            if (std::fabs(d) < 9.0e15 && d == std::trunc(d))
                return QString::number(qint64(d));
            return QString::number(d, 'g', 15);
        }
        if (raw.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(raw.toByteArray());
        return raw;
    default:
        return raw;
    }
}

}   // namespace

// Uses the declared type where the column has one and looks at the rows only for the other
// columns. The caller therefore has to read rows before calling: open() passes all of them,
// stream() just the first, or none when the result is empty.
void Query::buildFields(Statement& st, const std::vector<QVector<QVariant>>& rows)
{
    const int n = st.columnCount();
    std::vector<std::unique_ptr<Field>> fields;
    fields.reserve(size_t(n));
    for (int c = 0; c < n; ++c) {
        int size = 0;
        FieldType type;
        const QString decl = st.columnDeclType(c);
        if (!decl.isEmpty()) {
            type = typeFromDecl(decl, &size);
        } else {
            // An expression: its form decides (a count is a number also when no row came back, a date
            // expression a date, shown as the session shows dates), or, when it only passes on what the
            // columns it reads give, its values.
            const char kind = st.columnKind(c);
            type = kind == 'D' ? FieldType::DateTime : kind == 'N' ? FieldType::Float : FieldType::String;
            bool decided = kind != '?';
            for (const auto& row : rows) {
                const QVariant& v = row[c];
                if (!v.isValid() || v.isNull())
                    continue;
                // With kind '?', the first value that is not null settles the type, and later rows
                // can no longer change it. If all are null, the column stays String.
                if (!decided) {
                    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
                        type = FieldType::Float;
                    else if (v.typeId() == QMetaType::QByteArray)
                        type = FieldType::Blob;
                    decided = true;
                }
                // A text expression has no declared length, so its size is that of its longest
                // value among the given rows: "ab" and "abcd" give 4. The size is raised to 1
                // below when there was nothing to measure.
                if (type == FieldType::String)
                    size = std::max(size, int(v.toString().size()));
            }
            if (type == FieldType::String && size == 0)
                size = 1;
        }
        fields.push_back(std::make_unique<Field>(this, c, st.columnName(c), type, size));
    }
    // Keep the field objects (and what windows set on them) when the layout is the same.
    bool same = fields.size() == m_fields.size();
    for (size_t i = 0; same && i < fields.size(); ++i)
        same = fields[i]->fieldName().compare(m_fields[i]->fieldName(), Qt::CaseInsensitive) == 0
            && fields[i]->dataType() == m_fields[i]->dataType();
    if (!same)
        m_fields = std::move(fields);
}

// Returns with the statement executed and its rows still unread. The caller has to reset() it when
// done, also when reading fails midway.
Statement& Query::executeSelect()
{
    prepare();
    Statement& st = *m_stmt;
    if (st.kind() != StatementKind::Select)
        throw DatabaseError(QStringLiteral("A instrução não devolve um conjunto de registros"));
    bindParams(st);
    st.execute();
    return st;
}

void Query::open()
{
    if (active())
        return;
    // Fired before the parameters are bound, so a handler can still set their values for this run.
    fire(beforeOpen);
    Database& db = database();
    Statement& st = executeSelect();
    std::vector<QVector<QVariant>> rows;
    const int n = st.columnCount();
    try {
        // The raw rows are gathered first and converted later, because buildFields() may need
        // their values to find the types that normalise() converts to.
        while (st.next()) {
            QVector<QVariant> row(n);
            for (int c = 0; c < n; ++c)
                row[c] = st.value(c);
            rows.push_back(std::move(row));
        }
    } catch (...) {
        st.reset();
        throw;
    }
    st.reset();
    buildFields(st, rows);
    m_records.clear();
    m_records.reserve(rows.size());
    for (auto& row : rows) {
        Record r;
        for (int c = 0; c < n; ++c)
            row[c] = normalise(row[c], m_fields[size_t(c)]->dataType());
        r.values = std::move(row);
        m_records.push_back(std::move(r));
    }
    m_deleted.clear();
    m_pending = 0;
    // The start position has m_bof set even though the cursor stands on a record. m_eof is set
    // only for an empty result, so a loop that runs until the end of the dataset skips its body
    // when there are no rows.
    m_cur = m_records.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_records.empty();
    db.registerDataSet(this);
    setState(DataSetState::Browse);
    notifyDataSet();
    fire(afterOpen);
    scrolled();
}

// Runs the SELECT and shows its rows to perRecord one at a time, so memory holds one record
// however long the result is. The statement stays open between calls: perRecord must not change
// this query's SQL or database name, since both drop the statement that st refers to.
void Query::stream(const std::function<void()>& perRecord)
{
    close();
    Database& db = database();
    Statement& st = executeSelect();
    const int n = st.columnCount();
    const auto readRow = [&st, n] {
        QVector<QVariant> row(n);
        for (int c = 0; c < n; ++c)
            row[c] = st.value(c);
        return row;
    };
    // One record, refilled for each row; the dataset is registered so that closing the database
    // closes it too.
    try {
        std::vector<QVector<QVariant>> first;
        // One row is read ahead so that buildFields() has a value to judge expression columns by;
        // the loop then uses this row before it fetches another.
        if (st.next())
            first.push_back(readRow());
        buildFields(st, first);
        m_records.clear();
        m_deleted.clear();
        m_pending = 0;
        m_bof = true;
        m_eof = first.empty();
        m_cur = first.empty() ? -1 : 0;
        db.registerDataSet(this);
        setState(DataSetState::Browse);
        bool more = !first.empty();
        QVector<QVariant> row = more ? std::move(first.front()) : QVector<QVariant>();
        while (more) {
            for (int c = 0; c < n; ++c)
                row[c] = normalise(row[c], m_fields[size_t(c)]->dataType());
            m_records.clear();
            // The row is moved into the record and leaves the local variable empty; readRow()
            // fills it again before the next round converts it.
            m_records.push_back(Record{std::move(row), {}});
            m_cur = 0;
            perRecord();
            more = st.next();
            if (more)
                row = readRow();
        }
    } catch (...) {
        st.reset();
        close();
        throw;
    }
    st.reset();
    close();
}

// Throws away records, the edit buffer and cached changes not yet applied. The field objects and
// the compiled statement stay, so that reopening can use them again.
void Query::close()
{
    if (!active())
        return;
    fire(beforeClose);
    m_records.clear();
    m_deleted.clear();
    m_pending = 0;
    m_buffer = Record();
    m_cur = -1;
    m_bof = m_eof = true;
    // Looked up by name instead of through the cached pointer, because the database may already be
    // gone; then there is nothing to unregister from.
    if (Database* db = Database::find(m_databaseName))
        db->unregisterDataSet(this);
    setState(DataSetState::Inactive);
    notifyDataSet();
    fire(afterClose);
}

void Query::execSql()
{
    prepare();
    bindParams(*m_stmt);
    m_stmt->execute();
    m_rowsAffected = m_stmt->rowsAffected();
    // No rows are read here, so a SELECT run this way is reset at once instead of leaving its
    // result open.
    if (m_stmt->kind() == StatementKind::Select)
        m_stmt->reset();
}

// ---------------------------------------------------------------------------------------------------
// Fields

Field* Query::findField(const QString& name)
{
    for (auto& f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& Query::fieldByName(const QString& name)
{
    if (Field* f = findField(name))
        return *f;
    throw DatabaseError(QStringLiteral("Campo '%1' não encontrado").arg(name));
}

QStringList Query::fieldNames() const
{
    QStringList names;
    for (const auto& f : m_fields)
        names << f->fieldName();
    return names;
}

// While editing or inserting, the current record's values come from m_buffer; the stored record
// does not have them until post(). An index outside the list gives an invalid QVariant.
QVariant Query::currentValue(int i) const
{
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return m_buffer.values.value(i);
    if (m_cur < 0 || m_cur >= int(m_records.size()))
        return {};
    return m_records[size_t(m_cur)].values.value(i);
}

QVariant Query::originalValueAt(int recordIndex, int i, bool deletedRecord) const
{
    const auto& list = deletedRecord ? m_deleted : m_records;
    if (recordIndex < 0 || recordIndex >= int(list.size()))
        return {};
    const Record& r = list[size_t(recordIndex)];
    // A record inserted in the cache has no values in the database yet, so it has no original
    // ones. A record changed in the cache keeps its loaded values in original; one never changed
    // has them only in values.
    if (r.status == UpdateStatus::Inserted)
        return {};
    if (!r.original.isEmpty())
        return r.original.value(i);
    return r.values.value(i);
}

QVariant Query::valueAtRecord(int recordIndex, int i, bool deletedRecord) const
{
    const auto& list = deletedRecord ? m_deleted : m_records;
    if (recordIndex < 0 || recordIndex >= int(list.size()))
        return {};
    return list[size_t(recordIndex)].values.value(i);
}

// Spares copying the value, at a price: the reference holds only until the records change, and the
// edit buffer is not consulted, as it is in valueAt(). A position out of range gives a shared
// null.
const QVariant& Query::valueRef(int recordIndex, int i, bool deletedRecord) const
{
    static const QVariant null;
    const auto& list = deletedRecord ? m_deleted : m_records;
    if (recordIndex < 0 || recordIndex >= int(list.size()))
        return null;
    const auto& values = list[size_t(recordIndex)].values;
    return i >= 0 && i < values.size() ? values[i] : null;
}

QVariant Query::valueAt(int recordIndex, int fieldIndex) const
{
    if (recordIndex == m_cur && (m_state == DataSetState::Edit || m_state == DataSetState::Insert))
        return m_buffer.values.value(fieldIndex);
    return valueAtRecord(recordIndex, fieldIndex, false);
}

QVariant Query::originalValue(int i) const
{
    if (m_state == DataSetState::Insert)
        return {};
    return originalValueAt(m_cur, i, false);
}

void Query::setCurrentValue(int i, const QVariant& v)
{
    requireEditing("alterar um campo");
    if (m_fields[size_t(i)]->readOnly())
        throw DatabaseError(
            QStringLiteral("O campo '%1' não pode ser modificado").arg(m_fields[size_t(i)]->fieldName()));
    m_buffer.values[i] = v;
    // Bit i of the mask stands for field i, so a change to field 3 sets the value 8. The mask has
    // 64 bits, and shifting by 64 or more would be undefined.
    if (m_fields[size_t(i)]->isBlob() && i < 64)
        m_buffer.blobMask |= (quint64(1) << i);
    notifyRecord();
}

bool Query::blobModified(int i) const
{
    if (i >= 64)
        return false;
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return (m_buffer.blobMask >> i) & 1;
    if (m_cur < 0 || m_cur >= int(m_records.size()))
        return false;
    return (m_records[size_t(m_cur)].blobMask >> i) & 1;
}

// ---------------------------------------------------------------------------------------------------
// Navigation

void Query::checkBrowseMode()
{
    // Moving, searching, deleting or applying while a record is being edited saves it first. If
    // post() throws, the exception stops the action that was asked for and the record stays in
    // edit.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        post();
}

void Query::first()
{
    requireBrowse("navegar");
    m_cur = m_records.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_records.empty();
    scrolled();
}

void Query::next()
{
    step(1);
}

void Query::prior()
{
    step(-1);
}

void Query::step(int delta)
{
    requireBrowse("navegar");
    const int to = m_cur + delta;
    // Stepping past either end does not move the cursor; it only raises a flag, and afterScroll
    // does not fire. With 10 records and m_cur at 9, next() computes 10, sets m_eof and stays on
    // the last record.
    if (to >= 0 && to < int(m_records.size())) {
        m_cur = to;
        m_bof = false;
        m_eof = false;
        scrolled();
    } else if (delta > 0) {
        m_eof = true;
    } else {
        m_bof = true;
    }
}

void Query::last()
{
    requireBrowse("navegar");
    m_cur = int(m_records.size()) - 1;
    m_eof = true;
    m_bof = m_records.empty();
    scrolled();
}

void Query::setRecNo(int n)
{
    requireBrowse("navegar");
    // Record numbers start at 1, so 3 means index 2. A number out of range leaves the cursor where
    // it is, though an edit in progress has been posted by then.
    if (n < 1 || n > int(m_records.size()))
        return;
    m_cur = n - 1;
    m_bof = m_eof = false;
    scrolled();
}

// Searches from the first record whatever the current one is, and leaves the cursor in place when
// nothing matches. A null value finds only a null field.
bool Query::locate(const QString& fieldName, const QVariant& value, bool caseInsensitive, bool partialKey)
{
    requireBrowse("localizar");
    Field& f = fieldByName(fieldName);
    const int fi = f.index();
    const bool numeric = f.dataType() == FieldType::Float || f.dataType() == FieldType::Integer;
    const bool wantNull = !value.isValid() || value.isNull();
    for (int i = 0; i < int(m_records.size()); ++i) {
        const QVariant& v = m_records[size_t(i)].values[fi];
        const bool isNull = !v.isValid() || v.isNull();
        bool match = false;
        if (wantNull || isNull) {
            match = wantNull && isNull;
        } else if (numeric && value.typeId() != QMetaType::QString) {
            match = v.toDouble() == value.toDouble();
        } else {
            const QString a = numeric ? f.convert(v).toString() : v.toString();
            const QString b = value.toString();
            const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            match = partialKey ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
            // Text given for a numeric field is first compared with the field's converted text. If
            // that differs, it is read as a number under the regional settings, so another way of
            // writing the same number still matches.
            if (!match && numeric) {
                double d = 0;
                match = RegionalSettings::instance().parseNumber(b, &d) && d == v.toDouble();
            }
        }
        if (match) {
            m_cur = i;
            m_bof = m_eof = false;
            scrolled();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Editing

void Query::requireBrowse(const char* action)
{
    if (m_state == DataSetState::Inactive)
        throw DatabaseError(
            QStringLiteral("Não é possível %1: o conjunto de dados está fechado").arg(QString::fromUtf8(action)));
    checkBrowseMode();
}

void Query::requireEditing(const char* action) const
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw DatabaseError(QStringLiteral("Não é possível %1: o conjunto de dados não está em edição ou inclusão")
                                .arg(QString::fromUtf8(action)));
}

void Query::insert()
{
    insertAt(-1);
}

void Query::append()
{
    insertAt(int(m_records.size()));
}

void Query::insertAt(int position)
{
    requireBrowse("incluir");
    fire(beforeInsert);
    // At the current record (-1), or at the end. The stored record gets its values when posted; only
    // the buffer holds them while inserting.
    const int pos = position >= 0 ? position : (m_cur < 0 ? 0 : m_cur);
    // An empty record takes the place in the list at once, so the current position is already the
    // new record's. cancel() takes it out again.
    m_records.insert(m_records.begin() + pos, Record());
    m_cur = pos;
    m_buffer = Record();
    m_buffer.values.resize(fieldCount());
    m_bof = m_eof = false;
    setState(DataSetState::Insert);
    notifyDataSet();
    // Fired after the state is Insert, because setCurrentValue() refuses to write in Browse; a
    // handler can thus fill in the default values.
    fire(onNewRecord);
    fire(afterInsert);
}

void Query::edit()
{
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    requireBrowse("alterar");
    // Editing an empty dataset turns into an insertion, as there is no record to copy into the
    // buffer.
    if (m_records.empty()) {
        insert();
        return;
    }
    fire(beforeEdit);
    m_buffer = m_records[size_t(m_cur)];
    setState(DataSetState::Edit);
    fire(afterEdit);
}

void Query::post()
{
    requireEditing("gravar");
    // Lets the sources hand over what their controls still hold before beforePost runs, so that
    // the handler sees the final values. The loop walks a copy of the list, which attach() or
    // detach() may change meanwhile.
    for (DataSource* ds : std::vector<DataSource*>(m_sources))
        ds->updateRecord();
    fire(beforePost);
    // Taken only after the handlers have run: it refers into m_records, and adding or removing
    // records would invalidate it.
    Record& target = m_records[size_t(m_cur)];
    const bool inserting = m_state == DataSetState::Insert;
    if (!m_cachedUpdates) {
        if (!m_updateObject)
            throw DatabaseError(QStringLiteral("Não é possível modificar um conjunto de dados somente leitura"));
        // Applied at once: the record is stored only when the database took it.
        Record saved = target;
        // apply() is given the record's index and not the buffer, so the new values are put in the
        // record first. If it throws, the old record comes back and the state and buffer are
        // untouched, so the user can correct the entry and post again.
        target.values = m_buffer.values;
        try {
            m_updateObject->apply(*this, inserting ? UpdateKind::Insert : UpdateKind::Modify, m_cur, false);
        } catch (...) {
            target = std::move(saved);
            throw;
        }
        target.status = UpdateStatus::Unmodified;
        target.original.clear();
        target.blobMask = 0;
    } else {
        // Only the first change counts and saves the original. A value posted as A to B and then B
        // to C keeps A as its original and adds 1 to m_pending, not 2; an inserted record edited
        // later stays Inserted.
        if (target.status == UpdateStatus::Unmodified) {
            ++m_pending;
            if (inserting) {
                target.status = UpdateStatus::Inserted;
            } else {
                target.original = target.values;
                target.status = UpdateStatus::Modified;
            }
        }
        target.values = m_buffer.values;
        target.blobMask |= m_buffer.blobMask;
    }
    m_buffer = Record();
    setState(DataSetState::Browse);
    notifyRecord();
    fire(afterPost);
}

void Query::cancel()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    fire(beforeCancel);
    const bool inserting = m_state == DataSetState::Insert;
    m_buffer = Record();
    if (inserting) {
        m_records.erase(m_records.begin() + m_cur);
        // With the placeholder gone, the cursor falls on the record that followed it, or on the
        // last one. Cancelling an append to 3 records moves m_cur from 3 to 2; with none left it
        // becomes -1.
        if (m_cur >= int(m_records.size()))
            m_cur = int(m_records.size()) - 1;
        m_eof = m_records.empty();
    }
    setState(DataSetState::Browse);
    if (inserting)
        notifyDataSet();
    else
        notifyRecord();
    fire(afterCancel);
}

void Query::deleteRecord()
{
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    requireBrowse("excluir");
    if (m_records.empty())
        throw DatabaseError(QStringLiteral("Não é possível excluir: o conjunto de dados está vazio"));
    fire(beforeDelete);
    Record r = m_records[size_t(m_cur)];
    if (!m_cachedUpdates) {
        if (!m_updateObject)
            throw DatabaseError(QStringLiteral("Não é possível modificar um conjunto de dados somente leitura"));
        // Comes before the record leaves the list, so a refusal by the database leaves the dataset
        // as it was.
        m_updateObject->apply(*this, UpdateKind::Delete, m_cur, false);
    } else if (r.status == UpdateStatus::Inserted) {
        // The database never had this record, so it simply disappears and no delete is queued for
        // it.
        --m_pending;
    } else {
        // m_pending counts only changed records still in m_records; deleted ones are counted by
        // m_deleted. A modified record therefore leaves the first count as it enters the second,
        // with the original values of its first change.
        if (r.status != UpdateStatus::Unmodified)
            --m_pending;
        r.status = UpdateStatus::Deleted;
        if (r.original.isEmpty())
            r.original = r.values;
        m_deleted.push_back(std::move(r));
    }
    m_records.erase(m_records.begin() + m_cur);
    if (m_cur >= int(m_records.size()))
        m_cur = int(m_records.size()) - 1;
    m_eof = m_records.empty();
    notifyDataSet();
    fire(afterDelete);
    scrolled();
}

// ---------------------------------------------------------------------------------------------------
// Cached updates

void Query::setCachedUpdates(bool on)
{
    if (on == m_cachedUpdates)
        return;
    if (active())
        throw DatabaseError(
            QStringLiteral("Não é possível mudar o modo de atualização de um conjunto de dados aberto"));
    m_cachedUpdates = on;
}

bool Query::updatesPending() const
{
    return m_pending > 0 || !m_deleted.empty();
}

UpdateStatus Query::updateStatus() const
{
    if (m_state == DataSetState::Insert)
        return UpdateStatus::Inserted;
    if (m_cur < 0 || m_cur >= int(m_records.size()))
        return UpdateStatus::Unmodified;
    return m_records[size_t(m_cur)].status;
}

// Sends the cached changes but leaves their marks in place. Only commitUpdates() clears them, once
// the transaction has really been committed, so a failure in between loses no pending change.
void Query::applyUpdates()
{
    if (!m_cachedUpdates)
        throw DatabaseError(QStringLiteral("As atualizações em cache não estão habilitadas"));
    checkBrowseMode();
    // The usual case: the current record is the only change (each post applied at once).
    std::vector<std::pair<int, UpdateKind>> work;
    std::vector<int> deletedWork;
    for (int i = 0; i < int(m_deleted.size()); ++i)
        deletedWork.push_back(i);
    const bool onlyCurrent = deletedWork.empty() && m_pending == 1 && m_cur >= 0
        && m_records[size_t(m_cur)].status != UpdateStatus::Unmodified;
    auto kindOf = [](UpdateStatus s) { return s == UpdateStatus::Inserted ? UpdateKind::Insert : UpdateKind::Modify; };
    if (onlyCurrent) {
        work.push_back({m_cur, kindOf(m_records[size_t(m_cur)].status)});
    } else {
        for (int i = 0; i < int(m_records.size()); ++i)
            if (m_records[size_t(i)].status != UpdateStatus::Unmodified)
                work.push_back({i, kindOf(m_records[size_t(i)].status)});
    }
    const size_t total = work.size() + deletedWork.size();
    if (total == 0)
        return;
    if (!m_updateObject)
        throw DatabaseError(QStringLiteral("O conjunto de dados não tem objeto de atualização"));
    // All or nothing: several statements run inside a savepoint (or a transaction of their own).
    std::optional<UnitOfWork> unit;
    if (total > 1)
        unit.emplace(database().connection(), Joined::Savepoint, TimeLimit::Usual, QStringLiteral("ora_apply"));
    // Deletes go first, so that a record inserted with the key of a deleted one does not collide
    // with it.
    for (int i : deletedWork)
        m_updateObject->apply(*this, UpdateKind::Delete, i, true);
    for (const auto& [i, kind] : work)
        m_updateObject->apply(*this, kind, i, false);
    if (unit)
        unit->commit();
}

void Query::commitUpdates()
{
    m_deleted.clear();
    if (m_pending == 0)
        return;
    // When one change is pending and the current record carries it, no other record can be marked,
    // and the walk through the whole list is spared.
    if (m_pending == 1 && m_cur >= 0 && m_cur < int(m_records.size())
        && m_records[size_t(m_cur)].status != UpdateStatus::Unmodified) {
        Record& r = m_records[size_t(m_cur)];
        r.status = UpdateStatus::Unmodified;
        r.original.clear();
        r.blobMask = 0;
        m_pending = 0;
        return;
    }
    m_pending = 0;
    for (int i = 0; i < int(m_records.size()); ++i) {
        Record& r = m_records[size_t(i)];
        if (r.status == UpdateStatus::Unmodified)
            continue;
        r.status = UpdateStatus::Unmodified;
        r.original.clear();
        r.blobMask = 0;
    }
}

void Query::cancelUpdates()
{
    cancel();
    // Goes from the end backwards, because erasing an inserted record shifts those after it, which
    // have already been visited.
    for (int i = int(m_records.size()) - 1; i >= 0; --i) {
        Record& r = m_records[size_t(i)];
        if (r.status == UpdateStatus::Inserted) {
            m_records.erase(m_records.begin() + i);
        } else if (r.status == UpdateStatus::Modified) {
            r.values = r.original;
            r.original.clear();
            r.status = UpdateStatus::Unmodified;
            r.blobMask = 0;
        }
    }
    // Deleted records return with their original values, but at the end of the list: their former
    // position is not kept.
    for (Record& r : m_deleted) {
        r.values = r.original;
        r.original.clear();
        r.status = UpdateStatus::Unmodified;
        r.blobMask = 0;
        m_records.push_back(std::move(r));
    }
    m_deleted.clear();
    m_pending = 0;
    if (m_cur >= int(m_records.size()))
        m_cur = int(m_records.size()) - 1;
    if (m_cur < 0 && !m_records.empty())
        m_cur = 0;
    m_eof = m_records.empty();
    if (active())
        notifyDataSet();
}

// ---------------------------------------------------------------------------------------------------
// Events and data sources

void Query::fire(const Event& e)
{
    // Disabling the controls silences the event handlers too, not just the data sources. What was
    // suppressed is not fired later; enableControls() only sends one dataset notification, when
    // the outermost of nested calls ends.
    if (e && m_controlsDisabled == 0)
        e(*this);
}

void Query::enableControls()
{
    if (m_controlsDisabled > 0 && --m_controlsDisabled == 0)
        notifyDataSet();
}

void Query::scrolled()
{
    fire(afterScroll);
    notifyRecord();
}

void Query::setState(DataSetState s)
{
    if (m_state == s)
        return;
    m_state = s;
    // Unlike the record and dataset notifications, a change of state reaches the sources even
    // while the controls are disabled.
    for (DataSource* ds : std::vector<DataSource*>(m_sources))
        ds->notifyState();
}

void Query::notifyRecord()
{
    if (m_controlsDisabled || m_sources.empty())
        return;
    for (DataSource* ds : std::vector<DataSource*>(m_sources))
        ds->notifyRecord();
}

void Query::notifyDataSet()
{
    if (m_controlsDisabled)
        return;
    for (DataSource* ds : std::vector<DataSource*>(m_sources))
        ds->notifyDataSet();
}

void Query::attach(DataSource* ds)
{
    // Attaching the same source twice has no effect, so it is notified once per change.
    if (std::find(m_sources.begin(), m_sources.end(), ds) == m_sources.end())
        m_sources.push_back(ds);
}

void Query::detach(DataSource* ds)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), ds), m_sources.end());
}

// Needs a query in edit or insert with cached updates on; otherwise post() or applyUpdates()
// throws. beforeCommit runs after the changes were sent and inside the same transaction, so its
// own work is committed or undone with them.
void postInTransaction(Query& q, const std::function<void()>& beforeCommit)
{
    // A transaction already open belongs to a larger unit of work: the save joins it and leaves the
    // commit to whoever opened it; a failed save rolls it back whole.
    UnitOfWork unit(q.database().connection(), Joined::RollBackOwner);
    q.post();
    q.applyUpdates();
    if (beforeCommit)
        beforeCommit();
    unit.commit();
    // Last on purpose: if anything above throws, the records keep their pending marks and original
    // values.
    q.commitUpdates();
}

}   // namespace vorta::db
