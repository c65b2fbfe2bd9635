#include "privacy/PhysicianRecord.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "core/PrivateFiles.h"
#include "data/Database.h"
#include "data/Signature.h"
#include "data/YesNo.h"
#include "privacy/StoredMoment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSqlRecord>

const QString PhysicianRecord::kDataFile = QStringLiteral("datos.json");

namespace {

const QString kFirma = QStringLiteral("Firma");

QJsonValue jsonValue(const QString& column, const QVariant& value)
{
    if (value.isNull())
        return QJsonValue::Null;
    if (column.compare(QLatin1String("Enviado"), Qt::CaseInsensitive) == 0)
        return YesNo::isYes(value);
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return StoredMoment::text(value.toDateTime());
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray().toBase64());
    default:
        return QJsonValue::fromVariant(value);
    }
}

} // namespace

PhysicianRecord::PhysicianRecord(Database& database)
    : m_database(database)
{}

QList<QJsonObject> PhysicianRecord::rows(QSqlQuery& query, QByteArray* signature)
{
    QList<QJsonObject> result;
    while (query.next()) {
        const QSqlRecord record = query.record();
        QJsonObject row;
        for (int i = 0; i < record.count(); ++i) {
            const QString name = record.fieldName(i);
            if (name.compare(kFirma, Qt::CaseInsensitive) != 0)
                row.insert(name, jsonValue(name, query.value(i)));
            else if (signature)
                *signature = query.value(i).toByteArray();
        }
        result.append(row);
    }
    return result;
}

QList<QJsonObject> PhysicianRecord::select(const QString& sql, qint64 id, QByteArray* signature)
{
    QSqlQuery query = m_database.prepare(sql);
    query.addBindValue(id);
    m_database.exec(query);
    return rows(query, signature);
}

void PhysicianRecord::save(const QString& fileName, const QByteArray& bytes)
{
    // Made 0600 first: the save then writes through a temporary file of the
    // same mode, so no other user can read the export at any moment.
    // An earlier export others could read is replaced by one they cannot.
    if (QFileInfo::exists(fileName) &&
        (QFile::permissions(fileName) & (QFile::ReadGroup | QFile::ReadOther)))
        QFile::remove(fileName);
    const bool existed = QFileInfo::exists(fileName);
    QSaveFile file(fileName);
    if (!PrivateFiles::makeFile(fileName) || !file.open(QIODevice::WriteOnly) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        if (!existed)
            QFile::remove(fileName);
        throw CorvanaError(
            QStringLiteral("No se ha podido escribir el archivo «%1».").arg(fileName));
    }
}

ExportedRows PhysicianRecord::write(const QList<qint64>& ids, const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists()) {
        if (!PrivateFiles::makeFolder(folder))
            throw CorvanaError(
                QStringLiteral("No se ha podido crear la carpeta «%1».").arg(folder));
    }
    const bool consents = m_database.hasTable(QStringLiteral("Consentimientos"));
    ExportedRows exported;
    QJsonArray physicians;
    for (const qint64 id : ids) {
        QByteArray stored;
        const QList<QJsonObject> found =
            select(QStringLiteral("SELECT * FROM Usuarios WHERE IdUsuario = ?"), id, &stored);
        if (found.isEmpty())
            continue;
        QJsonObject physician = found.first();
        const QList<QJsonObject> orders =
            select(QStringLiteral("SELECT * FROM Orders WHERE idUsuario = ? ORDER BY IdOrder"), id);
        QJsonArray orderList;
        for (const QJsonObject& order : orders)
            orderList.append(order);
        physician.insert(QStringLiteral("pedidos"), orderList);
        exported.orders += int(orders.size());
        QJsonArray consentList;
        if (consents) {
            const QList<QJsonObject> records = select(
                QStringLiteral(
                    "SELECT * FROM Consentimientos WHERE IdUsuario = ? ORDER BY IdConsentimiento"),
                id);
            for (const QJsonObject& record : records)
                consentList.append(record);
            exported.consents += int(records.size());
        }
        physician.insert(QStringLiteral("consentimientos"), consentList);

        // The signature as the JPEG file it is, from its first FF D8 on.
        QBuffer buffer(&stored);
        buffer.open(QIODevice::ReadOnly);
        const qint64 start = stored.isEmpty() ? -1 : FindJpegStart(buffer);
        QJsonValue signatureFile = QJsonValue::Null;
        if (start >= 0) {
            const QString name = ids.size() == 1 ? QStringLiteral("firma.jpg")
                                                 : QStringLiteral("firma-%1.jpg").arg(id);
            save(dir.filePath(name), stored.mid(start));
            signatureFile = name;
            ++exported.signatures;
        } else if (!stored.isEmpty()) {
            qCWarning(lcPrivacy) << "a stored signature holds no JPEG picture; not exported";
        }
        physician.insert(QStringLiteral("firma"), signatureFile);
        physicians.append(physician);
        ++exported.physicians;
    }
    const QJsonObject document{
        {QStringLiteral("exportado"), StoredMoment::text(QDateTime::currentDateTimeUtc())},
        {QStringLiteral("medicos"), physicians}};
    save(dir.filePath(kDataFile), QJsonDocument(document).toJson(QJsonDocument::Indented));
    qCInfo(lcPrivacy) << "exported" << exported.physicians << "physicians," << exported.orders
                      << "orders," << exported.consents << "consent records," << exported.signatures
                      << "signatures";
    return exported;
}
