#include "forward/ServerDirectoryWorker.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "data/Database.h"
#include "data/UserDirectory.h"
#include "data/UserPickerModel.h"
#include "forward/ServerDirectory.h"

#include <QSqlQuery>

ServerDirectoryWorker::ServerDirectoryWorker(ServerSettings server,
                                             std::shared_ptr<std::atomic<quint64>> latest)
    : m_server(std::move(server))
    , m_latest(std::move(latest))
{}

ServerDirectoryWorker::~ServerDirectoryWorker() = default;

Database& ServerDirectoryWorker::open()
{
    if (m_database && m_database->isOpen())
        return *m_database;
    m_database = std::make_unique<Database>();
    m_database->setConnectionString(m_server.connectionString);
    m_database->setOperationTimeout(ServerDirectory::kTimeoutMs);
    m_database->open();
    UserDirectory directory(*m_database);
    directory.prepare();
    m_orderIndex = directory.hasOrderIndex();
    return *m_database;
}

void ServerDirectoryWorker::forget()
{
    // The next search connects afresh.
    m_database.reset();
}

void ServerDirectoryWorker::search(const QString& text, quint64 ticket)
{
    // Typed over while an earlier one ran: only the latest is wanted.
    if (ticket != m_latest->load())
        return;
    try {
        UserPickerModel model(open(), m_orderIndex);
        model.setSearch(text);
        QList<ServerPhysician> physicians;
        const int rows = std::min(model.rowCount(), ServerDirectory::kMaxFound);
        for (int row = 0; row < rows; ++row) {
            ServerPhysician physician;
            physician.serverId = model.userId(row);
            if (physician.serverId <= 0)
                throw CorvanaError(QStringLiteral("no se han podido leer los médicos"));
            for (int column = 0; column < model.columnCount(); ++column)
                physician.texts << model.data(model.index(row, column)).toString();
            physicians << physician;
        }
        emit found(text, physicians);
    } catch (const CorvanaError&) {
        qCInfo(lcForward) << "the server could not be searched for the user picker";
        forget();
        emit searchFailed(text);
    }
}

void ServerDirectoryWorker::read(int serverId)
{
    try {
        Database& database = open();
        const std::optional<TRegistroKMX> physician = UserDirectory(database).read(serverId);
        QSqlQuery query =
            database.prepare(QStringLiteral("SELECT IdGlobal FROM Usuarios WHERE IdUsuario = ?"));
        query.addBindValue(serverId);
        database.exec(query);
        if (!physician || !query.next())
            throw CorvanaError(QStringLiteral("el médico ya no está en el servidor"));
        emit picked(ServerPick{*physician, query.value(0).toString()});
    } catch (const CorvanaError&) {
        qCInfo(lcForward) << "a physician could not be read from the server";
        forget();
        emit readFailed(serverId);
    }
}
