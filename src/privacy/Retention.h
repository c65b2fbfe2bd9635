#pragma once

#include <QDateTime>
#include <QString>

class Database;

// What a purge did.
struct PurgedRows
{
    int physicians = 0; // kept longer than the retention period
    int forgotten = 0;  // forgotten addresses stored again
    int orders = 0;     // erased with their physicians
    int consents = 0;
    int blanked = 0; // sent orders whose text was emptied
    int undated = 0; // kept: nothing tells when they registered
};

// Keeps physicians' data no longer than the retention period: a physician
// with nothing pending whose last registration is older is erased, and the
// text of orders sent before then is emptied. His last registration is
// Usuarios.FechaRegistro where the database has it, else the moment his
// newest order was sent. Physicians of forgotten addresses, stored again by a
// kiosk or an import, go too. Then the files are scrubbed.
class Retention final
{
public:
    explicit Retention(Database& database);

    // [PRIVACIDAD] Conservacion of CONF.INI, in days: 730 when missing.
    // Throws CorvanaError for a value that is not a whole number of days
    // from 1 on, so that a typing error erases nothing.
    static int retentionDays(const QString& confIniFile);
    static constexpr int kDefaultDays = 730;

    PurgedRows purge(int days, const QDateTime& now = QDateTime::currentDateTimeUtc());

private:
    Database& m_database;
};
