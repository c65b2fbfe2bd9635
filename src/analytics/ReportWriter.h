#pragma once

#include "analytics/VisitReport.h"

#include <QString>

// Writes the report's tables: one self-contained Spanish HTML page with its
// charts drawn as SVG (no script, no network), one CSV per table for Spanish
// spreadsheets (semicolons, decimal comma, UTF-8 with a BOM), or JSON.
// Throws CorvanaError when a file cannot be written.
class ReportWriter final
{
public:
    static void html(const QList<ReportTable>& tables, const ReportScope& scope,
                     const QString& file);
    static void csv(const QList<ReportTable>& tables, const QString& folder);
    static void json(const QList<ReportTable>& tables, const ReportScope& scope,
                     const QString& file);

    // A cell as a Spanish reader reads it: "1.234", "12,5", "<5", dates as
    // dd/mm/aaaa.
    static QString spanish(const QVariant& cell);
};
