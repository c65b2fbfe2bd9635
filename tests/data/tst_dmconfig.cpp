/*
 * Checks how TdmDatos::ConfigureConnection turns DAT/CONF.INI under the program folder into a
 * connection string, and how OpenDatabase, SaveUser and file modes behave afterwards. init points
 * the ProgramFolder global at a new temporary folder, and cleanup clears the DataFolder global
 * that some tests set for a separate user data folder. Data-driven rows write an ini and empty
 * placeholder files, replace %1 (and %2) with real folders, and inject a file dialog through
 * setFileDialog. They then compare the connection string and the ini bytes before and after. Other
 * tests lock DAT, check owner-only modes and check that refused providers leave nothing open.
 */
#include "core/ConfIni.h"
#include "core/CorvanaError.h"
#include "core/Globals.h"
#include "data/Database.h"
#include "data/DmDatos.h"
#include "data/SqlDataSet.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// Setting up the connection from DAT/CONF.INI in the program's folder.
class TestDmConfig final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    // QTest runs configureConnection once per row that configureConnection_data adds, and each run
    // fetches that row's columns by name with QFETCH.
    void configureConnection_data();
    void configureConnection();
    void configuredDatabaseOpens();
    void readOnlyConfIniStillOpens();
    void dataFolderApart_data();
    void dataFolderApart();
    void dataFolderIsPrivate();
    void newDatabaseIsPrivate();
    void refusedProviderLeavesNoDatabase_data();
    void refusedProviderLeavesNoDatabase();

private:
    // Creates any missing parent folders of the relative name under the temporary folder first.
    // With the default empty content the result is a zero-byte placeholder, which is how the rows
    // mark a database file as present.
    void writeFile(const QString& name, const QByteArray& content = {});
    // Yields the bytes of kMissing when the ini cannot be opened, so an absent file compares
    // unequal to an empty one.
    QByteArray readIni() const;
    QString ini() const { return m_dir->filePath(QStringLiteral("DAT/CONF.INI")); }

    // Replaced in init before each test; the assignment deletes the previous temporary folder with
    // everything written in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {
// As dialogAnswer, makes the injected dialog return an empty QString instead of a path.
const QString kCancel = QStringLiteral("<cancel>");
// As iniBefore it means no CONF.INI is written; readIni also returns it when the file is absent.
const QString kMissing = QStringLiteral("<missing>");

// Replaces each literal %1 rather than using QString::arg, so a text may hold %1 several times and
// other percent signs stay as they are. For example, "%1/mine.db" with folder "/tmp/a" becomes
// "/tmp/a/mine.db".
QString inFolder(QString text, const QString& folder)
{
    return text.replace(QLatin1String("%1"), folder);
}
} // namespace

// Clears the data folder that dataFolderApart and dataFolderIsPrivate set, so a later test starts
// with none.
void TestDmConfig::cleanup()
{
    DataFolder.clear();
}

void TestDmConfig::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // DAT exists in every test, even in rows that write no CONF.INI, and it is the folder that
    // readOnlyConfIniStillOpens locks.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("DAT")));
    // ProgramFolder keeps a trailing '/', while the %1 texts use m_dir->path(), which has none, so
    // "%1/KMX" still yields a single separator.
    ProgramFolder = m_dir->path() + QLatin1Char('/');
}

void TestDmConfig::writeFile(const QString& name, const QByteArray& content)
{
    const QString path = m_dir->filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray TestDmConfig::readIni() const
{
    QFile file(ini());
    if (!file.open(QIODevice::ReadOnly))
        return kMissing.toUtf8();
    return file.readAll();
}

void TestDmConfig::configureConnection_data()
{
    // In every text %1 stands for the program's folder, without its last '/'.
    QTest::addColumn<QString>("iniBefore");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("dialogAnswer"); // empty: the dialog must not be shown
    QTest::addColumn<QString>("expectedConnection");
    QTest::addColumn<QString>("iniAfter"); // empty: unchanged

    // The connection string is the values of the section's lines joined as written, each keeping
    // its own ';'. The configured file exists, so the ini is left alone and no dialog opens.
    QTest::newRow("configured file exists")
        << "[CONEXION]\r\nProvider=SQLite;\r\nData Source=%1/mine.db;\r\n"
        << QStringList({"mine.db", "KMX/ORDERS.DB"}) << ""
        << "Provider=SQLite;Data Source=%1/mine.db;"
        << "";
    // The configured file is gone but KMX/ORDERS.DB exists, so the default replaces it. Only the
    // Data Source line is rewritten; User ID and the CRLF endings stay.
    QTest::newRow("configured missing, default present")
        << "[CONEXION]\r\nProvider=SQLite;\r\nData Source=%1/gone.db;\r\nUser ID=admin;\r\n"
        << QStringList({"KMX/ORDERS.DB"}) << ""
        << "Provider=SQLite;Data Source=%1/KMX/ORDERS.DB;User ID=admin;"
        << "[CONEXION]\r\nProvider=SQLite;\r\nData Source=%1/KMX/ORDERS.DB;\r\nUser ID=admin;\r\n";
    // LF endings survive the rewrite, and the default file is found in any letter case and written
    // with the case it has on disk.
    QTest::newRow("default in other letter case")
        << "[CONEXION]\nProvider=SQLite;\n"
        << QStringList({"kmx/Orders.db"}) << ""
        << "Provider=SQLite;Data Source=%1/kmx/Orders.db;"
        << "[CONEXION]\nProvider=SQLite;\nData Source=%1/kmx/Orders.db;\n";
    // A lower-case section and keys are recognised. The rewritten ini keeps "data source", while
    // the connection string spells it "Data Source".
    QTest::newRow("key in other letter case")
        << "[conexion]\r\nprovider=SQLite;\r\ndata source=%1/gone.db;\r\n"
        << QStringList({"KMX/ORDERS.DB"}) << ""
        << "provider=SQLite;Data Source=%1/KMX/ORDERS.DB;"
        << "[conexion]\r\nprovider=SQLite;\r\ndata source=%1/KMX/ORDERS.DB;\r\n";
    // A ';' inside the path stays part of the value: no dialog opens and the ini is left as
    // written.
    QTest::newRow("; inside the path")
        << "[CONEXION]\r\nProvider=SQLite;\r\nData Source=%1/mi;ne.db;\r\n"
        << QStringList({"mine.db"}) << ""
        << "Provider=SQLite;Data Source=%1/mi;ne.db;"
        << "";
    // Lines are joined with no separator, so a value without its ';' runs straight into the next
    // key.
    QTest::newRow("value without ;")
        << "[CONEXION]\r\nProvider=SQLite\r\nData Source=%1/mine.db;\r\n"
        << QStringList({"mine.db"}) << ""
        << "Provider=SQLiteData Source=%1/mine.db;"
        << "";
    // With neither file present and the dialog cancelled, the built-in connection is used and the
    // ini is left as written.
    QTest::newRow("both missing, dialog cancelled")
        << "[CONEXION]\r\nProvider=SQLite;\r\nData Source=%1/gone.db;\r\n"
        << QStringList() << kCancel << TdmDatos::kBuiltInConnection << "";
    // The chosen path is taken without checking that the file exists, and it is added to the
    // section as a new Data Source line.
    QTest::newRow("both missing, file chosen")
        << "[CONEXION]\r\nProvider=SQLite;\r\n"
        << QStringList() << "%1/otra/elegida.db"
        << "Provider=SQLite;Data Source=%1/otra/elegida.db;"
        << "[CONEXION]\r\nProvider=SQLite;\r\nData Source=%1/otra/elegida.db;\r\n";
    // With no ini at all, one is created holding only the section and Data Source, with CRLF
    // endings.
    QTest::newRow("no file") << kMissing << QStringList({"KMX/ORDERS.DB"}) << ""
                             << "Data Source=%1/KMX/ORDERS.DB;"
                             << "[CONEXION]\r\nData Source=%1/KMX/ORDERS.DB;\r\n";
    // A file without the section keeps its other sections and gets the section appended at the
    // end.
    QTest::newRow("no section") << "[MAIL]\r\nHOST=smtp.x.es\r\n"
                                << QStringList({"KMX/ORDERS.DB"}) << ""
                                << "Data Source=%1/KMX/ORDERS.DB;"
                                << "[MAIL]\r\nHOST=smtp.x.es\r\n[CONEXION]\r\nData "
                                   "Source=%1/KMX/ORDERS.DB;\r\n";
    // For a PostgreSQL provider the data source is passed on unchanged, with no file check. No
    // dialog opens and the ini stays as written.
    QTest::newRow("server taken as written")
        << "[CONEXION]\r\nProvider=PostgreSQL;\r\nData Source=db.x.es:5432;\r\nInitial "
           "Catalog=corvana;\r\n"
        << QStringList() << ""
        << "Provider=PostgreSQL;Data Source=db.x.es:5432;Initial Catalog=corvana;"
        << "";
}

void TestDmConfig::configureConnection()
{
    QFETCH(QString, iniBefore);
    QFETCH(QStringList, files);
    QFETCH(QString, dialogAnswer);
    QFETCH(QString, expectedConnection);
    QFETCH(QString, iniAfter);
    const QString folder = m_dir->path();
    if (iniBefore != kMissing)
        writeFile(QStringLiteral("DAT/CONF.INI"), inFolder(iniBefore, folder).toUtf8());
    // Empty placeholder files make the listed databases exist.
    for (const QString& name : files)
        writeFile(name);
    // This snapshot is what the ini is compared against at the end when the row expects it
    // unchanged.
    const QByteArray before = readIni();

    TdmDatos dm;
    int asked = 0;
    // Counts calls and checks the title and start folder the module passes. The checks sit in an
    // inner void lambda because QCOMPARE returns from its enclosing function on failure, and this
    // callback must return a QString.
    dm.setFileDialog([&](const QString& title, const QString& start) {
        ++asked;
        [&] {
            QCOMPARE(title, QStringLiteral("No se encuentra la base de datos en el servidor"));
            // Separators and doubled or trailing slashes are normalised first, so "/tmp/a//KMX/"
            // and "/tmp/a/KMX" compare equal.
            QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(start)),
                     QDir::cleanPath(folder + QStringLiteral("/KMX")));
        }();
        return dialogAnswer == kCancel ? QString() : inFolder(dialogAnswer, folder);
    });
    dm.ConfigureConnection(ConfIniPath(ProgramFolder));

    // The dialog must open exactly once in rows that give an answer and never in the others.
    QCOMPARE(asked, dialogAnswer.isEmpty() ? 0 : 1);
    QCOMPARE(dm.DBconexion().connectionString(), inFolder(expectedConnection, folder));
    // An empty iniAfter means the exact bytes read before the call, so even line endings must
    // survive.
    QCOMPARE(readIni(), iniAfter.isEmpty() ? before : inFolder(iniAfter, folder).toUtf8());
}

void TestDmConfig::configuredDatabaseOpens()
{
    // Only the provider is configured, so the empty KMX/ORDERS.DB becomes the data source.
    writeFile(QStringLiteral("DAT/CONF.INI"), "[CONEXION]\r\nProvider=SQLite;\r\n");
    writeFile(QStringLiteral("KMX/ORDERS.DB")); // an empty file is an empty database
    TdmDatos dm;
    dm.ConfigureConnection(ConfIniPath(ProgramFolder));
    // OpenDatabase opens both data sets on that file; an empty users table reads as zero rows with
    // eof set.
    dm.OpenDatabase();
    QVERIFY(dm.dbUsuarios()->isOpen());
    QVERIFY(dm.dbPedidos()->isOpen());
    QCOMPARE(dm.dbUsuarios()->recordCount(), 0);
    QVERIFY(dm.dbUsuarios()->eof());
    TRegistroKMX physician;
    physician.email = QStringLiteral("a@x.es");
    // Key 0 picks no existing row, so the save adds the first one.
    dm.SaveUser(0, physician);
    QCOMPARE(dm.dbUsuarios()->recordCount(), 1);
}

void TestDmConfig::readOnlyConfIniStillOpens()
{
    writeFile(QStringLiteral("DAT/CONF.INI"), "[CONEXION]\r\nProvider=SQLite;\r\n");
    writeFile(QStringLiteral("KMX/ORDERS.DB"));
    // Nothing can be written in DAT, not even by the administrator.
    const QString dat = m_dir->filePath(QStringLiteral("DAT"));
    // Root ignores mode bits, so as root the test sets the immutable attribute with chattr; other
    // users drop their write bit. If either step fails, the test is skipped instead of failed.
    const bool root = geteuid() == 0;
    const bool locked =
        root ? QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), dat}) == 0
             : QFile::setPermissions(dat, QFile::ReadOwner | QFile::ExeOwner);
    if (!locked)
        QSKIP("this file system cannot make the folder read-only");
    // Gives the folder back its write access on every way out of the test, including a failed
    // check, so QTemporaryDir can delete it.
    const auto unlock = qScopeGuard([&] {
        if (root)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), dat});
        else
            QFile::setPermissions(dat, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    const QByteArray before = readIni();

    TdmDatos dm;
    // The ini names no data source, a case in which the data rows show the default being written
    // back. Here that write is impossible, yet the database must still open and the file must stay
    // untouched.
    dm.ConfigureConnection(ConfIniPath(ProgramFolder));
    dm.OpenDatabase();
    QVERIFY(dm.dbUsuarios()->isOpen());
    QCOMPARE(readIni(), before);
}

void TestDmConfig::dataFolderApart_data()
{
    // %1 stands for the program's folder, %2 for the user's data folder.
    QTest::addColumn<QString>("programIni");
    QTest::addColumn<QString>("ownIniBefore"); // empty: no file
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expectedFile");
    QTest::addColumn<QString>("ownIniAfter"); // empty: as before

    // First start: the program's ini has an empty Data Source and the default exists only in the
    // program folder. The connection points at %2/KMX/ORDERS.DB, and the user's own ini gets just
    // that Data Source line.
    QTest::newRow("first start: a database of his own")
        << "[CONEXION]\r\nProvider=SQLite;\r\nData Source=;\r\n"
        << "" << QStringList({"%1/KMX/ORDERS.DB"}) << "%2/KMX/ORDERS.DB"
        << "[CONEXION]\r\nData Source=%2/KMX/ORDERS.DB;\r\n";
    // A data source written back to the user's ini on an earlier start is used when its file
    // exists, and that ini stays unchanged.
    QTest::newRow("next start: the one written back")
        << "[CONEXION]\r\nProvider=SQLite;\r\nData Source=;\r\n"
        << "[CONEXION]\r\nData Source=%2/otra.db;\r\n"
        << QStringList({"%2/otra.db"}) << "%2/otra.db"
        << "";
    // When the written-back file is gone, the %2 default replaces it. Only that line changes; the
    // comment line and the LF endings stay.
    QTest::newRow("written back but gone") << "[CONEXION]\r\nProvider=SQLite;\r\n"
                                           << "; mine\n[CONEXION]\nData Source=%2/otra.db;\n"
                                           << QStringList() << "%2/KMX/ORDERS.DB"
                                           << "; mine\n[CONEXION]\nData Source=%2/KMX/ORDERS.DB;\n";
    // A non-empty Data Source in the program's ini is preferred over the user's own, which is left
    // as it was.
    QTest::newRow("the program's configured file wins")
        << "[CONEXION]\r\nProvider=SQLite;\r\nData Source=%2/comun.db;\r\n"
        << "[CONEXION]\r\nData Source=%2/otra.db;\r\n"
        << QStringList({"%2/comun.db", "%2/otra.db"}) << "%2/comun.db"
        << "";
}

void TestDmConfig::dataFolderApart()
{
    QFETCH(QString, programIni);
    QFETCH(QString, ownIniBefore);
    QFETCH(QStringList, files);
    QFETCH(QString, expectedFile);
    QFETCH(QString, ownIniAfter);
    QTemporaryDir data;
    QVERIFY(data.isValid());
    // Replaces %1 before %2, each with an absolute folder path.
    const auto place = [&](QString text) {
        return text.replace(QLatin1String("%1"), m_dir->path())
            .replace(QLatin1String("%2"), data.path());
    };
    writeFile(QStringLiteral("DAT/CONF.INI"), place(programIni).toUtf8());
    // Unlike the names given to writeFile, these are absolute after substitution and may lie in
    // either folder.
    for (const QString& name : files) {
        QDir().mkpath(QFileInfo(place(name)).absolutePath());
        QFile file(place(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString ownIni = data.filePath(QStringLiteral("DAT/CONF.INI"));
    if (!ownIniBefore.isEmpty()) {
        QDir().mkpath(QFileInfo(ownIni).absolutePath());
        QFile file(ownIni);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(place(ownIniBefore).toUtf8());
    }
    const QByteArray programBefore = readIni();
    // Lists every file under the program folder recursively, so a file created there by
    // ConfigureConnection shows up as a difference.
    const auto programFiles = [&] {
        QStringList names;
        QDirIterator it(m_dir->path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            names.append(it.next());
        return names;
    };
    const QStringList programFilesBefore = programFiles();
    // Set only after every file is in place.
    DataFolder = data.path() + QLatin1Char('/');

    TdmDatos dm;
    // No row may open the dialog. QFAIL sits in an inner void lambda for the same return-type
    // reason as in configureConnection.
    dm.setFileDialog([](const QString&, const QString&) {
        [] {
            QFAIL("the dialog was shown");
        }();
        return QString();
    });
    dm.ConfigureConnection(ConfIniPath(ProgramFolder));

    const QString connection = dm.DBconexion().connectionString();
    // Only the provider prefix and the Data Source entry are checked, and the full string is
    // printed on failure.
    QVERIFY2(connection.startsWith(QLatin1String("Provider=SQLite;")) &&
                 connection.contains(QStringLiteral("Data Source=") + place(expectedFile) +
                                     QLatin1Char(';')),
             qPrintable(connection));
    QFile own(ownIni);
    QVERIFY(own.open(QIODevice::ReadOnly));
    // An empty ownIniAfter means the user's ini must still hold exactly what the row wrote.
    QCOMPARE(QString::fromUtf8(own.readAll()),
             place(ownIniAfter.isEmpty() ? ownIniBefore : ownIniAfter));
    // Nothing beside the program changed.
    QCOMPARE(readIni(), programBefore);
    QCOMPARE(programFiles(), programFilesBefore);

    // Opening and storing a row shows the chosen file works as a database, also where it did not
    // exist before ConfigureConnection.
    dm.OpenDatabase();
    TRegistroKMX physician;
    physician.email = QStringLiteral("a@x.es");
    dm.SaveUser(0, physician);
    QCOMPARE(dm.dbUsuarios()->recordCount(), 1);
}

namespace {

// The mode bits of a file or folder, as ls shows them in octal.
int modeOf(const QString& path)
{
    // Returns -1 when stat fails, which prints as "-1" and so fails every mode comparison.
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The 07777 mask drops the file-type bits and keeps the permissions with setuid, setgid and
    // sticky. A directory's 040700 becomes 0700, which QString::number(..., 8) prints as "700".
    return static_cast<int>(info.st_mode & 07777);
}

} // namespace

// An installed program's first start makes the user's data folder, his
// database and its journals: none of it readable by another user, whatever
// the umask.
void TestDmConfig::dataFolderIsPrivate()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Nothing below the temporary home exists yet, so the module has to create both folder levels.
    const QString data = home.filePath(QStringLiteral("share/Corvana"));
    writeFile(QStringLiteral("DAT/CONF.INI"), "[CONEXION]\r\nProvider=SQLite;\r\n");
    DataFolder = data + QLatin1Char('/');

    TdmDatos dm;
    dm.ConfigureConnection(ConfIniPath(ProgramFolder));
    dm.OpenDatabase();
    TRegistroKMX physician;
    physician.email = QStringLiteral("a@x.es");
    // The save writes to the new database, after which its -wal and -shm journals are expected to
    // exist.
    dm.SaveUser(0, physician);

    // Every created level, including the intermediate folder, must be 0700.
    for (const QString& folder :
         {QStringLiteral("share"), QStringLiteral("share/Corvana"),
          QStringLiteral("share/Corvana/KMX"), QStringLiteral("share/Corvana/DAT")})
        QCOMPARE(QString::number(modeOf(home.filePath(folder)), 8), QStringLiteral("700"));
    // A journal that does not exist gives -1 and fails just like a wrong mode.
    for (const QString& file :
         {QStringLiteral("KMX/ORDERS.DB"), QStringLiteral("KMX/ORDERS.DB-wal"),
          QStringLiteral("KMX/ORDERS.DB-shm"), QStringLiteral("DAT/CONF.INI")})
        QCOMPARE(QString::number(modeOf(data + QLatin1Char('/') + file), 8), QStringLiteral("600"));
}

// A database file the program makes anew, and its journals.
void TestDmConfig::newDatabaseIsPrivate()
{
    const QString file = m_dir->filePath(QStringLiteral("nueva.db"));
    // Uses Database directly, without TdmDatos or any ini.
    Database database;
    database.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=%1;").arg(file));
    // Opening creates the file and its tables, which the insert into Orders right after relies on.
    database.open();
    // A write, so the journals exist when their modes are read.
    database.run(QStringLiteral("INSERT INTO Orders (Pedido) VALUES ('x')"));
    for (const QString& name : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")})
        QCOMPARE(QString::number(modeOf(name), 8), QStringLiteral("600"));
}

void TestDmConfig::refusedProviderLeavesNoDatabase_data()
{
    QTest::addColumn<QString>("iniContent");
    // A piece of text the error message must contain.
    QTest::addColumn<QString>("mentions");
    // An existing database file but a provider the module refuses, so the error comes from the
    // provider alone.
    QTest::newRow("access") << "[CONEXION]\r\nProvider=Microsoft.Jet.OLEDB.4.0;\r\nUser "
                               "ID=admin;\r\nData Source=%1/KMX/ORDERS.DB;\r\n"
                            << "Access";
    QTest::newRow("no provider") << "[CONEXION]\r\nData Source=%1/KMX/ORDERS.DB;\r\n"
                                 << "proveedor";
    // The dialog cancels and leaves the built-in connection, whose missing database the message
    // must name.
    QTest::newRow("dialog cancelled") << "[CONEXION]\r\nProvider=SQLite;\r\n"
                                      << "No se encuentra la base de datos «C:\\Desarrollo";
}

void TestDmConfig::refusedProviderLeavesNoDatabase()
{
    QFETCH(QString, iniContent);
    QFETCH(QString, mentions);
    writeFile(QStringLiteral("DAT/CONF.INI"), inFolder(iniContent, m_dir->path()).toUtf8());
    // Only rows whose ini mentions %1 get the database file.
    if (iniContent.contains(QLatin1String("%1")))
        writeFile(QStringLiteral("KMX/ORDERS.DB"));
    TdmDatos dm;
    // Every dialog in this test cancels.
    dm.setFileDialog([](const QString&, const QString&) { return QString(); });
    dm.ConfigureConnection(ConfIniPath(ProgramFolder));
    // OpenDatabase must throw CorvanaError; returning normally fails the test.
    try {
        dm.OpenDatabase();
        QFAIL("opened");
    } catch (const CorvanaError& e) {
        QVERIFY2(e.message().contains(mentions), qPrintable(e.message()));
    }
    // After the refusal, neither the users data set nor the connection is left open.
    QVERIFY(!dm.dbUsuarios()->isOpen());
    QVERIFY(!dm.DBconexion().isOpen());
    // The presentation runs on; storing a physician fails with a message.
    TRegistroKMX physician;
    QVERIFY_THROWS_EXCEPTION(CorvanaError, dm.SaveUser(0, physician));
}

// Builds main on a QCoreApplication only, since no widget is shown.
QTEST_GUILESS_MAIN(TestDmConfig)
#include "tst_dmconfig.moc"
