#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;

// The physicians of the user picker, in surname order, read a page at a time
// as a view shows them: all of them, or those whose first or second surname,
// name or e-mail starts with the search text (both surnames too, with a blank
// between), compared as SearchKey folds them, so capitals and accents do not
// count. A search reads its first page and no more: a search that finds many
// counts none of them, and its rows grow as the view asks for more
// (canFetchMore); the whole list counts its first thousands. A page is read
// from the nearest row already read, so scrolling costs a page, whatever the
// size of the table.
class UserPickerModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    // orderIndex: the index UserDirectory::kOrderIndex exists.
    UserPickerModel(Database& database, bool orderIndex, QObject* parent = nullptr);

    // Shows the physicians found by text (all for an empty one). Throws
    // CorvanaError, leaving the rows as they were.
    void setSearch(const QString& text);
    const QString& search() const { return m_search; }

    // The rows known so far; more follow while canFetchMore().
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    // Reads the next page. A failure is logged and ends the list there.
    void fetchMore(const QModelIndex& parent) override;

    // The key (IdUsuario) of a row's physician; -1 when there is no such row.
    int userId(int row) const;
    // The row of the physician with this key, the rows before him added when
    // they were not known yet; -1 when he is not among them. Throws
    // CorvanaError.
    int rowOf(int id);

    // The columns, in order: the fields of Usuarios they show.
    static const QStringList& Fields();
    static constexpr int kPageSize = 100;

private:
    struct Row
    {
        int id = -1;
        QStringList texts;
        QVariant first; // the keys of its place in the order
        QVariant second;
    };
    // How the rows found are read in order: along the order's index, which
    // holds every searched key, testing each; or gathered through the
    // indexes of the searched keys, then sorted (when they are few).
    enum class Plan
    {
        Walk,
        Gather
    };
    struct Filter
    {
        QString condition; // on the keys of the table's columns; empty: all
        QString gathered;  // on SQLite, the condition through a query of the keys found
        QString keyed;     // the condition on the keys s1, s2, sn and se
        QVariantList binds;
        Plan plan = Plan::Walk;
    };
    enum class Direction
    {
        After,
        Before
    };

    Filter filterFor(const QString& text) const;
    QString source(const Filter& filter) const;
    QString fence() const;
    QString beyond(Direction direction, const QStringList& mine, const QStringList& his) const;
    QVariantList beyondValues(const Row& row) const;
    QString key(const char* column) const;
    QList<Row> read(const Filter& filter, Direction direction, const Row* from, int offset,
                    int limit) const;
    int count(const Filter& filter, int bound) const;
    QString earlier() const;
    static Row rowFrom(const QVariantList& fields);
    const Row* row(int number) const;
    void fill(int first, int last) const;
    void keep(int number, Row row) const;

    Database& m_database;
    bool m_orderIndex;
    QString m_search;
    Filter m_filter;
    int m_count = 0;
    bool m_more = false;
    mutable QMap<int, Row> m_rows;
    mutable QHash<int, int> m_numbers; // key -> row, of the rows read
    mutable bool m_failed = false;
};
