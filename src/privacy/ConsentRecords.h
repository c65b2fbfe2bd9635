#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class ConsentText;
class Database;

// One acceptance of a consent text by a physician.
struct ConsentRecord
{
    qint64 id = 0;
    QString idGlobal; // the record's own UUID
    int userId = 0;
    QString version;
    QString hash; // SHA-256 of the text shown
    QDateTime moment;
    QString kiosk;
    bool communications = false;
    QDateTime withdrawn; // the promotional consent withdrawn; invalid when not
};

// The table Consentimientos: every acceptance of a consent text, one row
// each, kept beside the physicians. Failures throw CorvanaError.
class ConsentRecords final
{
public:
    explicit ConsentRecords(Database& database);

    // Creates the table and its index when missing: when the database is
    // opened, and before a first use here.
    static void createTable(Database& database);

    // Stores one acceptance of the text by the physician, now.
    ConsentRecord add(int userId, const ConsentText& text, const QString& kiosk,
                      bool communications);
    ConsentRecord add(int userId, const QString& version, const QString& hash, const QString& kiosk,
                      bool communications, const QDateTime& moment);
    // The physician's records, oldest first.
    QList<ConsentRecord> forUser(int userId) const;
    std::optional<ConsentRecord> latest(int userId) const;

    // Whether a record is an acceptance of this very text: the same version
    // and the same text. Otherwise the physician must accept again.
    static bool covers(const std::optional<ConsentRecord>& record, const ConsentText& text);

private:
    void ensureTable() const;

    Database& m_database;
    mutable bool m_tableReady = false;
};
