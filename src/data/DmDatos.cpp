#include "data/DmDatos.h"

#include "core/ConfIni.h"
#include "core/CorvanaError.h"
#include "core/GlimUtils.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/Logging.h"
#include "core/PathResolver.h"
#include "core/PrivateFiles.h"
#include "data/ConnectionString.h"
#include "data/DataSetModel.h"
#include "data/SqlDataSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const QString TdmDatos::kBuiltInConnection = QStringLiteral(
    "Provider=SQLite;User ID=admin;Data Source=C:\\Desarrollo\\Corvana\\KMX\\ORDERS.DB;");
const QString TdmDatos::kDialogTitle =
    QStringLiteral("No se encuentra la base de datos en el servidor");

namespace {

const QString kSection = QStringLiteral("CONEXION");
const QString kDataSource = QStringLiteral("Data Source");

TableDef usersTable()
{
    return {QStringLiteral("Usuarios"),
            QStringLiteral("IdUsuario"),
            {{QStringLiteral("IdUsuario"), FieldType::Integer},
             {QStringLiteral("Nombre"), FieldType::Text},
             {QStringLiteral("Apellido1"), FieldType::Text},
             {QStringLiteral("Apellido2"), FieldType::Text},
             {QStringLiteral("Email"), FieldType::Text},
             {QStringLiteral("especialidad"), FieldType::Text},
             {QStringLiteral("nEspecialidad"), FieldType::Integer},
             {QStringLiteral("Provincia"), FieldType::Text},
             {QStringLiteral("nProvincia"), FieldType::Integer},
             {QStringLiteral("Firma"), FieldType::Blob}},
            // By surnames as a Spanish reader expects, empty ones first; the
            // key keeps equal surnames in a fixed order.
            {QStringLiteral("IdUsuario")},
            {QStringLiteral("Apellido1"), QStringLiteral("Apellido2")}};
}

TableDef ordersTable()
{
    return {QStringLiteral("Orders"),
            QStringLiteral("IdOrder"),
            {{QStringLiteral("IdOrder"), FieldType::Integer},
             {QStringLiteral("idUsuario"), FieldType::Integer},
             {QStringLiteral("Pedido"), FieldType::Text},
             {QStringLiteral("Enviado"), FieldType::Boolean},
             {QStringLiteral("Fecha"), FieldType::DateTime}},
            {QStringLiteral("IdOrder")},
            {}};
}

qsizetype findKey(const QStringList& lines, const QString& key)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf(QLatin1Char('='));
        if (eq > 0 && lines[i].left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool isServerProvider(const QStringList& lines)
{
    const ConnectionString parts(RemoveChars(lines.join(QString()), u"\r\n"));
    return parts.value(QStringLiteral("Provider"))
               .trimmed()
               .compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0;
}

} // namespace

TdmDatos::TdmDatos(QObject* parent)
    : QObject(parent)
    , m_orders(new SqlDataSet(m_connection, ordersTable(), this))
    , m_users(new SqlDataSet(m_connection, usersTable(), this))
    , m_usersModel(new DataSetModel(m_users, this))
    , m_ordersModel(new DataSetModel(m_orders, this))
{
    m_connection.setConnectionString(kBuiltInConnection);
    m_orders->setMaster(m_users, QStringLiteral("IdUsuario"), QStringLiteral("idUsuario"));
}

TdmDatos::~TdmDatos()
{
    m_orders->close();
    m_users->close();
    m_connection.close();
}

void TdmDatos::ConfigureConnection(const QString& confFile)
{
    // The installed CONF.INI is root's and its group's (it holds the
    // passwords): a user outside the group is told, not left without a
    // connection for no reason he can see.
    const QFileInfo conf(PathResolver::resolve(confFile));
    if (conf.exists() && !conf.isReadable())
        throw CorvanaError(
            QStringLiteral("No se puede leer «%1»: solo pueden leerlo root y el grupo «%2». "
                           "Añada el usuario «%3» a ese grupo (sudo adduser %3 %2) y vuelva a "
                           "entrar.")
                .arg(conf.filePath(), conf.group(), qEnvironmentVariable("USER")));
    IniFile ini(confFile);
    QStringList lines = ini.readSectionValues(kSection);
    // With a read-only program folder the database and the "Data Source"
    // written back live in the user's data folder; CONF.INI beside the
    // program is still the one read.
    const QString dataFolder = DataFolder.isEmpty() ? ProgramFolder : DataFolder;
    const bool apart = dataFolder != ProgramFolder;
    IniFile ownIni(ConfIniPath(dataFolder));

    // Only a database file can be looked for; a server is taken as written.
    if (!isServerProvider(lines)) {
        const qsizetype index = findKey(lines, kDataSource);
        const QString configured =
            index < 0 ? QString() : lines[index].mid(lines[index].indexOf(QLatin1Char('=')) + 1);
        const QString configuredFile = RemoveChars(configured, u";");
        if (configuredFile.isEmpty() || !PathResolver::fileExists(configuredFile)) {
            const QString saved =
                apart ? RemoveChars(ownIni.readString(kSection, kDataSource), u";") : QString();
            QString found = !saved.isEmpty() && PathResolver::fileExists(saved)
                                ? saved
                                : defaultDatabase(dataFolder, apart);
            if (!PathResolver::fileExists(found)) {
                found =
                    m_fileDialog
                        ? m_fileDialog(kDialogTitle,
                                       PathResolver::resolve(dataFolder + QStringLiteral("KMX\\")))
                        : QString();
                if (found.isEmpty()) {
                    qCInfo(lcData) << "no database file chosen";
                    return;
                }
            }
            const QString value = found + QLatin1Char(';');
            const QString line = kDataSource + QLatin1Char('=') + value;
            if (index < 0)
                lines.append(line);
            else
                lines[index] = line;
            if (found != saved)
                writeBack(apart ? ownIni : ini, value);
            qCInfo(lcData) << "database file set to" << found;
        }
    }
    m_connection.setConnectionString(RemoveChars(lines.join(QString()), u"\r\n"));
}

QString TdmDatos::defaultDatabase(const QString& dataFolder, bool apart)
{
    const QString file = PathResolver::resolve(dataFolder + QStringLiteral("KMX\\ORDERS.DB"));
    // An installed program starts each user with an empty database of his own
    // (an empty file is an empty SQLite database).
    if (apart && !PathResolver::fileExists(file)) {
        if (!PrivateFiles::makeFolder(QFileInfo(file).absolutePath()) ||
            !PrivateFiles::makeFile(file))
            qCWarning(lcData).noquote() << "The database file could not be made:" << file;
    }
    return file;
}

void TdmDatos::writeBack(IniFile& ini, const QString& value)
{
    // A read-only CONF.INI (a managed laptop) still gets its database.
    try {
        // The user's own CONF.INI, in his data folder, is his alone.
        PrivateFiles::makeFolder(QFileInfo(ini.fileName()).absolutePath());
        PrivateFiles::makeFile(PathResolver::resolve(ini.fileName()));
        ini.writeString(kSection, kDataSource, value);
    } catch (const CorvanaError& error) {
        qCWarning(lcData).noquote()
            << "The database file could not be written back:" << error.message();
    }
}

void TdmDatos::OpenDatabase()
{
    m_orders->close();
    m_users->close();
    m_currentUserId = -1;
    m_connection.open();
    m_directory.prepare();
    m_users->open();
    m_orders->open();
}

void TdmDatos::SaveUser(int picked, const TRegistroKMX& physician)
{
    const int id = m_directory.save(picked, physician);
    m_currentUserId = id;
    // Grids over the physicians show him; rows not read are not read for it.
    m_users->refreshRow(id);
}

std::optional<int> TdmDatos::FindUser(const QString& email) const
{
    return m_directory.findByEmail(email);
}

std::optional<TRegistroKMX> TdmDatos::ReadUser(int id) const
{
    return m_directory.read(id);
}

int TdmDatos::CurrentUserId() const
{
    if (m_currentUserId > 0)
        return m_currentUserId;
    if (m_users->isLoaded() && m_users->currentRow() >= 0)
        return m_users->value(QStringLiteral("IdUsuario")).toInt();
    return -1;
}
