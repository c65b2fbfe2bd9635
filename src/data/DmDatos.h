#pragma once

#include "data/Database.h"
#include "data/RegistroKMX.h"
#include "data/UserDirectory.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DataSetModel;
class IniFile;
class SqlDataSet;

// The database module: the connection to the physicians' database, set up
// from the section CONEXION of DAT\CONF.INI, the physicians sorted by surnames
// (dbUsuarios) and the orders of the current physician (dbPedidos).
class TdmDatos final : public QObject
{
    Q_OBJECT

public:
    // Asks for the database file when neither the configured nor the default
    // one exists: gets the dialog's title and initial folder, returns the
    // chosen file's full path or an empty text when cancelled. The program
    // gives it a file-open dialog; without one nothing is asked.
    using FileDialog = std::function<QString(const QString& title, const QString& folder)>;

    explicit TdmDatos(QObject* parent = nullptr);
    ~TdmDatos() override;

    void setFileDialog(FileDialog dialog) { m_fileDialog = std::move(dialog); }

    // Reads the configuration file (DAT\CONF.INI, core/ConfIni) and sets the
    // connection string, finding the database file (and writing back only its
    // "Data Source") when it is missing. With a DataFolder apart from the
    // program's, the default file and the value written back are there, in
    // DAT/CONF.INI and KMX/ORDERS.DB.
    void ConfigureConnection(const QString& confFile);
    // Connects, makes the physicians' indexes that are missing, then opens
    // dbUsuarios, then dbPedidos (whose rows are read when first asked for).
    // Throws CorvanaError.
    void OpenDatabase();
    // Stores a physician: in the row of the picked physician (his key, from
    // the user picker) when picked > 0, else in the row with his e-mail
    // ignoring case, else in a new row; only that row is read and written.
    // The physician becomes the current one. Throws CorvanaError.
    void SaveUser(int picked, const TRegistroKMX& physician);
    // The key of the physician with this e-mail, ignoring case.
    std::optional<int> FindUser(const QString& email) const;
    // One physician's stored data, with his signature.
    std::optional<TRegistroKMX> ReadUser(int id) const;
    // The physician saved or picked last (his key), else the current row of
    // dbUsuarios when its rows are read; -1 when there is none.
    int CurrentUserId() const;
    void SetCurrentUserId(int id) { m_currentUserId = id; }
    const UserDirectory& Users() const { return m_directory; }

    Database& DBconexion() { return m_connection; }
    SqlDataSet* dbUsuarios() const { return m_users; }
    SqlDataSet* dbPedidos() const { return m_orders; }
    DataSetModel* dsUsuarios() const { return m_usersModel; }
    DataSetModel* dsPedidos() const { return m_ordersModel; }

    static const QString kBuiltInConnection;
    static const QString kDialogTitle;

private:
    static QString defaultDatabase(const QString& dataFolder, bool apart);
    static void writeBack(IniFile& ini, const QString& value);

    Database m_connection;
    UserDirectory m_directory{m_connection};
    int m_currentUserId = -1;
    SqlDataSet* m_orders;
    SqlDataSet* m_users;
    DataSetModel* m_usersModel;
    DataSetModel* m_ordersModel;
    FileDialog m_fileDialog;
};
