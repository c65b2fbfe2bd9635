#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class Database;
class QSqlQuery;

// What an export wrote.
struct ExportedRows
{
    int physicians = 0;
    int orders = 0;
    int consents = 0;
    int signatures = 0;
};

// Everything the database holds about a physician, for him to see: every
// column of his row, his orders with their dates and his consent records, as
// datos.json, and his signature as a JPEG file beside it. The folder is made
// when missing; what is written there is readable by its owner only.
class PhysicianRecord final
{
public:
    explicit PhysicianRecord(Database& database);

    // Throws CorvanaError when the database or the folder fails.
    ExportedRows write(const QList<qint64>& ids, const QString& folder);

    static const QString kDataFile;

private:
    // The rows of a query as objects, each column by its name; Firma apart.
    static QList<QJsonObject> rows(QSqlQuery& query, QByteArray* signature);
    QList<QJsonObject> select(const QString& sql, qint64 id, QByteArray* signature = nullptr);
    static void save(const QString& fileName, const QByteArray& bytes);

    Database& m_database;
};
