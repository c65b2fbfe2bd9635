#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;
class QSqlQuery;

// The physicians of the user picker, in surname order, read a page at a time
// as a view shows them: all of them, or those whose first or second surname,
// name or e-mail starts with the search text (both surnames too, with a blank
// between), compared as SearchKey folds them, so capitals and accents do not
// count. The count and the pages come from indexes: a search costs the same
// with 100 or with 100,000 physicians.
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

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The key (IdUsuario) of a row's physician; -1 when there is no such row.
    int userId(int row) const;
    // The row of the physician with this key; -1 when he is not among them.
    // Throws CorvanaError.
    int rowOf(int id) const;

    // The columns, in order: the fields of Usuarios they show.
    static const QStringList& Fields();
    static constexpr int kPageSize = 100;

private:
    struct Row
    {
        int id = -1;
        QStringList texts;
    };
    struct Filter
    {
        QString condition; // of the rows found; empty: all
        QString ids;       // on SQLite, a query of the keys found
        QVariantList binds;
    };

    Filter filterFor(const QString& text) const;
    QString from() const;
    bool fenced() const;
    QString order() const;
    QString key(const char* column) const;
    int count(const Filter& filter) const;
    const QList<Row>* page(int number) const;
    static void bind(QSqlQuery& query, const QVariantList& values);

    Database& m_database;
    bool m_orderIndex;
    QString m_search;
    Filter m_filter;
    int m_count = 0;
    mutable QHash<int, QList<Row>> m_pages;
    mutable bool m_failed = false;
};
