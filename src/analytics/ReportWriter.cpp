/*
 * Writes report tables in three forms: an HTML page with SVG bar charts, one CSV file per table in
 * a folder, and a JSON document. Cells are QVariants; spanish() formats integers with Spanish
 * grouping, doubles with one decimal and a comma, and ISO dates as dd/MM/yyyy, and the page uses
 * it for every cell. Each file goes through QSaveFile, so a failed write throws CorvanaError and
 * any file already at that path stays as it was.
 */
#include "analytics/ReportWriter.h"

#include "core/CorvanaError.h"

#include <QDate>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>

namespace {

const QLocale& spain()
{
    // Built once on first use and shared by every call.
    static const QLocale locale(QLocale::Spanish, QLocale::Spain);
    return locale;
}

void save(const QString& file, const QByteArray& bytes)
{
    QSaveFile out(file);
    // The target is replaced only when opening, writing every byte and committing all succeed.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw CorvanaError(QStringLiteral("No se ha podido escribir %1.").arg(file));
}

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

QString csvField(const QString& text)
{
    // Quoted only when the text holds ';', '"' or a newline; inner quotes are doubled, so a"b
    // becomes "a""b".
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A bar chart of the table's label column and one count column, drawn here.
QString barChart(const ReportTable& table, int column)
{
    // top starts at 1, so a table whose counts are all zero or all strings never divides by zero;
    // string cells do not raise it.
    qlonglong top = 1;
    for (const QVariantList& row : table.rows)
        if (row.value(column).metaType().id() != QMetaType::QString)
            top = std::max(top, row.value(column).toLongLong());
    const int barHeight = 22;
    // Each row takes a 22 px bar and a 6 px gap, plus a 6 px top margin: three rows give 90 px.
    const int height = static_cast<int>(table.rows.size()) * (barHeight + 6) + 6;
    QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" "
                                 "height=\"%1\" role=\"img\" aria-label=\"%2\">")
                      .arg(height)
                      .arg(escaped(table.title));
    int y = 6;
    for (const QVariantList& row : table.rows) {
        const QVariant cell = row.value(column);
        const bool hidden = cell.metaType().id() == QMetaType::QString;
        // Widths scale to 400 px at the largest count, so 30 out of a top of 120 gives 100 px; a
        // string cell such as «<5» gets no length.
        const int width = hidden ? 0 : static_cast<int>(400.0 * cell.toLongLong() / top);
        // Label at x 0, bar from x 170 and at least 1 px wide so a zero or hidden row still shows
        // a mark, value text 6 px past the bar's end; y + 16 puts the text baseline within the
        // row.
        svg +=
            QStringLiteral("<text x=\"0\" y=\"%1\" font-size=\"13\">%2</text>"
                           "<rect x=\"170\" y=\"%3\" width=\"%4\" height=\"%5\" "
                           "fill=\"#2e6fa7\"/><text x=\"%6\" y=\"%1\" font-size=\"13\">%7</text>")
                .arg(y + 16)
                .arg(escaped(ReportWriter::spanish(row.value(0))))
                .arg(y)
                .arg(std::max(width, 1))
                .arg(barHeight)
                .arg(176 + width)
                .arg(escaped(ReportWriter::spanish(cell)));
        y += barHeight + 6;
    }
    return svg + QStringLiteral("</svg>");
}

} // namespace

QString ReportWriter::spanish(const QVariant& cell)
{
    switch (cell.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        // Integers with Spanish grouping, e.g. 12345 becomes "12.345".
        return spain().toString(cell.toLongLong());
    case QMetaType::Double:
        // One decimal with a comma, e.g. 3.5 becomes "3,5".
        return spain().toString(cell.toDouble(), 'f', 1);
    default:
        break;
    }
    const QString text = cell.toString();
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // Only a 10-character ISO date such as yyyy-MM-dd is rewritten; any other text passes through
    // unchanged.
    if (text.size() == 10 && date.isValid())
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    return text;
}

void ReportWriter::html(const QList<ReportTable>& tables, const ReportScope& scope,
                        const QString& file)
{
    QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"es\"><head><meta charset=\"utf-8\">"
        "<title>Informe de visitas</title><style>body{font-family:sans-serif;margin:2em}"
        "table{border-collapse:collapse;margin-bottom:1em}td,th{border:1px solid #999;"
        "padding:.2em .6em}td.n{text-align:right}</style></head><body>"
        "<h1>Informe de visitas</h1>");
    page += QStringLiteral("<p>Periodo: %1 – %2. Puesto: %3.</p>")
                .arg(scope.from.isValid() ? scope.from.toString(QStringLiteral("dd/MM/yyyy"))
                                          : QStringLiteral("desde el principio"),
                     scope.to.isValid() ? scope.to.toString(QStringLiteral("dd/MM/yyyy"))
                                        : QStringLiteral("hoy"),
                     scope.stand.isEmpty() ? QStringLiteral("todos") : escaped(scope.stand));
    page += QStringLiteral("<p>Las casillas que cuentan menos de 5 visitas se muestran como "
                           "«&lt;5», y con ellas alguna otra cuando su total permitiría "
                           "deducirlas.</p>");
    for (const ReportTable& table : tables) {
        page += QStringLiteral("<h2>%1</h2>").arg(escaped(table.title));
        // Only these two tables get a chart, drawn from their column 1.
        if (table.name == QLatin1String("visitas_por_dia") || table.name == QLatin1String("embudo"))
            page += barChart(table, 1);
        page += QStringLiteral("<table><tr>");
        for (const QString& heading : table.headings)
            page += QStringLiteral("<th>%1</th>").arg(escaped(heading));
        page += QStringLiteral("</tr>");
        for (const QVariantList& row : table.rows) {
            page += QStringLiteral("<tr>");
            // Every column after the first is right-aligned as a number.
            for (int i = 0; i < row.size(); ++i)
                page += QStringLiteral("<td%1>%2</td>")
                            .arg(i > 0 ? QStringLiteral(" class=\"n\"") : QString(),
                                 escaped(spanish(row[i])));
            page += QStringLiteral("</tr>");
        }
        page += QStringLiteral("</table>");
    }
    page += QStringLiteral("</body></html>\n");
    save(file, page.toUtf8());
}

void ReportWriter::csv(const QList<ReportTable>& tables, const QString& folder)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw CorvanaError(QStringLiteral("No se ha podido crear la carpeta %1.").arg(folder));
    for (const ReportTable& table : tables) {
        QStringList lines;
        QStringList fields;
        for (const QString& heading : table.headings)
            fields.append(csvField(heading));
        lines.append(fields.join(QLatin1Char(';')));
        for (const QVariantList& row : table.rows) {
            fields.clear();
            for (const QVariant& cell : row) {
                // Numbers without thousands separators, for the spreadsheet.
                const QString text = cell.metaType().id() == QMetaType::Double
                                         ? QString::number(cell.toDouble(), 'f', 1)
                                               .replace(QLatin1Char('.'), QLatin1Char(','))
                                         : cell.toString();
                // A name from a presentation is never taken for a formula.
                const bool formula = cell.metaType().id() == QMetaType::QString &&
                                     !text.isEmpty() &&
                                     QStringLiteral("=+-@").contains(text.front());
                // Doubles use a fixed decimal with '.' replaced by ',' since QString::number
                // ignores the locale; integers keep plain digits; a string starting with =, +, -
                // or @ gets a leading apostrophe before quoting.
                fields.append(csvField(formula ? QLatin1Char('\'') + text : text));
            }
            lines.append(fields.join(QLatin1Char(';')));
        }
        // One file per table named after table.name, with CRLF line ends and a final CRLF after
        // the last row.
        save(QDir(folder).filePath(table.name + QStringLiteral(".csv")),
             QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    }
}

void ReportWriter::json(const QList<ReportTable>& tables, const ReportScope& scope,
                        const QString& file)
{
    QJsonArray list;
    for (const ReportTable& table : tables) {
        QJsonArray rows;
        for (const QVariantList& row : table.rows)
            rows.append(QJsonArray::fromVariantList(row));
        list.append(
            QJsonObject{{QStringLiteral("tabla"), table.name},
                        {QStringLiteral("titulo"), table.title},
                        {QStringLiteral("columnas"), QJsonArray::fromStringList(table.headings)},
                        {QStringLiteral("filas"), rows}});
    }
    // An invalid from or to becomes an empty string here, and an empty stand stays empty.
    const QJsonObject root{{QStringLiteral("desde"), scope.from.toString(Qt::ISODate)},
                           {QStringLiteral("hasta"), scope.to.toString(Qt::ISODate)},
                           {QStringLiteral("puesto"), scope.stand},
                           {QStringLiteral("tablas"), list}};
    save(file, QJsonDocument(root).toJson());
}
