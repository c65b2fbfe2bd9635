/*
 * Builds the report's six tables by having the database aggregate the Eventos rows of the scope's
 * period and optional stand. Each table method embeds where() as %1 in its SQL, binds the values
 * of binds() in the same order, and then hides small counts with hideSmallCells. Rows keep label
 * columns as text and count columns as 64-bit integers, so hideSmallCells can compare them.
 * tables() runs the methods in the report's order.
 */
#include "analytics/VisitReport.h"

#include "data/Database.h"

#include <algorithm>

namespace {

// Screens that are not sections of the presentation.
const QString kNotSections = QStringLiteral("('ENTRADA', 'MENU', 'REGISTRO', 'ENVIO')");

} // namespace

VisitReport::VisitReport(Database& database, ReportScope scope)
    : m_database(database)
    , m_scope(std::move(scope))
{}

QString VisitReport::where() const
{
    // The upper bound is exclusive, and binds() gives it the day after `to`, so every event of the
    // last day is counted.
    QString text = QStringLiteral("Fecha >= ? AND Fecha < ?");
    if (!m_scope.stand.isEmpty())
        text += QStringLiteral(" AND Puesto = ?");
    return text;
}

QVariantList VisitReport::binds() const
{
    // An unset end of the period falls back to an extreme day; the late one still has a valid next
    // day, so addDays(1) stays valid. Values follow where()'s placeholders: start, day after the
    // end, then the stand only when where() adds its condition.
    const QDate from = m_scope.from.isValid() ? m_scope.from : QDate(1900, 1, 1);
    const QDate to = m_scope.to.isValid() ? m_scope.to : QDate(9999, 12, 30);
    QVariantList values{from.toString(Qt::ISODate), to.addDays(1).toString(Qt::ISODate)};
    if (!m_scope.stand.isEmpty())
        values.append(m_scope.stand);
    return values;
}

ReportTable VisitReport::query(const QString& name, const QString& title,
                               const QStringList& headings, const QString& sql, int labels)
{
    // The headings decide how many columns are read, so the SQL must select at least that many,
    // labels first.
    ReportTable table{name, title, headings, {}};
    QSqlQuery rows = m_database.prepare(sql);
    for (const QVariant& value : binds())
        rows.addBindValue(value);
    m_database.exec(rows);
    while (rows.next()) {
        QVariantList row;
        for (int column = 0; column < headings.size(); ++column) {
            // A null count stays as empty text rather than becoming a zero.
            const QVariant value = rows.value(column);
            // The engines give counts as numbers of different types.
            row.append(column < labels || value.isNull() ? QVariant(value.toString())
                                                         : QVariant(value.toLongLong()));
        }
        table.rows.append(row);
    }
    return table;
}

void VisitReport::hideSmallCells(ReportTable& table, int column, bool partition)
{
    QList<int> hidden;
    QList<int> shown;
    for (int i = 0; i < table.rows.size(); ++i) {
        // Text cells, such as an earlier kHidden or an empty null, read as 0 and so count as
        // hidden.
        const QVariant cell = table.rows[i].value(column);
        if (cell.toLongLong() < kSmallCell)
            hidden.append(i);
        else
            shown.append(i);
    }
    // Only a lone hidden cell needs a partner: with two or more, a difference from the total gives
    // back only their sum. Example: 3, 8, 12 in a partition hide 3, then 8, the smallest shown.
    if (partition && hidden.size() == 1 && !shown.isEmpty()) {
        const auto smallest = std::min_element(shown.cbegin(), shown.cend(), [&](int a, int b) {
            return table.rows[a].value(column).toLongLong() <
                   table.rows[b].value(column).toLongLong();
        });
        hidden.append(*smallest);
    }
    for (const int i : std::as_const(hidden))
        table.rows[i][column] = kHidden;
}

ReportTable VisitReport::visitsPerDay()
{
    ReportTable table = query(
        QStringLiteral("visitas_por_dia"), QStringLiteral("Visitas por día"),
        {QStringLiteral("Día"), QStringLiteral("Visitas")},
        QStringLiteral("SELECT substr(Fecha, 1, 10) AS dia, COUNT(DISTINCT Visita) FROM Eventos "
                       "WHERE Tipo = 'inicio' AND %1 GROUP BY dia ORDER BY dia")
            .arg(where()));
    hideSmallCells(table, 1, true);
    return table;
}

ReportTable VisitReport::visitsPerHour()
{
    ReportTable table =
        query(QStringLiteral("visitas_por_hora"), QStringLiteral("Visitas por día y hora"),
              {QStringLiteral("Día"), QStringLiteral("Hora"), QStringLiteral("Visitas")},
              QStringLiteral("SELECT substr(Fecha, 1, 10) AS dia, substr(Fecha, 12, 2) AS hora, "
                             "COUNT(DISTINCT Visita) FROM Eventos WHERE Tipo = 'inicio' AND %1 "
                             "GROUP BY dia, hora ORDER BY dia, hora")
                  .arg(where()),
              2);
    // Each day's hours partition that day's visits, shown in the table before.
    ReportTable day = table;
    QList<QVariantList> rows;
    // Rows arrive ordered by day, so each run of equal dates is one day, hidden on its own.
    // Example: hours counting 2, 6, 9 in one day leave only the 9 shown.
    for (qsizetype i = 0; i < table.rows.size();) {
        day.rows.clear();
        const QVariant date = table.rows[i].value(0);
        while (i < table.rows.size() && table.rows[i].value(0) == date)
            day.rows.append(table.rows[i++]);
        hideSmallCells(day, 2, true);
        rows.append(day.rows);
    }
    table.rows = rows;
    return table;
}

ReportTable VisitReport::funnel()
{
    // One pass over the period's events.
    QSqlQuery counts = m_database.prepare(
        QStringLiteral(
            "SELECT COUNT(DISTINCT CASE WHEN Tipo = 'inicio' THEN Visita END), "
            "COUNT(DISTINCT CASE WHEN Tipo = 'pantalla' AND Nombre = 'MENU' THEN Visita END), "
            "COUNT(DISTINCT CASE WHEN Tipo = 'pantalla' AND Nombre NOT IN %2 THEN Visita END), "
            "COUNT(DISTINCT CASE WHEN Tipo = 'pantalla' AND Nombre = 'REGISTRO' THEN Visita END), "
            "COUNT(DISTINCT CASE WHEN Tipo = 'pedido' THEN Visita END) FROM Eventos WHERE %1")
            .arg(where(), kNotSections));
    // The statement holds where() once, as %1, so its values are bound once, in order;
    // kNotSections fills %2.
    for (const QVariant& value : binds())
        counts.addBindValue(value);
    m_database.exec(counts);
    ReportTable table{QStringLiteral("embudo"),
                      QStringLiteral("Embudo de la visita"),
                      {QStringLiteral("Paso"), QStringLiteral("Visitas")},
                      {}};
    const QStringList steps{QStringLiteral("Visitas"), QStringLiteral("Menú"),
                            QStringLiteral("Una sección"), QStringLiteral("Registro"),
                            QStringLiteral("Petición enviada")};
    // If next() finds no row, every step reads zero.
    const bool any = counts.next();
    for (int i = 0; i < steps.size(); ++i)
        table.rows.append({steps[i], any ? counts.value(i).toLongLong() : 0});
    // Each step counts its own visits: none is the sum of others.
    hideSmallCells(table, 1, false);
    return table;
}

ReportTable VisitReport::viewTimes()
{
    // Nearest-rank percentiles by window functions: the median is the value
    // ranked ceil(n/2), the 90th percentile the one ranked ceil(9n/10).
    ReportTable table = query(
        QStringLiteral("tiempos"), QStringLiteral("Tiempo por sección y por película"),
        {QStringLiteral("Tipo"), QStringLiteral("Sección o película"), QStringLiteral("Visitas"),
         QStringLiteral("Mediana (s)"), QStringLiteral("Percentil 90 (s)")},
        QStringLiteral(
            "WITH v AS (SELECT Tipo, COALESCE(Fichero, Nombre) AS que, Visita, Duracion, "
            "ROW_NUMBER() OVER (PARTITION BY Tipo, COALESCE(Fichero, Nombre) ORDER BY Duracion) "
            "AS rn, COUNT(*) OVER (PARTITION BY Tipo, COALESCE(Fichero, Nombre)) AS n "
            "FROM Eventos WHERE Tipo IN ('pantalla', 'pelicula') AND Duracion IS NOT NULL "
            "AND %1) "
            "SELECT CASE WHEN Tipo = 'pantalla' THEN 'Pantalla' ELSE 'Película' END, que, "
            "COUNT(DISTINCT Visita), "
            "MAX(CASE WHEN rn = (n + 1) / 2 THEN Duracion END), "
            "MAX(CASE WHEN rn = (9 * n + 9) / 10 THEN Duracion END) "
            "FROM v GROUP BY Tipo, que ORDER BY Tipo, que")
            .arg(where()),
        2);
    // Durations are divided by 1000 to give seconds; a null time becomes 0. Example: with n = 10
    // durations the median is rank (10 + 1) / 2 = 5 and the 90th percentile rank (90 + 9) / 10 = 9
    // by integer division; with n = 1 both are rank 1.
    for (QVariantList& row : table.rows) {
        row[3] = row[3].toDouble() / 1000.0;
        row[4] = row[4].toDouble() / 1000.0;
    }
    // Hiding here depends on the visit count alone, with no partner cell, since partition is
    // false.
    hideSmallCells(table, 2, false);
    // A hidden group hides its times too.
    for (QVariantList& row : table.rows)
        if (row[2] == kHidden)
            row[3] = row[4] = kHidden;
    return table;
}

ReportTable VisitReport::visitEnds()
{
    // A visit's last screen is its latest pantalla event, ties on Fecha going to the lower Id;
    // each visit lands in exactly one row, so a lone hidden cell takes a partner.
    ReportTable table = query(
        QStringLiteral("fin_de_visita"), QStringLiteral("Dónde acaban las visitas"),
        {QStringLiteral("Última pantalla"), QStringLiteral("Visitas")},
        QStringLiteral("WITH u AS (SELECT Visita, Nombre, ROW_NUMBER() OVER (PARTITION BY Visita "
                       "ORDER BY Fecha DESC, Id) AS rn FROM Eventos WHERE Tipo = 'pantalla' AND "
                       "%1) SELECT Nombre, COUNT(*) FROM u WHERE rn = 1 GROUP BY Nombre "
                       "ORDER BY COUNT(*) DESC, Nombre")
            .arg(where()));
    hideSmallCells(table, 1, true);
    return table;
}

ReportTable VisitReport::stands()
{
    ReportTable table = query(
        QStringLiteral("puestos"), QStringLiteral("Puestos"),
        {QStringLiteral("Puesto"), QStringLiteral("Visitas"), QStringLiteral("Peticiones")},
        QStringLiteral("SELECT Puesto, COUNT(DISTINCT CASE WHEN Tipo = 'inicio' THEN Visita END), "
                       "COUNT(DISTINCT CASE WHEN Tipo = 'pedido' THEN Visita END) FROM Eventos "
                       "WHERE %1 GROUP BY Puesto ORDER BY Puesto")
            .arg(where()));
    // Each column is hidden on its own, so a row may show its visits and hide its requests, or the
    // reverse.
    hideSmallCells(table, 1, true);
    hideSmallCells(table, 2, true);
    return table;
}

QList<ReportTable> VisitReport::tables()
{
    // A braced list evaluates its calls left to right, so the queries run in this order.
    return {visitsPerDay(), visitsPerHour(), funnel(), viewTimes(), visitEnds(), stands()};
}
