#include "system/MovieFileRule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// <tmp>/prog is the presentation; <tmp>/fuera lies beside it.
class TestMovieFileRule final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decodeUrlPath_data();
    void decodeUrlPath();
    void open_data();
    void open();
    void documents_data();
    void documents();
    void uses_data();
    void uses();
    void longPath();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes = "x");
    void hardLink(const QString& target, const QString& name);

    QTemporaryDir m_dir;
};

void TestMovieFileRule::write(const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path(name)).absolutePath());
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void TestMovieFileRule::hardLink(const QString& target, const QString& name)
{
    QCOMPARE(::link(QFile::encodeName(path(target)).constData(),
                    QFile::encodeName(path(name)).constData()),
             0);
}

void TestMovieFileRule::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The user's data folder, here inside the presentation's DAT.
    qputenv("XDG_DATA_HOME", path(QStringLiteral("prog/DAT/datos")).toUtf8());
    for (const char* name :
         {"prog/DAT/Interfaz/MENU/menu.html", "prog/DAT/docs/ficha.pdf", "prog/DAT/CONF.INI",
          "prog/DAT/CONF.INI.k2Xa9", "prog/DAT/clientes.sqlite", "prog/KMX/ORDERS.DB",
          "prog/KMX/ORDERS.DB-wal", "prog/KMX/ORDERS.DB-shm", "prog/KMX/leeme.pdf",
          "prog/DAT/pedidos.db-journal", "prog/DAT/datos/Corvana/nota.pdf", "fuera/secreto.pdf"})
        write(QString::fromLatin1(name));
    // A database of any name, named by CONF.INI.
    write(QStringLiteral("prog/DAT/CONF.INI"),
          "[CONEXION]\r\nProvider=SQLite;\r\nData Source=" +
              path(QStringLiteral("prog/DAT/docs/pedidos.dat")).toUtf8() + ";\r\n");
    write(QStringLiteral("prog/DAT/docs/pedidos.dat"));
    write(QStringLiteral("prog/DAT/docs/pedidos.dat-wal"));
    write(QStringLiteral("prog/DAT/docs/ficha.html"));
    // Other names of the program's secrets, and copies, beside a movie.
    const QString menu = QStringLiteral("prog/DAT/Interfaz/MENU/");
    hardLink(QStringLiteral("prog/DAT/CONF.INI"), menu + QStringLiteral("datos.txt"));
    hardLink(QStringLiteral("prog/KMX/ORDERS.DB"), menu + QStringLiteral("base.txt"));
    const QByteArray conf = "[CONEXION]\r\nProvider=SQLite;\r\n[MAIL]\r\nPassword=secreto\r\n";
    write(menu + QStringLiteral("CONF - copia.INI"), conf);
    write(menu + QStringLiteral("copia.txt"), conf);
    write(menu + QStringLiteral("dos.html"));
    hardLink(menu + QStringLiteral("dos.html"), QStringLiteral("prog/DAT/otro.html"));
    QVERIFY(QFile::link(path(QStringLiteral("fuera")), path(QStringLiteral("prog/DAT/enlace"))));
    QVERIFY(QFile::link(path(QStringLiteral("prog/DAT/docs")),
                        path(QStringLiteral("prog/DAT/dentro"))));
    QVERIFY(QFile::link(path(QStringLiteral("prog/DAT/CONF.INI")),
                        path(QStringLiteral("prog/DAT/alias.pdf"))));
    QVERIFY(QFile::link(path(QStringLiteral("prog/KMX/ORDERS.DB")),
                        path(QStringLiteral("prog/DAT/docs/base.html"))));
    QCOMPARE(
        ::mkfifo(QFile::encodeName(path(QStringLiteral("prog/DAT/tubo.pdf"))).constData(), 0600),
        0);
}

void TestMovieFileRule::decodeUrlPath_data()
{
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("decoded"); // "<refused>" when refused
    const QString refused = QStringLiteral("<refused>");
    QTest::newRow("plain") << "/DAT/menu.html"
                           << "DAT/menu.html";
    QTest::newRow("blank") << "/DAT/mi%20menu.html"
                           << "DAT/mi menu.html";
    QTest::newRow("accent") << "/DAT/espa%C3%B1a.html" << QStringLiteral("DAT/españa.html");
    QTest::newRow("doubled slash") << "/DAT//menu.html"
                                   << "DAT/menu.html";
    QTest::newRow("encoded slash") << "/DAT/enlace/..%2F..%2F..%2Fetc%2Fpasswd" << refused;
    QTest::newRow("encoded slash, small letters") << "/DAT/enlace%2fpasswd" << refused;
    QTest::newRow("encoded backslash") << "/DAT/enlace%5C..%5Cpasswd" << refused;
    QTest::newRow("encoded NUL") << "/DAT/CONF.INI%00.html" << refused;
    QTest::newRow("double encoding") << "/DAT/enlace%252F..%252Fpasswd" << refused;
    QTest::newRow("encoded dot dot") << "/DAT/%2E%2E/KMX/ORDERS.DB" << refused;
    QTest::newRow("dot dot") << "/DAT/../KMX/ORDERS.DB" << refused;
    QTest::newRow("dot") << "/./DAT/menu.html" << refused;
    QTest::newRow("control character") << "/DAT/a%0Ab.html" << refused;
    QTest::newRow("not absolute") << "DAT/menu.html" << refused;
}

void TestMovieFileRule::decodeUrlPath()
{
    QFETCH(QString, encoded);
    QFETCH(QString, decoded);
    const std::optional<QString> result = MovieFileRule::decodeUrlPath(encoded);
    QCOMPARE(result.value_or(QStringLiteral("<refused>")), decoded);
}

void TestMovieFileRule::open_data()
{
    QTest::addColumn<QString>("folder"); // relative to prog
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("opened"); // relative to the test folder; empty when refused
    QTest::newRow("movie") << "DAT"
                           << "Interfaz/MENU/menu.html"
                           << "prog/DAT/Interfaz/MENU/menu.html";
    QTest::newRow("other letter case, backslashes") << "DAT"
                                                    << "interfaz\\menu\\MENU.HTML"
                                                    << "prog/DAT/Interfaz/MENU/menu.html";
    QTest::newRow("up and back in") << "DAT/docs"
                                    << "..\\Interfaz\\MENU\\menu.html"
                                    << "prog/DAT/Interfaz/MENU/menu.html";
    QTest::newRow("link that stays inside") << "DAT"
                                            << "dentro/ficha.html"
                                            << "prog/DAT/docs/ficha.html";
    QTest::newRow("hard link to CONF.INI") << "DAT/Interfaz/MENU"
                                           << "datos.txt"
                                           << "";
    QTest::newRow("hard link to the database") << "DAT/Interfaz/MENU"
                                               << "base.txt"
                                               << "";
    QTest::newRow("copy of CONF.INI, as Windows names it") << "DAT/Interfaz/MENU"
                                                           << "CONF - copia.INI"
                                                           << "";
    QTest::newRow("copy of CONF.INI as text") << "DAT/Interfaz/MENU"
                                              << "copia.txt"
                                              << "";
    QTest::newRow("a file with two names") << "DAT/Interfaz/MENU"
                                           << "dos.html"
                                           << "";
    QTest::newRow("its other name") << "DAT"
                                    << "otro.html"
                                    << "";
    QTest::newRow("a document is no movie's file") << "DAT"
                                                   << "docs/ficha.pdf"
                                                   << "";
    QTest::newRow("CONF.INI") << "DAT"
                              << "CONF.INI"
                              << "";
    QTest::newRow("conf.ini") << "DAT"
                              << "conf.ini"
                              << "";
    QTest::newRow("Conf.Ini from the root") << ""
                                            << "dat/Conf.Ini"
                                            << "";
    QTest::newRow("CONF.INI through dots") << "DAT/docs"
                                           << "../docs/../CONF.INI"
                                           << "";
    QTest::newRow("CONF.INI written back") << "DAT"
                                           << "CONF.INI.k2Xa9"
                                           << "";
    QTest::newRow("link to CONF.INI") << "DAT"
                                      << "alias.pdf"
                                      << "";
    QTest::newRow("link to the database") << "DAT"
                                          << "docs/base.html"
                                          << "";
    QTest::newRow("database") << ""
                              << "KMX/ORDERS.DB"
                              << "";
    QTest::newRow("database, small letters") << "DAT"
                                             << "..\\kmx\\orders.db"
                                             << "";
    QTest::newRow("write-ahead log") << ""
                                     << "kmx/orders.db-WAL"
                                     << "";
    QTest::newRow("shared memory") << ""
                                   << "KMX/ORDERS.DB-shm"
                                   << "";
    QTest::newRow("journal") << "DAT"
                             << "pedidos.db-journal"
                             << "";
    QTest::newRow("database CONF.INI names") << "DAT"
                                             << "docs/Pedidos.DAT"
                                             << "";
    QTest::newRow("its write-ahead log") << "DAT"
                                         << "docs/pedidos.dat-wal"
                                         << "";
    QTest::newRow("SQLite elsewhere") << "DAT"
                                      << "clientes.sqlite"
                                      << "";
    QTest::newRow("anything in KMX") << ""
                                     << "Kmx/leeme.pdf"
                                     << "";
    QTest::newRow("user's data folder") << "DAT"
                                        << "datos/Corvana/nota.pdf"
                                        << "";
    QTest::newRow("folder link out") << "DAT"
                                     << "enlace/secreto.pdf"
                                     << "";
    QTest::newRow("climbs out") << "DAT"
                                << "../../fuera/secreto.pdf"
                                << "";
    QTest::newRow("absolute") << "DAT" << path(QStringLiteral("prog/DAT/docs/ficha.pdf")) << "";
    QTest::newRow("drive") << "DAT"
                           << "C:\\docs\\ficha.pdf"
                           << "";
    QTest::newRow("folder") << "DAT"
                            << "docs"
                            << "";
    QTest::newRow("FIFO") << "DAT"
                          << "tubo.pdf"
                          << "";
    QTest::newRow("missing") << "DAT"
                             << "nada.pdf"
                             << "";
}

void TestMovieFileRule::open()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, opened);
    const MovieFileRule rule(path(QStringLiteral("prog")));
    const MovieFileRule::Opened result =
        rule.open(rule.resolve(path(QStringLiteral("prog/") + folder), name));
    if (opened.isEmpty()) {
        QVERIFY2(!result.file, qPrintable(result.realPath));
        QVERIFY(!result.refusal.isEmpty());
        return;
    }
    QVERIFY2(result.file, qPrintable(result.refusal));
    QCOMPARE(result.realPath, QFileInfo(path(opened)).canonicalFilePath());
    QCOMPARE(result.file->readAll(), QByteArray("x"));
}

void TestMovieFileRule::documents_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("document");
    QTest::newRow("PDF") << "ficha.PDF" << true;
    QTest::newRow("picture") << "foto.jpeg" << true;
    QTest::newRow("video") << "video.webm" << true;
    QTest::newRow("sound") << "audio.mp3" << true;
    QTest::newRow("HTML") << "pagina.htm" << true;
    QTest::newRow("office") << "tabla.xlsx" << true;
    QTest::newRow("desktop entry") << "lanzar.desktop" << false;
    QTest::newRow("Java") << "programa.jar" << false;
    QTest::newRow("script") << "orden.sh" << false;
    QTest::newRow("settings") << "CONF.INI" << false;
    QTest::newRow("no suffix") << "programa" << false;
    QTest::newRow("PDF with a second suffix") << "ficha.pdf.desktop" << false;
}

void TestMovieFileRule::documents()
{
    QFETCH(QString, name);
    QFETCH(bool, document);
    QCOMPARE(MovieFileRule::isDocument(name), document);
}

void TestMovieFileRule::uses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("use");
    QTest::addColumn<bool>("opens");
    const QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\n";
    const int movie = int(MovieFileRule::Use::Movie);
    const int document = int(MovieFileRule::Use::Document);
    const int attachment = int(MovieFileRule::Use::Attachment);
    QTest::newRow("PDF document") << "a.pdf" << pdf << document << true;
    QTest::newRow("PDF attached") << "a.pdf" << pdf << attachment << true;
    QTest::newRow("PDF for a movie") << "a.pdf" << pdf << movie << false;
    QTest::newRow("text named PDF")
        << "b.pdf" << QByteArray("[MAIL]\nPassword=x\n") << document << false;
    QTest::newRow("text named PDF, attached")
        << "b.pdf" << QByteArray("[MAIL]\nPassword=x\n") << attachment << false;
    QTest::newRow("a page is a document") << "c.html" << QByteArray("<p>x</p>") << document << true;
    QTest::newRow("a page is no attachment")
        << "c.html" << QByteArray("<p>x</p>") << attachment << false;
}

void TestMovieFileRule::uses()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, use);
    QFETCH(bool, opens);
    write(QStringLiteral("prog/DAT/usos/") + name, content);
    const MovieFileRule rule(path(QStringLiteral("prog")));
    const MovieFileRule::Opened result =
        rule.open(path(QStringLiteral("prog/DAT/usos/") + name), MovieFileRule::Use(use));
    QCOMPARE(bool(result.file), opens);
    if (opens)
        QCOMPARE(result.file->readAll(), content);
}

// A real path far longer than 255 characters is opened whole, and no other.
void TestMovieFileRule::longPath()
{
    const QString folder = QStringLiteral("prog/DAT/") + QString(120, u'a') + u'/' +
                           QString(120, u'b') + u'/' + QString(60, u'c');
    write(folder + QStringLiteral("/ficha.html"), "largo");
    const MovieFileRule rule(path(QStringLiteral("prog")));
    const QString resolved = rule.resolve(path(QStringLiteral("prog/DAT")),
                                          folder.mid(9) + QStringLiteral("/ficha.html"));
    QVERIFY(resolved.size() > 300);
    const MovieFileRule::Opened result = rule.open(resolved);
    QVERIFY2(result.file, qPrintable(result.refusal));
    QCOMPARE(result.realPath, QFileInfo(resolved).canonicalFilePath());
    QCOMPARE(result.file->readAll(), QByteArray("largo"));
}

QTEST_GUILESS_MAIN(TestMovieFileRule)
#include "tst_moviefilerule.moc"
