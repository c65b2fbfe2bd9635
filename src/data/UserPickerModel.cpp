#include "data/UserPickerModel.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "data/Database.h"
#include "data/SearchKey.h"
#include "data/UserDirectory.h"

#include <QSqlQuery>

namespace {

// Pages kept at once; more are dropped and read again when shown again.
constexpr int kPagesKept = 64;
// Below this many found, SQLite sorts them rather than walk its index.
constexpr int kSortedHere = 2000;
// Splits of a search with blanks into first and second surname.
constexpr int kSurnameSplits = 3;

} // namespace

UserPickerModel::UserPickerModel(Database& database, bool orderIndex, QObject* parent)
    : QAbstractTableModel(parent)
    , m_database(database)
    , m_orderIndex(orderIndex)
{}

const QStringList& UserPickerModel::Fields()
{
    static const QStringList fields = {QStringLiteral("Apellido1"),    QStringLiteral("Apellido2"),
                                       QStringLiteral("Nombre"),       QStringLiteral("Email"),
                                       QStringLiteral("especialidad"), QStringLiteral("Provincia")};
    return fields;
}

QString UserPickerModel::key(const char* column) const
{
    return SearchKey::sql(QLatin1String(column), m_database.engine());
}

QString UserPickerModel::from() const
{
    // SQLite would otherwise sort the rows found itself, computing their
    // keys: cheaper only for a few.
    if (m_orderIndex && m_database.engine() == DatabaseEngine::SQLite &&
        (m_filter.ids.isEmpty() || m_count > kSortedHere))
        return QStringLiteral(" FROM Usuarios INDEXED BY %1").arg(UserDirectory::kOrderIndex);
    return QStringLiteral(" FROM Usuarios");
}

bool UserPickerModel::fenced() const
{
    // PostgreSQL would walk the order's index and test every row against
    // the search (its guess of a LIMIT): the rows found are gathered first.
    return m_database.engine() == DatabaseEngine::PostgreSQL && !m_filter.condition.isEmpty();
}

QString UserPickerModel::order() const
{
    return QStringLiteral(" ORDER BY %1, %2, IdUsuario").arg(key("Apellido1"), key("Apellido2"));
}

UserPickerModel::Filter UserPickerModel::filterFor(const QString& text) const
{
    const QString term = SearchKey::fold(text.simplified(), m_database.engine());
    if (term.isEmpty())
        return {};
    // Each part finds its keys through one index.
    Filter filter;
    QStringList parts;
    for (const char* column : {"Apellido1", "Apellido2", "Nombre", "Email"}) {
        for (const auto& [from, to] : SearchKey::prefixRanges(term)) {
            parts.append(QStringLiteral("%1 >= ? AND %1 < ?").arg(key(column)));
            filter.binds << from << to;
        }
    }
    int splits = 0;
    for (qsizetype blank = term.indexOf(u' '); blank > 0 && splits < kSurnameSplits;
         blank = term.indexOf(u' ', blank + 1), ++splits) {
        for (const auto& [from, to] : SearchKey::prefixRanges(term.mid(blank + 1))) {
            parts.append(QStringLiteral("%1 = ? AND %2 >= ? AND %2 < ?")
                             .arg(key("Apellido1"), key("Apellido2")));
            filter.binds << term.left(blank) << from << to;
        }
    }
    if (m_database.engine() == DatabaseEngine::SQLite) {
        // SQLite sorts what it finds by walking the order's index; the
        // keys found come from a union of the other indexes.
        filter.ids = QStringLiteral("SELECT IdUsuario FROM Usuarios WHERE ") +
                     parts.join(QStringLiteral(" UNION SELECT IdUsuario FROM Usuarios WHERE "));
        filter.condition = QStringLiteral("IdUsuario IN (%1)").arg(filter.ids);
    } else {
        // PostgreSQL joins the indexes' findings in one bitmap.
        filter.condition =
            QLatin1Char('(') + parts.join(QStringLiteral(") OR (")) + QLatin1Char(')');
    }
    return filter;
}

void UserPickerModel::bind(QSqlQuery& query, const QVariantList& values)
{
    for (const QVariant& value : values)
        query.addBindValue(value);
}

int UserPickerModel::count(const Filter& filter) const
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM Usuarios");
    if (!filter.ids.isEmpty())
        sql = QStringLiteral("SELECT COUNT(*) FROM (%1) AS found").arg(filter.ids);
    else if (!filter.condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + filter.condition;
    QSqlQuery query = m_database.prepare(sql);
    query.setForwardOnly(true);
    bind(query, filter.binds);
    m_database.exec(query);
    return query.next() ? query.value(0).toInt() : 0;
}

void UserPickerModel::setSearch(const QString& text)
{
    const Filter filter = filterFor(text);
    const int found = count(filter);
    beginResetModel();
    m_search = text;
    m_filter = filter;
    m_count = found;
    m_pages.clear();
    m_failed = false;
    endResetModel();
}

const QList<UserPickerModel::Row>* UserPickerModel::page(int number) const
{
    const auto it = m_pages.constFind(number);
    if (it != m_pages.constEnd())
        return &*it;
    const QString columns = QStringLiteral("IdUsuario, ") + Fields().join(QStringLiteral(", "));
    QString sql;
    if (fenced()) {
        sql = QStringLiteral("SELECT %1 FROM (SELECT %1, %2 AS k1, %3 AS k2 FROM Usuarios WHERE %4 "
                             "OFFSET 0) AS found ORDER BY k1, k2, IdUsuario")
                  .arg(columns, key("Apellido1"), key("Apellido2"), m_filter.condition);
    } else {
        sql = QStringLiteral("SELECT ") + columns + from();
        if (!m_filter.condition.isEmpty())
            sql += QStringLiteral(" WHERE ") + m_filter.condition;
        sql += order();
    }
    sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(kPageSize).arg(number * kPageSize);
    QList<Row> rows;
    try {
        QSqlQuery query = m_database.prepare(sql);
        query.setForwardOnly(true);
        bind(query, m_filter.binds);
        m_database.exec(query);
        while (query.next()) {
            Row row;
            row.id = query.value(0).toInt();
            for (int field = 1; field <= Fields().size(); ++field)
                row.texts.append(query.value(field).toString());
            rows.append(std::move(row));
        }
    } catch (const CorvanaError& error) {
        // A view is painting: it shows empty rows, and the next search tells.
        if (!m_failed)
            qCWarning(lcData).noquote()
                << "The picker's physicians were not read:" << error.message();
        m_failed = true;
        return nullptr;
    }
    if (m_pages.size() >= kPagesKept)
        m_pages.clear();
    return &*m_pages.insert(number, std::move(rows));
}

int UserPickerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int UserPickerModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Fields().size());
}

QVariant UserPickerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_count || index.column() >= Fields().size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QList<Row>* rows = page(index.row() / kPageSize);
    const int at = index.row() % kPageSize;
    if (!rows || at >= rows->size())
        return {};
    return rows->at(at).texts.at(index.column());
}

QVariant UserPickerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= Fields().size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return Fields().at(section);
}

int UserPickerModel::userId(int row) const
{
    if (row < 0 || row >= m_count)
        return -1;
    const QList<Row>* rows = page(row / kPageSize);
    const int at = row % kPageSize;
    return rows && at < rows->size() ? rows->at(at).id : -1;
}

int UserPickerModel::rowOf(int id) const
{
    if (id <= 0)
        return -1;
    const QString k1 = key("Apellido1");
    const QString k2 = key("Apellido2");
    QString sql = QStringLiteral("SELECT %1, %2 FROM Usuarios WHERE IdUsuario = ?").arg(k1, k2);
    if (!m_filter.condition.isEmpty())
        sql += QStringLiteral(" AND (%1)").arg(m_filter.condition);
    QSqlQuery self = m_database.prepare(sql);
    self.setForwardOnly(true);
    self.addBindValue(id);
    bind(self, m_filter.binds);
    m_database.exec(self);
    if (!self.next())
        return -1;
    const QVariant first = self.value(0);
    const QVariant second = self.value(1);
    self.finish();
    // Those before him in the order.
    const QString earlier =
        QStringLiteral("(%1 < ? OR (%1 = ? AND (%2 < ? OR (%2 = ? AND IdUsuario < ?))))");
    const QVariantList him = {first, first, second, second, id};
    QString before;
    if (fenced()) {
        before = QStringLiteral("SELECT COUNT(*) FROM (SELECT IdUsuario, %1 AS k1, %2 AS k2 FROM "
                                "Usuarios WHERE %3 OFFSET 0) AS found WHERE ")
                     .arg(k1, k2, m_filter.condition) +
                 earlier.arg(QStringLiteral("k1"), QStringLiteral("k2"));
    } else {
        before = QStringLiteral("SELECT COUNT(*)") + from() + QStringLiteral(" WHERE ") +
                 earlier.arg(k1, k2);
        if (!m_filter.condition.isEmpty())
            before += QStringLiteral(" AND (%1)").arg(m_filter.condition);
    }
    QSqlQuery query = m_database.prepare(before);
    query.setForwardOnly(true);
    bind(query, fenced() ? m_filter.binds : him);
    bind(query, fenced() ? him : m_filter.binds);
    m_database.exec(query);
    return query.next() ? query.value(0).toInt() : -1;
}
