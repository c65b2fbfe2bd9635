/*
 * Manages the physician rows of the Usuarios table and the indexes used to search them. prepare
 * creates the e-mail and search-key indexes, using SearchKey expressions for the current engine,
 * drops the earlier order index once its replacement exists, and records in m_orderIndex whether
 * the order index is present. save runs inside a single database write call. It updates the picked
 * physician or the one matched by e-mail, and otherwise inserts a new row. Then it stamps the
 * registration for the resulting id.
 */
#include "data/UserDirectory.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "data/Database.h"
#include "data/GlobalIdentity.h"
#include "data/SearchKey.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// prepare checks for this name both to decide whether to drop the earlier order index and to set
// m_orderIndex.
const QString UserDirectory::kOrderIndex = QStringLiteral("IX_Usuarios_Orden_2");

namespace {

// True when every UTF-16 code unit is below 0x80; an empty text is ASCII.
bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// A null QString is bound as a typed null, so the column is written as NULL; an empty non-null
// text is written as empty text.
QVariant orNull(const QString& text)
{
    return text.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// Nombre, Apellido1, Apellido2, Email, especialidad, Provincia and Firma.
void bindFields(QSqlQuery& query, const TRegistroKMX& physician)
{
    // The binding order must match the first seven placeholders of both update and insert.
    // nEspecialidad and nProvincia are never bound, so these statements do not write them.
    for (const QString& text : {physician.nombre, physician.apellido1, physician.apellido2,
                                physician.email, physician.especialidad, physician.provincia})
        query.addBindValue(orNull(text));
    query.addBindValue(physician.firma.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>())
                                                 : QVariant(physician.firma));
}

} // namespace

UserDirectory::UserDirectory(Database& database)
    : m_database(database)
{}

// SQLite's catalog is searched without regard to case. PostgreSQL resolves the lowered name with
// to_regclass, which gives NULL for an unknown relation, so no row comes back.
bool UserDirectory::indexExists(const QString& name) const
{
    QSqlQuery query = m_database.prepare(
        m_database.engine() == DatabaseEngine::SQLite
            ? QStringLiteral(
                  "SELECT 1 FROM sqlite_master WHERE type = 'index' AND lower(name) = lower(?)")
            : QStringLiteral("SELECT 1 WHERE to_regclass(lower(?)) IS NOT NULL"));
    query.addBindValue(name);
    m_database.exec(query);
    return query.next();
}

// The check avoids a write when the index already exists. A failure is logged and not thrown, so
// preparation goes on without that index; IF NOT EXISTS covers another process that creates the
// index between the check and the write.
void UserDirectory::createIndex(const QString& name, const QString& columns)
{
    if (indexExists(name))
        return;
    try {
        m_database.write([&] {
            // Kiosks starting together make each index once.
            m_database.lockSchema();
            // PostgreSQL prepares no CREATE.
            QSqlQuery create(m_database.handle());
            if (!create.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON Usuarios (%2)")
                                 .arg(name, columns)))
                throw CorvanaError(m_database.describe(create.lastError()));
        });
        qCInfo(lcData).noquote() << "created index" << name;
    } catch (const CorvanaError& error) {
        qCWarning(lcData).noquote()
            << "No index" << name << "on the physicians; searches are slower:" << error.message();
    }
}

// Follows the same pattern as createIndex: the index is dropped only when it exists, and a failure
// leaves it in place with a warning.
void UserDirectory::dropIndex(const QString& name)
{
    if (!indexExists(name))
        return;
    try {
        m_database.write([&] {
            m_database.lockSchema();
            QSqlQuery drop(m_database.handle());
            if (!drop.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(name)))
                throw CorvanaError(m_database.describe(drop.lastError()));
        });
        qCInfo(lcData).noquote() << "dropped index" << name;
    } catch (const CorvanaError& error) {
        qCWarning(lcData).noquote() << "Index" << name << "kept:" << error.message();
    }
}

void UserDirectory::prepare()
{
    const DatabaseEngine engine = m_database.engine();
    const auto key = [engine](const char* column) {
        return SearchKey::sql(QLatin1String(column), engine);
    };
    // Found by his e-mail: the unique index when the rows allow it, else this one.
    if (!indexExists(QStringLiteral("UX_Usuarios_Email")))
        createIndex(QStringLiteral("IX_Usuarios_Email"), QStringLiteral("lower(Email)"));
    // The picker's order and its searches by surname, name and e-mail. The
    // names carry the version of the key: another key gets new indexes. The
    // order's index holds every searched key and what the list shows, so that
    // a search walks it alone.
    createIndex(kOrderIndex,
                QStringList{key("Apellido1"), key("Apellido2"), QStringLiteral("IdUsuario"),
                            key("Nombre"), key("Email")}
                        .join(QStringLiteral(", ")) +
                    (engine == DatabaseEngine::PostgreSQL ? QStringLiteral(") INCLUDE (")
                                                          : QStringLiteral(", ")) +
                    QStringLiteral("Apellido1, Apellido2, Nombre, Email, especialidad, Provincia"));
    createIndex(QStringLiteral("IX_Usuarios_Segundo_1"), key("Apellido2"));
    createIndex(QStringLiteral("IX_Usuarios_Nombre_1"), key("Nombre"));
    createIndex(QStringLiteral("IX_Usuarios_BuscaEmail_1"), key("Email"));
    // The order's earlier index, which the new one's start repeats, only
    // slows every save.
    if (indexExists(kOrderIndex))
        dropIndex(QStringLiteral("IX_Usuarios_Orden_1"));
    m_orderIndex = indexExists(kOrderIndex);
}

std::optional<int> UserDirectory::findByEmail(const QString& email) const
{
    const DatabaseEngine engine = m_database.engine();
    // When several rows share an e-mail, the ordering by surname keys and then by id picks the
    // first in that order.
    const QString order = QStringLiteral(" ORDER BY %1, %2, IdUsuario")
                              .arg(SearchKey::sql(QStringLiteral("Apellido1"), engine),
                                   SearchKey::sql(QStringLiteral("Apellido2"), engine));
    // On PostgreSQL, and for an ASCII address on SQLite, lower() on both sides is enough for a
    // case-insensitive match.
    if (engine == DatabaseEngine::PostgreSQL || isAscii(email)) {
        QSqlQuery query = m_database.prepare(
            QStringLiteral("SELECT IdUsuario FROM Usuarios WHERE lower(Email) = lower(?)") + order +
            QStringLiteral(" LIMIT 1"));
        query.addBindValue(email);
        m_database.exec(query);
        if (query.next())
            return query.value(0).toInt();
        return std::nullopt;
    }
    // SQLite lowers only A to Z: the addresses that share the part before
    // the first other letter, compared here.
    qsizetype plain = 0;
    // isAscii returned false, so some code unit at or above 0x80 exists and ends the loop.
    while (email[plain].unicode() < 0x80)
        ++plain;
    const QString prefix = email.left(plain).toLower();
    QSqlQuery query = m_database.prepare(
        QStringLiteral(
            "SELECT IdUsuario, Email FROM Usuarios WHERE lower(Email) >= ? AND lower(Email) < ?") +
        order);
    query.addBindValue(prefix);
    query.addBindValue(SearchKey::prefixEnd(prefix));
    m_database.exec(query);
    const QString wanted = email.toCaseFolded();
    while (query.next()) {
        if (query.value(1).toString().toCaseFolded() == wanted)
            return query.value(0).toInt();
    }
    return std::nullopt;
}

// Gives nothing when no row has the id. A NULL text reads as an empty or null QString, and a NULL
// number reads as 0.
std::optional<TRegistroKMX> UserDirectory::read(int id) const
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("SELECT Nombre, Apellido1, Apellido2, Email, especialidad, nEspecialidad, "
                       "Provincia, nProvincia, Firma FROM Usuarios WHERE IdUsuario = ?"));
    query.setForwardOnly(true);
    query.addBindValue(id);
    m_database.exec(query);
    if (!query.next())
        return std::nullopt;
    TRegistroKMX physician;
    physician.nombre = query.value(0).toString();
    physician.apellido1 = query.value(1).toString();
    physician.apellido2 = query.value(2).toString();
    physician.email = query.value(3).toString();
    physician.especialidad = query.value(4).toString();
    physician.nEspecialidad = query.value(5).toInt();
    physician.provincia = query.value(6).toString();
    physician.nProvincia = query.value(7).toInt();
    physician.firma = query.value(8).toByteArray();
    return physician;
}

bool UserDirectory::update(int id, const TRegistroKMX& physician)
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("UPDATE Usuarios SET Nombre = ?, Apellido1 = ?, Apellido2 = ?, Email = ?, "
                       "especialidad = ?, Provincia = ?, Firma = ? WHERE IdUsuario = ?"));
    bindFields(query, physician);
    query.addBindValue(id);
    m_database.exec(query);
    // False when no row has the id, for example when the row was deleted, which lets save fall
    // back to the e-mail search.
    return query.numRowsAffected() > 0;
}

int UserDirectory::insert(const TRegistroKMX& physician)
{
    QSqlQuery query = m_database.prepare(
        QStringLiteral("INSERT INTO Usuarios (Nombre, Apellido1, Apellido2, Email, especialidad, "
                       "Provincia, Firma) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING IdUsuario"));
    bindFields(query, physician);
    m_database.exec(query);
    // The key comes from RETURNING. A missing row throws, and finish releases the query once the
    // key has been read.
    if (!query.next())
        throw CorvanaError(QStringLiteral("No se ha podido guardar el médico."));
    const int id = query.value(0).toInt();
    query.finish();
    return id;
}

int UserDirectory::save(int picked, const TRegistroKMX& physician)
{
    int id = -1;
    m_database.write([&] {
        // The picked physician is updated even if his e-mail was changed;
        // one deleted meanwhile is looked for by e-mail like any other.
        if (picked > 0 && update(picked, physician)) {
            id = picked;
        } else {
            const std::optional<int> found = findByEmail(physician.email);
            // A match by e-mail is updated in place; only when no row matches, or the update
            // changes nothing, is a new physician inserted. A picked id of 0 or less goes straight
            // to this search.
            id = found && update(*found, physician) ? *found : insert(physician);
        }
        // The registration is stamped inside the same write call with the final id, whichever
        // branch produced it.
        GlobalIdentity::stampRegistration(m_database, id);
    });
    return id;
}
