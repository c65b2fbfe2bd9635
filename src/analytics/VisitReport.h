#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;

// One table of the report: its title, its headings and its rows. A cell that
// counts visits is a number; a cell hidden because it counts fewer than 5
// visits (or because it would let one be worked back) is the text "<5".
struct ReportTable
{
    QString name; // file name of its CSV, without extension
    QString title;
    QStringList headings;
    QList<QVariantList> rows;
};

// What the report covers: a period of days and, optionally, one stand.
struct ReportScope
{
    QDate from;
    QDate to;
    QString stand;
};

// The report's figures, counted by the database (SQL aggregation), on the
// kiosk's SQLite or the server's PostgreSQL.
class VisitReport final
{
public:
    static constexpr int kSmallCell = 5;
    static inline const QString kHidden = QStringLiteral("<5");

    VisitReport(Database& database, ReportScope scope);

    QList<ReportTable> tables();

    // Hides the cells of column `column` counting fewer than kSmallCell
    // visits. When the cells partition a known total, a single hidden cell is
    // joined by the next smallest, so that no difference gives it back.
    static void hideSmallCells(ReportTable& table, int column, bool partition);

private:
    QString where() const;
    QVariantList binds() const;
    // The first `labels` columns name the row; the others are counts.
    ReportTable query(const QString& name, const QString& title, const QStringList& headings,
                      const QString& sql, int labels = 1);

    ReportTable visitsPerDay();
    ReportTable visitsPerHour();
    ReportTable funnel();
    ReportTable viewTimes();
    ReportTable visitEnds();
    ReportTable stands();

    Database& m_database;
    ReportScope m_scope;
};
