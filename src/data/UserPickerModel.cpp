#include "data/UserPickerModel.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "data/Database.h"
#include "data/PickerQuery.h"
#include "data/SearchKey.h"
#include "data/UserDirectory.h"

#include <algorithm>
#include <limits>

namespace {

// Rows kept at once around those shown; the others are read again when
// shown again.
constexpr int kRowsKept = 64 * UserPickerModel::kPageSize;
// The whole list counts this many at most before the view asks for more.
constexpr int kCountAhead = 5000;
// Below this many keys found (through the searched keys' indexes, a
// physician once per key he matches), the rows found are gathered and
// sorted; from it on, the order's index is walked.
constexpr int kGathered = 1000;
// Splits of a search with blanks into first and second surname.
constexpr int kSurnameSplits = 3;
// The searched columns, and the names of their keys in the order's walk.
constexpr std::pair<const char*, const char*> kSearched[] = {
    {"Apellido1", "s1"}, {"Apellido2", "s2"}, {"Nombre", "sn"}, {"Email", "se"}};

// A key as it is bound again: an empty one stays a text, never null.
QVariant keyValue(const QVariant& value)
{
    const QString text = value.toString();
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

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

UserPickerModel::Filter UserPickerModel::filterFor(const QString& text) const
{
    const QString term = SearchKey::fold(text.simplified(), m_database.engine());
    if (term.isEmpty())
        return {};
    // Each part finds its keys through one index. The same parts are
    // written again on the keys as the order's walk names them.
    Filter filter;
    QStringList parts;
    QStringList keyed;
    QStringList orders; // of each part's index
    const auto addRange = [&](const QString& column, const QString& name,
                              const QPair<QString, QString>& range) {
        parts.append(QStringLiteral("%1 >= ? AND %1 < ?").arg(column));
        orders.append(column);
        keyed.append(QStringLiteral("%1 >= ? AND %1 < ?").arg(name));
        filter.binds << range.first << range.second;
    };
    for (const auto& [column, name] : kSearched) {
        for (const auto& range : SearchKey::prefixRanges(term))
            addRange(key(column), QLatin1String(name), range);
    }
    int splits = 0;
    for (qsizetype blank = term.indexOf(u' '); blank > 0 && splits < kSurnameSplits;
         blank = term.indexOf(u' ', blank + 1), ++splits) {
        for (const auto& range : SearchKey::prefixRanges(term.mid(blank + 1))) {
            parts.append(QStringLiteral("%1 = ? AND %2 >= ? AND %2 < ?")
                             .arg(key("Apellido1"), key("Apellido2")));
            orders.append(key("Apellido1") + QStringLiteral(", ") + key("Apellido2"));
            keyed.append(QStringLiteral("s1 = ? AND s2 >= ? AND s2 < ?"));
            filter.binds << term.left(blank) << range.first << range.second;
        }
    }
    const auto joined = [](const QStringList& list) {
        return QLatin1Char('(') + list.join(QStringLiteral(") OR (")) + QLatin1Char(')');
    };
    filter.condition = joined(parts);
    filter.keyed = joined(keyed);
    // SQLite joins the indexes' findings in a union of their keys;
    // PostgreSQL in one bitmap, from the condition itself.
    if (m_database.engine() == DatabaseEngine::SQLite)
        filter.gathered =
            QStringLiteral("IdUsuario IN (SELECT IdUsuario FROM Usuarios WHERE %1)")
                .arg(parts.join(QStringLiteral(" UNION SELECT IdUsuario FROM Usuarios WHERE ")));
    filter.plan = Plan::Gather;
    if (m_orderIndex) {
        // How many the parts find, each counted up to the limit. In the
        // order of its index, else PostgreSQL may read the table from its
        // start for a part that it expects to find nearly everyone.
        const bool ordered = m_database.engine() == DatabaseEngine::PostgreSQL;
        QStringList counts;
        for (qsizetype part = 0; part < parts.size(); ++part)
            counts.append(QStringLiteral("(SELECT COUNT(*) FROM (SELECT 1 FROM Usuarios WHERE %1%2 "
                                         "LIMIT %3) AS part)")
                              .arg(parts[part], ordered
                                                    ? QStringLiteral(" ORDER BY ") + orders[part]
                                                    : QString())
                              .arg(kGathered));
        const QList<QVariantList> found = PickerQuery::select(
            m_database, QStringLiteral("SELECT ") + counts.join(QStringLiteral(" + ")),
            filter.binds);
        if (!found.isEmpty() && found.first().value(0).toInt() >= kGathered)
            filter.plan = Plan::Walk;
    }
    return filter;
}

// The rows found, with their keys as s1 and s2, in no order.
QString UserPickerModel::source(const Filter& filter) const
{
    QString sql = QStringLiteral("SELECT IdUsuario, %1, %2 AS s1, %3 AS s2 FROM Usuarios")
                      .arg(Fields().join(QStringLiteral(", ")), key("Apellido1"), key("Apellido2"));
    const bool sqlite = m_database.engine() == DatabaseEngine::SQLite;
    if (filter.plan == Plan::Walk && m_orderIndex && sqlite)
        sql += QStringLiteral(" INDEXED BY ") + UserDirectory::kOrderIndex;
    if (!filter.condition.isEmpty())
        sql += QStringLiteral(" WHERE ") +
               (sqlite && filter.plan == Plan::Gather ? filter.gathered : filter.condition);
    // Those gathered are kept apart from the query around them, which would
    // otherwise walk the order's index testing every row.
    return filter.plan == Plan::Gather ? sql + fence() : sql;
}

// Ends a subquery that the query around it is to take as it is.
QString UserPickerModel::fence() const
{
    return m_database.engine() == DatabaseEngine::SQLite ? QStringLiteral(" LIMIT -1 OFFSET 0")
                                                         : QStringLiteral(" OFFSET 0");
}

// The condition of the rows (mine: their s1, s2 and IdUsuario) after or
// before another (his: the same of his), written so that an index gives
// their start. Each of his appears in the order that uses() tells.
QString UserPickerModel::beyond(Direction direction, const QStringList& mine,
                                const QStringList& his) const
{
    const QString op = direction == Direction::After ? QStringLiteral(">") : QStringLiteral("<");
    if (m_database.engine() == DatabaseEngine::PostgreSQL)
        return QStringLiteral("(%1, %2, %3) %4 (%5, %6, %7)")
            .arg(mine[0], mine[1], mine[2], op, his[0], his[1], his[2]);
    // SQLite takes no index for a comparison of rows of expressions.
    return QStringLiteral("%1 %4= %5 AND (%1 %4 %5 OR %2 %4 %6 OR (%2 = %6 AND %3 %4 %7))")
        .arg(mine[0], mine[1], mine[2], op, his[0], his[1], his[2]);
}

// The values of a row for beyond() with placeholders, in their order.
QVariantList UserPickerModel::beyondValues(const Row& row) const
{
    if (m_database.engine() == DatabaseEngine::PostgreSQL)
        return {row.first, row.second, row.id};
    return {row.first, row.first, row.second, row.second, row.id};
}

UserPickerModel::Row UserPickerModel::rowFrom(const QVariantList& fields)
{
    Row row;
    row.id = fields.value(0).toInt();
    const int count = static_cast<int>(Fields().size());
    for (int field = 1; field <= count; ++field)
        row.texts.append(fields.value(field).toString());
    row.first = keyValue(fields.value(count + 1));
    row.second = keyValue(fields.value(count + 2));
    return row;
}

QList<UserPickerModel::Row> UserPickerModel::read(const Filter& filter, Direction direction,
                                                  const Row* from, int offset, int limit) const
{
    QVariantList binds = filter.binds;
    QString sql = QStringLiteral("SELECT * FROM (%1) AS found").arg(source(filter));
    if (from) {
        sql += QStringLiteral(" WHERE ") +
               beyond(direction,
                      {QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("IdUsuario")},
                      {QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")});
        binds += beyondValues(*from);
    }
    sql += direction == Direction::After
               ? QStringLiteral(" ORDER BY s1, s2, IdUsuario")
               : QStringLiteral(" ORDER BY s1 DESC, s2 DESC, IdUsuario DESC");
    sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(limit).arg(offset);
    QList<Row> rows;
    for (const QVariantList& fields : PickerQuery::select(m_database, sql, binds))
        rows.append(rowFrom(fields));
    return rows;
}

// How many are found, counting up to bound (all for a negative one).
int UserPickerModel::count(const Filter& filter, int bound) const
{
    QString sql =
        QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM (%1) AS found").arg(source(filter));
    if (bound >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(bound);
    sql += QStringLiteral(") AS counted");
    const QList<QVariantList> rows = PickerQuery::select(m_database, sql, filter.binds);
    return rows.isEmpty() ? 0 : rows.first().value(0).toInt();
}

void UserPickerModel::setSearch(const QString& text)
{
    Filter filter = filterFor(text);
    if (!m_orderIndex && filter.condition.isEmpty())
        filter.plan = Plan::Gather;
    int found = 0;
    bool more = false;
    QList<Row> first;
    if (filter.plan == Plan::Gather) {
        // Few: all counted.
        found = count(filter, -1);
    } else if (filter.condition.isEmpty()) {
        // Along the index alone: the first thousands counted.
        found = count(filter, kCountAhead + 1);
        more = found > kCountAhead;
        found = std::min(found, kCountAhead);
    } else {
        // One more than a page tells whether more follow.
        first = read(filter, Direction::After, nullptr, 0, kPageSize + 1);
        more = first.size() > kPageSize;
        found = static_cast<int>(std::min<qsizetype>(first.size(), kPageSize));
    }
    beginResetModel();
    m_search = text;
    m_filter = filter;
    m_count = found;
    m_more = more;
    m_rows.clear();
    m_numbers.clear();
    for (int number = 0; number < found && number < first.size(); ++number)
        keep(number, first[number]);
    m_failed = false;
    endResetModel();
}

void UserPickerModel::keep(int number, Row row) const
{
    const auto it = m_rows.constFind(number);
    if (it != m_rows.constEnd())
        m_numbers.remove(it->id);
    if (row.id > 0)
        m_numbers.insert(row.id, number);
    m_rows.insert(number, std::move(row));
}

// Reads the rows from first to last (excluded) not read yet, each run of
// them from the nearest row read before or after it.
void UserPickerModel::fill(int first, int last) const
{
    // The rows far from these are let go.
    if (m_rows.size() + (last - first) > kRowsKept) {
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            if (it.key() < first - kRowsKept / 2 || it.key() >= last + kRowsKept / 2) {
                m_numbers.remove(it->id);
                it = m_rows.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (int missing = first; missing < last;) {
        const auto upper = m_rows.lowerBound(missing);
        if (upper != m_rows.end() && upper.key() == missing) {
            ++missing;
            continue;
        }
        const int end = upper != m_rows.end() && upper.key() < last ? upper.key() : last;
        const bool hasLower = upper != m_rows.begin();
        const int lowerNumber = hasLower ? std::prev(upper).key() : -1;
        const int afterOffset = missing - lowerNumber - 1;
        const int beforeOffset =
            upper != m_rows.end() ? upper.key() - end : std::numeric_limits<int>::max();
        QList<Row> rows;
        if (beforeOffset < afterOffset) {
            const Row from = upper.value();
            rows = read(m_filter, Direction::Before, &from, beforeOffset, end - missing);
            std::reverse(rows.begin(), rows.end());
            // Fewer than asked: the table changed; those missing stay empty.
            rows.insert(0, end - missing - rows.size(), Row());
        } else {
            const Row from = hasLower ? std::prev(upper).value() : Row();
            rows = read(m_filter, Direction::After, hasLower ? &from : nullptr, afterOffset,
                        end - missing);
            rows.resize(end - missing);
        }
        for (int at = 0; at < rows.size(); ++at)
            keep(missing + at, rows[at]);
        missing = end;
    }
}

const UserPickerModel::Row* UserPickerModel::row(int number) const
{
    if (number < 0 || number >= m_count)
        return nullptr;
    auto it = m_rows.constFind(number);
    if (it != m_rows.constEnd())
        return &*it;
    const int first = number - number % kPageSize;
    try {
        fill(first, std::min(first + kPageSize, m_count));
    } catch (const CorvanaError& error) {
        // A view is painting: it shows empty rows, and the next search tells.
        if (!m_failed)
            qCWarning(lcData).noquote()
                << "The picker's physicians were not read:" << error.message();
        m_failed = true;
        return nullptr;
    }
    it = m_rows.constFind(number);
    return it != m_rows.constEnd() ? &*it : nullptr;
}

bool UserPickerModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_more;
}

void UserPickerModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_more)
        return;
    const auto lower = m_rows.lowerBound(m_count);
    const bool hasLower = lower != m_rows.begin();
    const Row from = hasLower ? std::prev(lower).value() : Row();
    const int offset = m_count - (hasLower ? std::prev(lower).key() : -1) - 1;
    QList<Row> rows;
    try {
        rows = read(m_filter, Direction::After, hasLower ? &from : nullptr, offset, kPageSize + 1);
    } catch (const CorvanaError& error) {
        qCWarning(lcData).noquote()
            << "The picker's next physicians were not read:" << error.message();
        m_more = false;
        return;
    }
    m_more = rows.size() > kPageSize;
    const int added = static_cast<int>(std::min<qsizetype>(rows.size(), kPageSize));
    if (added == 0)
        return;
    beginInsertRows({}, m_count, m_count + added - 1);
    for (int at = 0; at < added; ++at)
        keep(m_count + at, rows[at]);
    m_count += added;
    endInsertRows();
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
    if (!index.isValid() || index.column() >= Fields().size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Row* found = row(index.row());
    if (!found || found->id < 0)
        return {};
    return found->texts.at(index.column());
}

QVariant UserPickerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= Fields().size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return Fields().at(section);
}

int UserPickerModel::userId(int number) const
{
    const Row* found = row(number);
    return found ? found->id : -1;
}

int UserPickerModel::rowOf(int id)
{
    if (id <= 0)
        return -1;
    const auto known = m_numbers.constFind(id);
    if (known != m_numbers.constEnd())
        return *known;
    // He alone, by his key, and how many come before him.
    const QString his =
        QStringLiteral("SELECT IdUsuario, %1, %2 AS s1, %3 AS s2 FROM Usuarios "
                       "WHERE IdUsuario = ?")
            .arg(Fields().join(QStringLiteral(", ")), key("Apellido1"), key("Apellido2")) +
        (m_filter.condition.isEmpty() ? QString()
                                      : QStringLiteral(" AND (%1)").arg(m_filter.condition)) +
        fence(); // else SQLite computes his keys anew for every row counted
    QVariantList binds = m_filter.binds;
    binds << id << m_filter.binds;
    const QList<QVariantList> rows = PickerQuery::select(
        m_database, QStringLiteral("SELECT him.*, (%1) FROM (%2) AS him").arg(earlier(), his),
        binds);
    if (rows.isEmpty())
        return -1;
    Row him = rowFrom(rows.first());
    const int number = rows.first().value(static_cast<int>(Fields().size()) + 3).toInt();
    if (number >= m_count) {
        // Those before him exist: the list reaches him.
        beginInsertRows({}, m_count, number);
        m_count = number + 1;
        endInsertRows();
    }
    keep(number, std::move(him));
    return number;
}

// The count of those found before him (the row named him), with the
// filter's values for placeholders.
QString UserPickerModel::earlier() const
{
    const QString before = beyond(
        Direction::Before,
        {QStringLiteral("found.s1"), QStringLiteral("found.s2"), QStringLiteral("found.IdUsuario")},
        {QStringLiteral("him.s1"), QStringLiteral("him.s2"), QStringLiteral("him.IdUsuario")});
    if (m_database.engine() == DatabaseEngine::SQLite) {
        // SQLite's parser takes no more nesting; the index named tells its
        // walk.
        return QStringLiteral("SELECT COUNT(*) FROM (%1) AS found WHERE %2")
            .arg(source(m_filter), before);
    }
    // On PostgreSQL counted in the list's order, so that the server walks
    // the order's index whatever it guesses of the table's pages, rather
    // than compute the keys of every row. A search finding many is tested
    // on the keys the walk reads from that index: tested inside the walk,
    // the server would rather gather the rows it finds from the table and
    // compute their keys.
    const bool walk = m_filter.plan == Plan::Walk && !m_filter.condition.isEmpty();
    const QString walked =
        walk ? QStringLiteral("SELECT %1 AS s1, %2 AS s2, IdUsuario, %3 AS sn, "
                              "%4 AS se FROM Usuarios")
                   .arg(key("Apellido1"), key("Apellido2"), key("Nombre"), key("Email"))
             : source(m_filter);
    return QStringLiteral("SELECT COUNT(*) FROM (SELECT found.* FROM (%1) AS found WHERE %2 "
                          "ORDER BY found.s1 DESC, found.s2 DESC, found.IdUsuario DESC LIMIT %3) "
                          "AS earlier%4")
        .arg(walked, before)
        .arg(std::numeric_limits<int>::max())
        .arg(walk ? QStringLiteral(" WHERE ") + m_filter.keyed : QString());
}
