#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;
class QSqlQuery;

enum class FieldType
{
    Integer,
    Text,
    Boolean,
    DateTime,
    Blob
};

struct FieldDef
{
    QString name;
    FieldType type = FieldType::Text;
};

// The table a data set shows: its key (assigned by the database), its fields
// in order, and the sort order of its rows: the text fields of sortByText as
// a Spanish reader sorts them (accents and capitals do not move a name; an
// empty text comes first), then orderBy. The first compares SearchKey's keys,
// so that every database engine gives the same order, with indexes.
struct TableDef
{
    QString table;
    QString keyField;
    QList<FieldDef> fields;
    QStringList orderBy;
    QStringList sortByText;
};

// The rows of one table, read when first asked for after opening and kept in
// that order, with a current row that can be moved, edited and appended to.
// Rows appended stay at the end until the data set is opened again.
// Large-object fields are read only for the current row. A data set linked to a master shows only
// the rows whose detail field equals the master's field in the master's current row, and follows
// every move of the master. Failures throw CorvanaError.
class SqlDataSet final : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };

    SqlDataSet(Database& database, TableDef table, QObject* parent = nullptr);

    void setMaster(SqlDataSet* master, const QString& masterField, const QString& detailField);

    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    // Open, with its rows read.
    bool isLoaded() const { return isOpen() && !m_stale; }
    State state() const { return m_state; }

    int recordCount() const;
    // The current row's position from 1; 0 when there is none.
    int recNo() const;
    void setRecNo(int recNo);
    void first();
    void next();
    bool eof() const;
    // Moves to the first row whose field equals value; text compares
    // ignoring case. Stays put and returns false when none does.
    bool locate(const QString& field, const QVariant& value);

    void edit();
    void append();
    void post();
    void cancel();

    int fieldCount() const { return static_cast<int>(m_table.fields.size()); }
    // Position of a field, ignoring case; -1 when there is none.
    int fieldIndex(const QString& name) const;
    const FieldDef& field(int index) const { return m_table.fields[index]; }
    const TableDef& table() const { return m_table; }

    // The current row's value, or the value being edited.
    QVariant value(const QString& name) const;
    bool isNull(const QString& name) const;
    void setValue(const QString& name, const QVariant& value);

    // A row's value as read, for views; large objects give nothing.
    QVariant cachedValue(int row, int field) const;
    int currentRow() const;

    // The rows are read again when next asked for.
    void refresh();
    // The row with this key was written apart from this data set: read again
    // (a new one at the end) and made the current row. Rows not read yet are
    // not read for it; the row is current once they are.
    void refreshRow(const QVariant& key);

signals:
    void aboutToReset();
    void resetDone();
    void rowAboutToBeAppended(int row);
    void rowAppended(int row);
    void rowChanged(int row);
    void currentRowChanged(int row);

private:
    class TextPool;

    int checkedField(const QString& name) const;
    void ensureLoaded() const;
    void clearRows();
    void load();
    void appendFrom(const QSqlQuery& query, QList<TextPool>& pools);
    int rowOfKey(const QVariant& key) const;
    QString orderClause() const;
    void postPending();
    void moveTo(int row, bool force = false);
    void masterMoved();
    const QHash<QString, int>& locateIndex(int field);
    void updateLocateIndexes(int row, const QList<QVariant>& before);
    QVariant fetchBlob(int field) const;
    QVariant fromDatabase(const QVariant& raw, FieldType type) const;
    QVariant toDatabase(const QVariant& value, FieldType type) const;
    QString selectList() const;
    int keyIndex() const;

    Database& m_database;
    TableDef m_table;
    State m_state = State::Inactive;
    // One list per field, one entry per row; a large object's entry only says
    // whether it is null.
    QList<QList<QVariant>> m_columns;
    int m_row = -1;
    bool m_eof = true;
    bool m_stale = false;
    // The row to make current once the rows are read.
    QVariant m_wantedKey;
    QList<QVariant> m_buffer;
    QList<bool> m_modified;
    mutable QVariant m_blobKey;
    mutable QList<QVariant> m_blobs;
    // Per text field searched by locate: the case-folded value -> its first row.
    QHash<int, QHash<QString, int>> m_locateIndexes;

    SqlDataSet* m_master = nullptr;
    QString m_masterField;
    QString m_detailField;
    QVariant m_masterValue;
};
