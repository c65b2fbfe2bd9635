#pragma once

#include "data/Database.h"
#include "data/RegistroKMX.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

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

    // Reads DAT\CONF.INI and sets the connection string, finding the database
    // file (and writing back only its "Data Source") when it is missing. With
    // a DataFolder apart from the program's, the default file and the value
    // written back are there, in DAT/CONF.INI and KMX/ORDERS.DB.
    void ConfigureConnection();
    // Connects, then opens dbUsuarios, then dbPedidos. Throws CorvanaError.
    void OpenDatabase();
    // Stores a physician: the picked row when recNo > 0, else the first row
    // with his e-mail ignoring case, else a new row. Throws CorvanaError.
    void SaveUser(int recNo, const TRegistroKMX& physician);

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
    SqlDataSet* m_orders;
    SqlDataSet* m_users;
    DataSetModel* m_usersModel;
    DataSetModel* m_ordersModel;
    FileDialog m_fileDialog;
};
