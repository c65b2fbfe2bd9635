/*
 * Keeps a table's rows in memory as one value list per field. open, and a move of the master, mark
 * the rows stale, and ensureLoaded reads them with load on the next access. Every navigation call
 * first posts any open edit. edit and append fill m_buffer and m_modified. post then writes an
 * UPDATE or an INSERT … RETURNING, patches the cached columns and the locate indexes, and emits
 * signals for views. Large objects are cached only as null-or-not flags and are fetched for the
 * current row by fetchBlob, which caches them by key.
 */
#include "data/SqlDataSet.h"

#include "core/CorvanaError.h"
#include "data/Database.h"
#include "data/YesNo.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <numeric>

namespace {

// Repeated texts (provinces, specialities) share one copy. A field with many
// different values (e-mails) stops being pooled, so the pool stays small.
class TextPool final
{
public:
    // Once the pool holds kLimit texts, the lookup is skipped entirely, so even texts pooled
    // earlier are no longer shared from then on. Returning the stored copy lets equal rows share
    // one QString's data.
    QString intern(const QString& text)
    {
        if (m_pool.size() >= kLimit)
            return text;
        const auto it = m_pool.constFind(text);
        if (it != m_pool.constEnd())
            return *it;
        m_pool.insert(text, text);
        return text;
    }

private:
    // The limit applies to each pool, and load creates one pool per field.
    static constexpr qsizetype kLimit = 4096;
    QHash<QString, QString> m_pool;
};

// Gives the field's type to a null QVariant, so a null value still knows its type; a value outside
// the enum gives an invalid QMetaType.
QMetaType metaTypeOf(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
        return QMetaType::fromType<int>();
    case FieldType::Text:
        return QMetaType::fromType<QString>();
    case FieldType::Boolean:
        return QMetaType::fromType<bool>();
    case FieldType::DateTime:
        return QMetaType::fromType<QDateTime>();
    case FieldType::Blob:
        return QMetaType::fromType<QByteArray>();
    }
    return {};
}

} // namespace

// The data set starts Inactive and reads nothing until open.
SqlDataSet::SqlDataSet(Database& database, TableDef table, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_table(std::move(table))
{}

// Drops every connection from the previous master before linking the new one; passing nullptr
// unlinks. The rows are not reread here; the new link takes effect on the master's next signal or
// the next open.
void SqlDataSet::setMaster(SqlDataSet* master, const QString& masterField,
                           const QString& detailField)
{
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_masterField = masterField;
    m_detailField = detailField;
    if (m_master) {
        connect(m_master, &SqlDataSet::currentRowChanged, this, &SqlDataSet::masterMoved);
        connect(m_master, &SqlDataSet::resetDone, this, &SqlDataSet::masterMoved);
        connect(m_master, &SqlDataSet::rowChanged, this, &SqlDataSet::masterMoved);
    }
}

// A linear scan that returns the first field whose name matches without regard to case.
int SqlDataSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_table.fields.size(); ++i) {
        if (m_table.fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The variant for callers that need the field to exist; it throws a message naming both the field
// and the table.
int SqlDataSet::checkedField(const QString& name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw CorvanaError(
            QStringLiteral("No existe el campo «%1» en la tabla «%2».").arg(name, m_table.table));
    return index;
}

// Gives -1 when keyField is not one of the fields; post and fetchBlob index the columns with this
// result.
int SqlDataSet::keyIndex() const
{
    return fieldIndex(m_table.keyField);
}

// Replaces each blob column with a 0/1 null test, so load never transfers large-object contents.
// Items keep the order of the fields, so query.value(i) in load lines up with field i.
QString SqlDataSet::selectList() const
{
    QStringList items;
    for (const FieldDef& f : m_table.fields) {
        if (f.type == FieldType::Blob)
            items.append(QStringLiteral("CASE WHEN %1 IS NULL THEN 0 ELSE 1 END").arg(f.name));
        else
            items.append(f.name);
    }
    return items.join(QStringLiteral(", "));
}

// Reopening closes first, which emits its own reset pair. The master value is taken from the
// master's current row only when the master is open and has rows. Otherwise it stays null and load
// returns no rows.
void SqlDataSet::open()
{
    if (isOpen())
        close();
    if (!m_database.isOpen())
        throw CorvanaError(QStringLiteral("La base de datos no está abierta."));
    emit aboutToReset();
    m_state = State::Browse;
    m_stale = true;
    if (m_master)
        m_masterValue = m_master->isOpen() && m_master->recordCount() > 0
                            ? m_master->value(m_masterField)
                            : QVariant();
    // On failure the data set goes back to Inactive without columns. resetDone is still emitted so
    // that listeners see a matching pair for aboutToReset, and then the error is rethrown.
    try {
        load();
    } catch (...) {
        m_state = State::Inactive;
        m_columns.clear();
        emit resetDone();
        throw;
    }
    emit resetDone();
    emit currentRowChanged(m_row);
}

// Does nothing when the data set is already closed. It clears the rows, the edit buffer, the blob
// cache and the locate indexes, and reports no current row with -1.
void SqlDataSet::close()
{
    if (!isOpen())
        return;
    emit aboutToReset();
    m_state = State::Inactive;
    m_columns.clear();
    m_row = -1;
    m_eof = true;
    m_stale = false;
    m_buffer.clear();
    m_blobKey = QVariant();
    m_blobs.clear();
    m_locateIndexes.clear();
    emit resetDone();
    emit currentRowChanged(-1);
}

// The const_cast lets const getters such as recordCount start the deferred read that open or
// masterMoved asked for.
void SqlDataSet::ensureLoaded() const
{
    if (m_stale)
        const_cast<SqlDataSet*>(this)->load();
}

// Clears the stale flag first, so calls made during the read do not start another one. A detail
// data set whose master value is null stays empty and sends no query.
void SqlDataSet::load()
{
    m_stale = false;
    m_locateIndexes.clear();
    m_columns = QList<QList<QVariant>>(m_table.fields.size());
    m_row = -1;
    m_eof = true;
    m_blobKey = QVariant();
    if (m_master && m_masterValue.isNull())
        return;

    // Table, field and order names are put into the text; the master value is the only bound
    // parameter.
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(selectList(), m_table.table);
    if (m_master)
        sql += QStringLiteral(" WHERE %1 = ?").arg(m_detailField);
    if (!m_table.orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_table.orderBy.join(QStringLiteral(", "));
    QSqlQuery query = m_database.prepare(sql);
    query.setForwardOnly(true);
    if (m_master)
        query.addBindValue(m_masterValue);
    m_database.exec(query);

    // One pool per field, so repeated values are shared within a column and each column has its
    // own limit.
    QList<TextPool> pools(m_table.fields.size());
    const int count = static_cast<int>(m_table.fields.size());
    while (query.next()) {
        for (int i = 0; i < count; ++i) {
            const FieldType type = m_table.fields[i].type;
            QVariant v = query.value(i);
            if (type == FieldType::Blob) {
                // A blob is stored only as true or an untyped null, as selectList's 0/1 result
                // gives.
                m_columns[i].append(v.toInt() != 0 ? QVariant(true) : QVariant());
            } else if (type == FieldType::Text && !v.isNull()) {
                m_columns[i].append(pools[i].intern(v.toString()));
            } else {
                m_columns[i].append(fromDatabase(v, type));
            }
        }
    }
    query.finish();
    // Sorting happens after every row has been read and before the first row is made current.
    sortRows();
    // With rows, the first one becomes current and eof is cleared; with none, the row stays -1 and
    // eof stays true.
    if (recordCount() > 0) {
        m_row = 0;
        m_eof = false;
    }
}

// Builds one collation key per row for each sort field, once, instead of collating strings in
// every comparison. It then sorts a permutation of row numbers and applies it to every column,
// which keeps the columns aligned. For example, first-field keys b, a, a give the order 1, 2, 0.
void SqlDataSet::sortRows()
{
    if (m_table.sortByText.isEmpty() || recordCount() < 2)
        return;
    QCollator collator{QLocale(QLocale::Spanish, QLocale::Spain)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<QList<QCollatorSortKey>> keys;
    for (const QString& name : std::as_const(m_table.sortByText)) {
        const int field = fieldIndex(name);
        QList<QCollatorSortKey> column;
        column.reserve(recordCount());
        for (const QVariant& value : std::as_const(m_columns[field]))
            column.append(collator.sortKey(value.toString()));
        keys.append(std::move(column));
    }
    QList<int> order(recordCount());
    std::iota(order.begin(), order.end(), 0);
    // Stable: rows equal by name keep the database's order.
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
        for (const QList<QCollatorSortKey>& column : std::as_const(keys)) {
            const int c = column[a].compare(column[b]);
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    // Each row number occurs once in order, so moving out of column[row] never reads an entry that
    // was already moved.
    for (QList<QVariant>& column : m_columns) {
        QList<QVariant> sorted;
        sorted.reserve(column.size());
        for (const int row : std::as_const(order))
            sorted.append(std::move(column[row]));
        column = std::move(sorted);
    }
}

// A null becomes a null of the field's type. A Boolean goes through YesNo::isYes. A date-time that
// comes as text is parsed as ISO 8601 with milliseconds. Other values are converted by QVariant.
QVariant SqlDataSet::fromDatabase(const QVariant& raw, FieldType type) const
{
    if (raw.isNull())
        return QVariant(metaTypeOf(type));
    switch (type) {
    case FieldType::Integer:
        return raw.toInt();
    case FieldType::Text:
        return raw.toString();
    case FieldType::Boolean:
        return YesNo::isYes(raw);
    case FieldType::DateTime:
        if (raw.typeId() == QMetaType::QString)
            return QDateTime::fromString(raw.toString(), Qt::ISODateWithMs);
        return raw.toDateTime();
    case FieldType::Blob:
        return raw.toByteArray();
    }
    return raw;
}

// The reverse of fromDatabase for bound values; a Boolean is written as bool.
QVariant SqlDataSet::toDatabase(const QVariant& value, FieldType type) const
{
    if (value.isNull())
        return QVariant(metaTypeOf(type));
    switch (type) {
    case FieldType::Integer:
        return value.toInt();
    case FieldType::Text:
        return value.toString();
    case FieldType::Boolean:
        return value.toBool();
    case FieldType::DateTime:
        return value.toDateTime();
    case FieldType::Blob:
        return value.toByteArray();
    }
    return value;
}

// Gives 0 when the data set is closed. Otherwise it reads stale rows first. All columns have the
// same length, so the first one gives the count, and a table without fields counts 0.
int SqlDataSet::recordCount() const
{
    if (!isOpen())
        return 0;
    ensureLoaded();
    return m_columns.isEmpty() ? 0 : static_cast<int>(m_columns.first().size());
}

// Loads first, so a stale data set reports its position after the read and not the -1 left by the
// reset.
int SqlDataSet::currentRow() const
{
    ensureLoaded();
    return m_row;
}

// Gives 0 when there is no current row (-1).
int SqlDataSet::recNo() const
{
    return currentRow() + 1;
}

bool SqlDataSet::eof() const
{
    ensureLoaded();
    return m_eof;
}

// Every move writes an open edit first, so moving never drops it; if post throws, the move does
// not happen.
void SqlDataSet::postPending()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

// Emits currentRowChanged only when the row really changes, unless force asks for the signal
// anyway.
void SqlDataSet::moveTo(int row, bool force)
{
    const bool moved = row != m_row;
    m_row = row;
    if (moved || force)
        emit currentRowChanged(m_row);
}

// Positions are counted from 1; any position outside 1..count throws, including every position in
// an empty table.
void SqlDataSet::setRecNo(int recNo)
{
    if (!isOpen())
        throw CorvanaError(QStringLiteral("La tabla «%1» no está abierta.").arg(m_table.table));
    postPending();
    const int count = recordCount();
    if (recNo < 1 || recNo > count)
        throw CorvanaError(QStringLiteral("No existe el registro %1 en la tabla «%2».")
                               .arg(recNo)
                               .arg(m_table.table));
    m_eof = false;
    moveTo(recNo - 1);
}

// Unlike setRecNo, this returns silently on a closed data set.
void SqlDataSet::first()
{
    if (!isOpen())
        return;
    postPending();
    const int count = recordCount();
    m_eof = count == 0;
    moveTo(count == 0 ? -1 : 0);
}

// At the last row the position stays and only eof is set: with 3 rows and row 2 current, next
// leaves row 2 and sets eof.
void SqlDataSet::next()
{
    if (!isOpen())
        return;
    postPending();
    ensureLoaded();
    if (m_row + 1 < recordCount()) {
        m_eof = false;
        moveTo(m_row + 1);
    } else {
        m_eof = true;
    }
}

// The field name is checked before isOpen, so an unknown field throws even when the data set is
// closed. A non-null text value is looked up case-folded in the cached index. Any other value is
// converted to the field's type and compared row by row.
bool SqlDataSet::locate(const QString& name, const QVariant& value)
{
    const int index = checkedField(name);
    if (!isOpen())
        return false;
    postPending();
    ensureLoaded();
    const QList<QVariant>& column = m_columns[index];
    int found = -1;
    if (m_table.fields[index].type == FieldType::Text && !value.isNull()) {
        found = locateIndex(index).value(value.toString().toCaseFolded(), -1);
    } else {
        const QVariant wanted =
            value.isNull() ? QVariant() : fromDatabase(value, m_table.fields[index].type);
        for (int row = 0; row < column.size() && found < 0; ++row) {
            const QVariant& v = column[row];
            // A row matches when both values are null, or when both are non-null and equal.
            if (v.isNull() == wanted.isNull() && (wanted.isNull() || v == wanted))
                found = row;
        }
    }
    if (found < 0)
        return false;
    m_eof = false;
    moveTo(found);
    return true;
}

// Built for one field on its first text locate and kept until load, close or masterMoved clears
// it; null values are left out.
const QHash<QString, int>& SqlDataSet::locateIndex(int field)
{
    auto it = m_locateIndexes.find(field);
    if (it == m_locateIndexes.end()) {
        QHash<QString, int> index;
        const QList<QVariant>& column = m_columns[field];
        index.reserve(column.size());
        // Backwards, so that of equal values the first row is the one kept.
        for (int row = static_cast<int>(column.size()) - 1; row >= 0; --row) {
            if (!column[row].isNull())
                index[column[row].toString().toCaseFolded()] = row;
        }
        it = m_locateIndexes.insert(field, std::move(index));
    }
    return *it;
}

// Keeps the cached indexes in step with one row that post changed; an empty before means the row
// is new. For example, with "ana" in rows 2 and 5, editing row 2 to "eva" removes "ana", the
// forward scan finds row 5 for it, and "eva" gets row 2 unless an earlier row already holds it.
void SqlDataSet::updateLocateIndexes(int row, const QList<QVariant>& before)
{
    for (auto it = m_locateIndexes.begin(); it != m_locateIndexes.end(); ++it) {
        const int field = it.key();
        QHash<QString, int>& index = it.value();
        const QVariant& now = m_columns[field][row];
        const QString oldKey = before.isEmpty() || before[field].isNull()
                                   ? QString()
                                   : before[field].toString().toCaseFolded();
        const QString newKey = now.isNull() ? QString() : now.toString().toCaseFolded();
        // Skips a field whose case-folded value and null state are both unchanged.
        if (!before.isEmpty() && oldKey == newKey && before[field].isNull() == now.isNull())
            continue;
        if (!oldKey.isNull() && index.value(oldKey, -1) == row) {
            // The value left this row: its first row is now a later one, if any.
            index.remove(oldKey);
            const QList<QVariant>& column = m_columns[field];
            for (int r = row + 1; r < column.size(); ++r) {
                if (!column[r].isNull() && column[r].toString().toCaseFolded() == oldKey) {
                    index.insert(oldKey, r);
                    break;
                }
            }
        }
        if (!newKey.isNull()) {
            const int current = index.value(newKey, -1);
            // The index keeps the first row, so the edited row replaces an entry only when that
            // entry points later.
            if (current < 0 || current > row)
                index.insert(newKey, row);
        }
    }
}

// Calling edit again while editing or inserting does nothing. Blobs start as null in the buffer
// because only their flag is cached; value reads an unmodified blob from the database instead of
// the buffer. Only fields marked in m_modified are written later.
void SqlDataSet::edit()
{
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (!isOpen() || recordCount() == 0)
        throw CorvanaError(QStringLiteral("No hay ningún registro que modificar en la tabla «%1».")
                               .arg(m_table.table));
    m_buffer.clear();
    for (int i = 0; i < fieldCount(); ++i)
        m_buffer.append(m_table.fields[i].type == FieldType::Blob ? QVariant()
                                                                  : m_columns[i][m_row]);
    m_modified = QList<bool>(fieldCount(), false);
    m_state = State::Edit;
}

void SqlDataSet::append()
{
    if (!isOpen())
        throw CorvanaError(QStringLiteral("La tabla «%1» no está abierta.").arg(m_table.table));
    postPending();
    // The rows must be read before the new one is written, or it would be read twice.
    ensureLoaded();
    m_buffer.clear();
    for (const FieldDef& f : m_table.fields)
        m_buffer.append(QVariant(metaTypeOf(f.type)));
    m_modified = QList<bool>(fieldCount(), false);
    // The detail field starts with the master's value so that the new row belongs to the master's
    // current row. It is marked for writing only when that value is not null.
    if (m_master) {
        const int detail = fieldIndex(m_detailField);
        if (detail >= 0)
            m_buffer[detail] = m_masterValue;
        if (detail >= 0 && !m_masterValue.isNull())
            m_modified[detail] = true;
    }
    m_state = State::Insert;
}

// Nothing reaches the database or the cached rows before post, so clearing the buffer is enough.
void SqlDataSet::cancel()
{
    if (m_state == State::Edit || m_state == State::Insert) {
        m_buffer.clear();
        m_state = State::Browse;
    }
}

// Does nothing outside Edit and Insert. The key is never part of the written fields, since the
// database assigns it and setValue refuses it.
void SqlDataSet::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const int key = keyIndex();
    QStringList names;
    QList<QVariant> values;
    for (int i = 0; i < fieldCount(); ++i) {
        if (m_modified[i] && i != key) {
            names.append(m_table.fields[i].name);
            values.append(toDatabase(m_buffer[i], m_table.fields[i].type));
        }
    }

    if (m_state == State::Edit) {
        // An edit without changes sends no UPDATE but still refreshes the cache and emits
        // rowChanged.
        if (!names.isEmpty()) {
            QStringList sets;
            for (const QString& n : names)
                sets.append(n + QStringLiteral(" = ?"));
            const QString sql =
                QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                    .arg(m_table.table, sets.join(QStringLiteral(", ")), m_table.keyField);
            m_database.write([&] {
                QSqlQuery query = m_database.prepare(sql);
                for (const QVariant& v : values)
                    query.addBindValue(v);
                // The row is found through its cached key value, bound after the SET values.
                query.addBindValue(m_columns[key][m_row]);
                m_database.exec(query);
            });
        }
        // A copy of the row taken before patching, so updateLocateIndexes can compare old and new
        // values.
        QList<QVariant> before;
        for (int i = 0; i < fieldCount(); ++i)
            before.append(m_columns[i][m_row]);
        for (int i = 0; i < fieldCount(); ++i) {
            if (!m_modified[i])
                continue;
            if (m_table.fields[i].type == FieldType::Blob)
                m_columns[i][m_row] = m_buffer[i].isNull() ? QVariant() : QVariant(true);
            else
                m_columns[i][m_row] = fromDatabase(m_buffer[i], m_table.fields[i].type);
        }
        updateLocateIndexes(m_row, before);
        // The row's blobs may have changed, so the cached large objects are dropped and fetched
        // again on demand.
        m_blobKey = QVariant();
        m_buffer.clear();
        m_state = State::Browse;
        emit rowChanged(m_row);
        return;
    }

    QString sql;
    // With nothing to write, DEFAULT VALUES still creates the row. Otherwise, for Nombre and Email
    // the text is INSERT INTO t (Nombre, Email) VALUES (?, ?) RETURNING followed by the key field.
    if (names.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2")
                  .arg(m_table.table, m_table.keyField);
    } else {
        QStringList marks(names.size(), QStringLiteral("?"));
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                  .arg(m_table.table, names.join(QStringLiteral(", ")),
                       marks.join(QStringLiteral(", ")), m_table.keyField);
    }
    QVariant newKey;
    m_database.write([&] {
        QSqlQuery query = m_database.prepare(sql);
        for (const QVariant& v : values)
            query.addBindValue(v);
        m_database.exec(query);
        // A missing RETURNING row is reported with the database's last error.
        if (!query.next())
            throw CorvanaError(m_database.describe(query.lastError()));
        newKey = query.value(0);
        query.finish();
    });

    // The new row's position is the count of rows already read, so they must be read before the
    // row is added.
    ensureLoaded();
    const int row = recordCount();
    // The appended row is announced before and after the columns grow, so views can insert it
    // between the two signals.
    emit rowAboutToBeAppended(row);
    for (int i = 0; i < fieldCount(); ++i) {
        QVariant v;
        if (i == key)
            v = fromDatabase(newKey, m_table.fields[i].type);
        else if (m_table.fields[i].type == FieldType::Blob)
            v = m_buffer[i].isNull() ? QVariant() : QVariant(true);
        else
            v = fromDatabase(m_buffer[i], m_table.fields[i].type);
        m_columns[i].append(v);
    }
    updateLocateIndexes(row, {});
    m_buffer.clear();
    m_state = State::Browse;
    m_eof = false;
    m_blobKey = QVariant();
    emit rowAppended(row);
    moveTo(row, true);
}

// While editing or inserting, the buffer answers, except for an unmodified blob in Edit, which
// falls through to fetchBlob. With no current row, the result is a null of the field's type.
QVariant SqlDataSet::value(const QString& name) const
{
    const int index = checkedField(name);
    if (m_state == State::Edit || m_state == State::Insert) {
        if (m_state == State::Insert || m_modified[index] ||
            m_table.fields[index].type != FieldType::Blob)
            return m_buffer[index];
    }
    if (!isOpen())
        throw CorvanaError(QStringLiteral("La tabla «%1» no está abierta.").arg(m_table.table));
    ensureLoaded();
    if (m_row < 0)
        return QVariant(metaTypeOf(m_table.fields[index].type));
    if (m_table.fields[index].type == FieldType::Blob)
        return fetchBlob(index);
    return m_columns[index][m_row];
}

// Unlike value, this gives true on a closed data set instead of throwing. A blob is answered from
// its cached flag without fetching it.
bool SqlDataSet::isNull(const QString& name) const
{
    const int index = checkedField(name);
    if (m_state == State::Edit || m_state == State::Insert) {
        if (m_state == State::Insert || m_modified[index] ||
            m_table.fields[index].type != FieldType::Blob)
            return m_buffer[index].isNull();
    }
    if (!isOpen())
        return true;
    ensureLoaded();
    return m_row < 0 || m_columns[index][m_row].isNull();
}

void SqlDataSet::setValue(const QString& name, const QVariant& value)
{
    const int index = checkedField(name);
    if (m_state != State::Edit && m_state != State::Insert)
        throw CorvanaError(
            QStringLiteral("La tabla «%1» no está en modo de edición.").arg(m_table.table));
    if (index == keyIndex())
        throw CorvanaError(QStringLiteral("El campo «%1» es de solo lectura.").arg(name));
    // A null is stored as a null of the field's type. The field is marked modified even when the
    // value is unchanged, so post writes it.
    m_buffer[index] = value.isNull() ? QVariant(metaTypeOf(m_table.fields[index].type)) : value;
    m_modified[index] = true;
}

// Gives a null byte array without any query when the row's flag is null. The first request for a
// row fetches every blob field of that row, one query each, and keeps them keyed by the row's key.
// The size check catches the empty cache left by close.
QVariant SqlDataSet::fetchBlob(int field) const
{
    if (m_columns[field][m_row].isNull())
        return QVariant(QMetaType::fromType<QByteArray>());
    const QVariant key = m_columns[keyIndex()][m_row];
    if (m_blobKey != key || m_blobs.size() != fieldCount()) {
        m_blobs = QList<QVariant>(fieldCount());
        for (int i = 0; i < fieldCount(); ++i) {
            if (m_table.fields[i].type != FieldType::Blob)
                continue;
            QSqlQuery query = m_database.prepare(
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                    .arg(m_table.fields[i].name, m_table.table, m_table.keyField));
            query.setForwardOnly(true);
            query.addBindValue(key);
            m_database.exec(query);
            // A row that no longer exists gives a null byte array.
            m_blobs[i] = query.next() ? fromDatabase(query.value(0), FieldType::Blob)
                                      : QVariant(QMetaType::fromType<QByteArray>());
        }
        m_blobKey = key;
    }
    return m_blobs[field];
}

// Out-of-range rows or fields and blob fields give an invalid QVariant instead of throwing; a
// closed data set counts 0 rows, so it gives the same.
QVariant SqlDataSet::cachedValue(int row, int field) const
{
    ensureLoaded();
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount() ||
        m_table.fields[field].type == FieldType::Blob)
        return {};
    return m_columns[field][row];
}

// Does nothing when this data set is closed or has no master. The master's value is read only when
// the master has a current row; otherwise it is null and the detail shows no rows.
void SqlDataSet::masterMoved()
{
    if (!isOpen() || !m_master)
        return;
    const QVariant value = m_master->isOpen() && m_master->currentRow() >= 0
                               ? m_master->value(m_masterField)
                               : QVariant();
    // Comparing null state as well as value keeps a null master value distinct from one that
    // compares equal to it. A data set already loaded for the same value is left as it is.
    if (!m_stale && value == m_masterValue && value.isNull() == m_masterValue.isNull())
        return;
    // The open edit is written against the old master row before the rows are dropped. The new
    // rows are read on the next access, because m_stale is set.
    postPending();
    emit aboutToReset();
    m_masterValue = value;
    m_locateIndexes.clear();
    m_columns = QList<QList<QVariant>>(m_table.fields.size());
    m_row = -1;
    m_eof = true;
    m_stale = true;
    emit resetDone();
}
