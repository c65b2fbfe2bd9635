/*
 * Tests a checker that reads a presentation folder, with DAT/SETTINGS.XML, DAT/CONF.INI and the
 * files they name, and returns problems that format as lines of place, severity and message.
 * initTestCase makes an untouched copy of the sample and a second copy broken in many ways, runs
 * the checker once on the broken one and keeps its lines, which the brokenCopy rows search one
 * expected text at a time. The configuration tests instead write a folder holding only CONF.INI
 * and keep just the lines of one section or key, so findings about the rest being absent do not
 * count. Movie kinds are checked through their own function and rows.
 */
#include "support/SampleCopy.h"

#include "check/MovieKind.h"
#include "check/PresentationChecker.h"
#include "core/FlashRuntime.h"
#include "movie/MediaPlayer.h"
#include "operator/OperatorCode.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Rewrites the whole file with every occurrence of from replaced by to. It returns false when the
// file cannot be opened, when from is not in it, or when nothing is written, so a fault whose text
// no longer matches the sample stops initTestCase instead of leaving the copy unbroken.
bool replaceIn(const QString& path, const QByteArray& from, const QByteArray& to)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    if (!bytes.contains(from))
        return false;
    bytes.replace(from, to);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) > 0;
}

// True only when the file is opened, emptied and at least one byte written; an empty array gives
// false.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) > 0;
}

// Formats each problem in the order given, so the lines keep the checker's order, which server
// relies on.
QStringList formatted(const QList<CheckProblem>& problems)
{
    QStringList lines;
    for (const CheckProblem& problem : problems)
        lines.append(PresentationChecker::format(problem));
    return lines;
}

} // namespace

class TestPresentationChecker final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sampleHasNoErrors();
    void brokenCopy_data();
    void brokenCopy();
    void linkInsideIsNoFinding();
    void registrationWithoutConsent();
    void movieKinds_data();
    void movieKinds();
    void server_data();
    void server();
    void operatorCode_data();
    void operatorCode();
    void connectionTls_data();
    void connectionTls();

private:
    // One copy of the sample with one fault of each kind.
    bool breakCopy(const QString& folder);

    // Untouched copy, checked in sampleHasNoErrors and registrationWithoutConsent; its DAT folder
    // is also where the broken copy's outward link points.
    QTemporaryDir m_sample;
    QTemporaryDir m_broken;
    // Lines of the single run on the broken copy, shared by brokenCopy and linkInsideIsNoFinding.
    QStringList m_brokenLines;
    bool m_brokenHasErrors = false;
};

void TestPresentationChecker::initTestCase()
{
    // The sample copy must exist before breakCopy, which links into it; the real media probe is
    // set so the unplayable video row is decided by the player.
    QVERIFY(copySample(m_sample.path()));
    QVERIFY(copySample(m_broken.path()));
    QVERIFY(breakCopy(m_broken.path()));
    PresentationChecker checker(m_broken.path());
    checker.setMediaProbe(&MediaPlayer::probe);
    const QList<CheckProblem> problems = checker.run();
    m_brokenLines = formatted(problems);
    // Kept so every brokenCopy row can assert the copy has errors without running the checker
    // again.
    m_brokenHasErrors = PresentationChecker::hasErrors(problems);
}

// The steps are joined with &&, so the first one that fails skips the rest and fails initTestCase.
// Each replaceIn must find its text exactly as in the sample, spaces and line end included, and
// the seccion.mov and intro.webm files are written so they exist and only their kind or content is
// at fault.
bool TestPresentationChecker::breakCopy(const QString& folder)
{
    const QString dat = folder + QStringLiteral("/DAT/");
    const QString settings = dat + QStringLiteral("SETTINGS.XML");
    // Unknown word, a non-number, an unknown next screen and a missing picture.
    return replaceIn(settings, "transicion=\"ALFA\" TransicionTiempo=\"1500\"",
                     "transicion=\"ALPHA\" TransicionTiempo=\"1500\"") &&
           replaceIn(settings, "transicion=\"DIAGONAL\" TransicionTiempo=\"800\"",
                     "transicion=\"DIAGONAL\" TransicionTiempo=\"2s\"") &&
           replaceIn(settings, "<siguiente ID=\"MENU\"/>\n    </entrada>",
                     "<siguiente ID=\"MENUS\"/>\n    </entrada>") &&
           replaceIn(settings, "BitmapRoll=\"saltar_roll.png\"", "BitmapRoll=\"falta.png\"") &&
           // A name found only in another letter case.
           replaceIn(settings, "BitmapNormal=\"saltar.png\"", "BitmapNormal=\"SALTAR.PNG\"") &&
           // An on-screen keyboard setting that is no word of its own.
           replaceIn(settings, "TecladoEnPantalla=\"AUTO\"", "TecladoEnPantalla=\"TACTIL\"") &&
           // A missing placement: the request list's element.
           replaceIn(settings, "<lista_Pedido x=\"72\" y=\"150\" ancho=\"880\" alto=\"500\"",
                     "<lista_Otra x=\"72\" y=\"150\" ancho=\"880\" alto=\"500\"") &&
           // A movie of a kind the player cannot show.
           replaceIn(settings, "<Flash_OPCION1 archivo=\"seccion.html\"",
                     "<Flash_OPCION1 archivo=\"seccion.mov\"") &&
           writeBytes(dat + QStringLiteral("interfaz/opcion1/seccion.mov"), "moov") &&
           // A video that cannot be opened.
           writeBytes(dat + QStringLiteral("interfaz/entrada/intro.webm"), QByteArray(4096, 'Z')) &&
           // A catalogue and an attachment missing.
           QFile::remove(dat + QStringLiteral("interfaz/opcion2/xml/referencias.xml")) &&
           QFile::remove(dat + QStringLiteral("monoVerolax.pdf")) &&
           // CONF.INI: Access, no server, an empty address.
           replaceIn(dat + QStringLiteral("CONF.INI"), "Provider=SQLite;",
                     "Provider=Microsoft.Jet.OLEDB.4.0;") &&
           replaceIn(dat + QStringLiteral("CONF.INI"), "HOST=smtp.laboratorios-aldana.es",
                     "HOST=") &&
           replaceIn(dat + QStringLiteral("CONF.INI"),
                     "InfoEMail=informacion.medica@laboratorios-aldana.es", "InfoEMail=") &&
           // A folder link that leads out of the presentation, and one that stays in.
           QFile::link(m_sample.path() + QStringLiteral("/DAT"),
                       dat + QStringLiteral("interfaz/opcion1/fuera")) &&
           QFile::link(dat + QStringLiteral("interfaz/opcion2"),
                       dat + QStringLiteral("interfaz/opcion1/dentro")) &&
           // Idle times out of range and not a number.
           replaceIn(settings, "Inactividad=\"90\"",
                     "Inactividad=\"-5\" AvisoInactividad=\"pronto\"") &&
           // Windows-1252 bytes under a UTF-8 declaration.
           replaceIn(settings, QByteArray("Presentaci\xC3\xB3n"), QByteArray("Presentaci\xF3n")) &&
           // The consent text missing, without a version; the privacy keys unset or wrong.
           QFile::remove(dat + QStringLiteral("interfaz/registro/consentimiento.html")) &&
           replaceIn(settings, " version=\"2026-01\"", "") &&
           replaceIn(dat + QStringLiteral("CONF.INI"),
                     "PrivacidadEMail=privacidad@laboratorios-aldana.es", "PrivacidadEMail=") &&
           replaceIn(dat + QStringLiteral("CONF.INI"), "Conservacion=730",
                     "Conservacion=dos años") &&
           // A program to run at start, out of the presentation.
           replaceIn(settings, "<flash version=\"9\"/>",
                     "<flash version=\"9\" install=\"../../bin/sh -c x\"/>");
}

// The sample may give warnings and notes but no error, and its summary must start by counting zero
// errors.
void TestPresentationChecker::sampleHasNoErrors()
{
    PresentationChecker checker(m_sample.path());
    checker.setMediaProbe(&MediaPlayer::probe);
    const QList<CheckProblem> problems = checker.run();
    QVERIFY2(!PresentationChecker::hasErrors(problems), qPrintable(formatted(problems).join('\n')));
    QVERIFY(PresentationChecker::summary(problems).startsWith(QStringLiteral("0 errores")));
}

// Each row is a text that must appear inside some line of the broken copy's report. A line reads
// place, severity (aviso for a warning, error, or nota for a note), message and, after the arrow,
// what the program will do instead. Matching is case-sensitive, so each path must be in the letter
// case the checker prints, as in the catalogue row.
void TestPresentationChecker::brokenCopy_data()
{
    QTest::addColumn<QString>("expected");
    QTest::newRow("unknown transition") << "interfaz/entrada/fondo: aviso: transición desconocida "
                                           "«ALPHA» → la pantalla aparecerá sin efecto";
    QTest::newRow("not a number")
        << "interfaz/envio/fondo: error: «TransicionTiempo=\"2s\"» no es un número";
    QTest::newRow("unknown screen") << "interfaz/entrada/siguiente: error: «MENUS» no es el "
                                       "nombre de una pantalla";
    QTest::newRow("keyboard setting")
        << "interfaz/inicializar: aviso: «TecladoEnPantalla=\"TACTIL\"» no es SI, NO ni AUTO → "
           "se usará AUTO";
    QTest::newRow("missing picture") << "interfaz/entrada/boton_saltar: error: falta el archivo "
                                        "«DAT/interfaz/entrada/falta.png»";
    QTest::newRow("other letter case")
        << "interfaz/entrada/boton_saltar: aviso: «SALTAR.PNG» solo se encuentra con otras "
           "mayúsculas y minúsculas: «saltar.png»";
    QTest::newRow("missing placement") << "interfaz/envio/lista_Pedido: aviso: falta el elemento "
                                          "→ se usará la posición de la muestra";
    QTest::newRow("movie kind")
        << "interfaz/menu/Flash_OPCION1: error: el reproductor no puede mostrar películas de "
           "tipo «mov»";
    QTest::newRow("video") << "interfaz/entrada/media: error: el vídeo «intro.webm» no se puede "
                              "reproducir";
    QTest::newRow("catalogue") << "DAT/Interfaz/OPCION2/XML/REFERENCIAS.XML: OPCION2: error: "
                                  "falta el catálogo";
    QTest::newRow("attachment") << "DAT/monoVerolax.pdf: envío de pedidos: error: falta el "
                                   "documento";
    QTest::newRow("Access provider") << "DAT/CONF.INI: CONEXION: error: el proveedor "
                                        "«Microsoft.Jet.OLEDB.4.0» es de Access";
    QTest::newRow("no HOST") << "DAT/CONF.INI: MAIL: error: falta HOST";
    QTest::newRow("empty address") << "DAT/CONF.INI: MAIL: aviso: «InfoEMail» está vacío → se "
                                      "usará la dirección por defecto";
    QTest::newRow("folder link out")
        << "DAT/interfaz/opcion1/fuera: aviso: enlace a una carpeta fuera de la presentación";
    QTest::newRow("idle time out of range")
        << "interfaz/inicializar: aviso: «Inactividad=\"-5\"» no está entre 0 y 86400 segundos "
           "→ se usarán 120 segundos";
    QTest::newRow("warning time not a number")
        << "interfaz/inicializar: error: «AvisoInactividad=\"pronto\"» no es un número → caja "
           "de error; se usarán 15 segundos";
    QTest::newRow("consent text missing")
        << "interfaz/registro/consentimiento: error: falta el archivo "
           "«DAT/interfaz/registro/consentimiento.html» → el registro lo mostrará ilegible y "
           "nadie podrá registrarse";
    QTest::newRow("consent without version")
        << "interfaz/registro/consentimiento: aviso: falta «version»";
    QTest::newRow("no address for the physician's rights")
        << "DAT/CONF.INI: GENERAL: aviso: «PrivacidadEMail» está vacío → el correo al médico "
           "dará la dirección del delegado";
    QTest::newRow("retention not a number")
        << "DAT/CONF.INI: PRIVACIDAD: aviso: «Conservacion=dos años» no es un número de días → "
           "se conservarán 730 días";
    QTest::newRow("a program to install Flash")
        << "general/drivers/flash: aviso: «install» nombra un programa para instalar Flash: "
           "«../../bin/sh -c x» → no se ejecutará";
    QTest::newRow("false UTF-8 declaration")
        << "DAT/SETTINGS.XML:1: aviso: declara UTF-8 pero su contenido es Windows-1252";
}

// Every row first asserts the broken copy has at least one error, then looks for its text with
// contains in any line; on failure the whole report is printed.
void TestPresentationChecker::brokenCopy()
{
    QFETCH(QString, expected);
    QVERIFY(m_brokenHasErrors);
    bool found = false;
    for (const QString& line : std::as_const(m_brokenLines))
        found = found || line.contains(expected);
    QVERIFY2(found, qPrintable(m_brokenLines.join('\n')));
}

void TestPresentationChecker::registrationWithoutConsent()
{
    // A presentation made for the original asks for no consent: it runs, with a warning.
    QTemporaryDir copy;
    // A copy of its own, so the change leaves m_sample as it is.
    QVERIFY(copySample(copy.path()));
    const QString settings = copy.filePath(QStringLiteral("DAT/SETTINGS.XML"));
    QVERIFY(
        replaceIn(settings, "<consentimiento archivo=\"consentimiento.html\"", "<consentimiento"));
    // Dropping archivo from the consent element must give a warning, not an error.
    // QStringList::contains compares whole lines, so the expected line must match exactly, file
    // position included.
    PresentationChecker checker(copy.path());
    checker.setMediaProbe(&MediaPlayer::probe);
    const QList<CheckProblem> problems = checker.run();
    QVERIFY(!PresentationChecker::hasErrors(problems));
    const QStringList lines = formatted(problems);
    QVERIFY2(lines.contains(QStringLiteral(
                 "DAT/SETTINGS.XML:88: interfaz/registro/consentimiento: aviso: no hay texto de "
                 "consentimiento («archivo») → el registro no pedirá al médico que acepte el "
                 "tratamiento de sus datos ni lo anotará")),
             qPrintable(lines.join('\n')));
    // The sample itself asks for it: no such warning there.
    PresentationChecker sample(m_sample.path());
    sample.setMediaProbe(&MediaPlayer::probe);
    // In the sample, any line that mentions the consent must be a note.
    for (const QString& line : formatted(sample.run()))
        QVERIFY2(!line.contains(QStringLiteral("consentimiento")) ||
                     line.contains(QStringLiteral(": nota: ")),
                 qPrintable(line));
}

void TestPresentationChecker::linkInsideIsNoFinding()
{
    // A link to a folder inside the presentation must yield no line at all, while the outward link
    // is reported among the brokenCopy rows.
    for (const QString& line : std::as_const(m_brokenLines))
        QVERIFY2(!line.contains(QStringLiteral("opcion1/dentro")), qPrintable(line));
}

void TestPresentationChecker::movieKinds_data()
{
    // An upper-case extension counts like a lower-case one; swf is supported only as
    // FlashRuntime::isInstalled reports; a name without an extension is not supported.
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("supported");
    QTest::newRow("html") << "menu.html" << true;
    QTest::newRow("HTM") << "MENU.HTM" << true;
    QTest::newRow("swf, as Ruffle is here or not") << "menu.swf" << FlashRuntime::isInstalled();
    QTest::newRow("no extension") << "menu" << false;
}

void TestPresentationChecker::movieKinds()
{
    QFETCH(QString, file);
    QFETCH(bool, supported);
    QCOMPARE(MovieKindIsSupported(file), supported);
}

void TestPresentationChecker::server_data()
{
    QTest::addColumn<QByteArray>("conf");
    // The findings of [SERVIDOR], in order.
    QTest::addColumn<QStringList>("expected");
    // Whether [MAIL] is checked: a forwarding kiosk sends no mail; one whose
    // [SERVIDOR] cannot serve mails itself.
    QTest::addColumn<bool>("mailChecked");

    // local is the least [CONEXION] the rows need; server is a complete [SERVIDOR] block that rows
    // extend or alter through QByteArray::replace on a copy.
    const QByteArray local = "[CONEXION]\r\nProvider=SQLite;\r\n";
    const QByteArray server = "[SERVIDOR]\r\nProvider=PostgreSQL;\r\n"
                              "Data Source=servidor.laboratorio.example:5432;\r\n"
                              "Initial Catalog=corvana;\r\nUser ID=corvana;\r\n"
                              "Password=secreto;\r\n";
    const QString error = QStringLiteral("DAT/CONF.INI: SERVIDOR: error: ");
    const QString warning = QStringLiteral("DAT/CONF.INI: SERVIDOR: aviso: ");
    // Shared text for every bad Intervalo value; rows compare with startsWith, so an expected text
    // may stop before the end of the line.
    const QString interval = warning + QStringLiteral("«Intervalo» debe ser un número de segundos "
                                                      "mayor que cero; se usarán 30");

    // Without [SERVIDOR] nothing is reported and [MAIL] is checked; with a sound server [MAIL] is
    // skipped.
    QTest::newRow("no server: the kiosk mails") << local << QStringList() << true;
    QTest::newRow("sound") << local + server + "Intervalo=45\r\n" << QStringList() << false;
    // A semicolon after the number is accepted, ending the value like the other lines.
    QTest::newRow("interval with a semicolon") << local + server + "Intervalo=45;\r\n"
                                               << QStringList() << false;
    QTest::newRow("SQLite server")
        << local + QByteArray(server).replace("PostgreSQL", "SQLite")
        << QStringList{error + QStringLiteral("«Provider» debe ser «PostgreSQL;»")} << true;
    QTest::newRow("only the provider")
        << local + "[SERVIDOR]\r\nProvider=PostgreSQL;\r\n"
        << QStringList{error + QStringLiteral("falta «Data Source»"),
                       error + QStringLiteral("falta «Initial Catalog»"),
                       error + QStringLiteral("falta «User ID»")}
        << true;
    // Without its semicolon the provider no longer matches, and Data Source is then reported
    // missing as well, in that order.
    QTest::newRow("a line without its semicolon")
        << local + QByteArray(server).replace("PostgreSQL;", "PostgreSQL")
        << QStringList{error + QStringLiteral("«Provider» debe ser «PostgreSQL;» (¿falta el «;» "
                                              "final de una línea?) → no se reenviará nada"),
                       error + QStringLiteral("falta «Data Source»")}
        << true;
    // Words, zero, negative numbers and decimals all give the same warning; the server is still
    // used, so [MAIL] is skipped.
    for (const char* value : {"treinta", "0", "-5", "2.5"})
        QTest::addRow("interval %s", value) << local + server + "Intervalo=" + value + "\r\n"
                                            << QStringList{interval} << false;
    QTest::newRow("port not a number")
        << local + QByteArray(server).replace(":5432", ":cinco")
        << QStringList{error + QStringLiteral("«Data Source» no es un servidor válido")} << true;
    QTest::newRow("the kiosk's own database")
        << QByteArray("[CONEXION]\nProvider=PostgreSQL;\nData Source=localhost;\n"
                      "Initial Catalog=corvana;\nUser ID=corvana;\n"
                      "[SERVIDOR]\nProvider=PostgreSQL;\nData Source=127.0.0.1:5432;\n"
                      "Initial Catalog=corvana;\nUser ID=otro;\n")
        << QStringList{error + QStringLiteral("es la misma base de datos que [CONEXION] → el "
                                              "quiosco se reenviaría a sí mismo")}
        << true;
    // Same host but another catalogue: no finding, the server counts as usable and [MAIL] is not
    // checked.
    QTest::newRow("another database of the same server")
        << QByteArray("[CONEXION]\nProvider=PostgreSQL;\nData Source=localhost;\n"
                      "Initial Catalog=quiosco;\nUser ID=corvana;\n"
                      "[SERVIDOR]\nProvider=PostgreSQL;\nData Source=127.0.0.1:5432;\n"
                      "Initial Catalog=corvana;\nUser ID=corvana;\n")
        << QStringList() << false;
    // The server's connection is verified; in clear only on purpose.
    QTest::newRow("in clear on purpose")
        << local + server + "SSL=disable;\r\n"
        << QStringList{warning + QStringLiteral("«SSL=disable»: la conexión con el servidor "
                                                "«servidor.laboratorio.example» no va cifrada")}
        << false;
    // require is reported as not checking the certificate; that error makes the server unusable
    // and brings back the [MAIL] check.
    QTest::newRow("unverified")
        << local + server + "SSL=require;\r\n"
        << QStringList{error + QStringLiteral("«SSL=require» no comprueba el certificado")} << true;
}

void TestPresentationChecker::connectionTls_data()
{
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<QString>("expected");

    const QByteArray conexion = "[CONEXION]\r\nProvider=PostgreSQL;\r\n"
                                "Data Source=servidor.laboratorio.example;\r\n"
                                "Initial Catalog=corvana;\r\nUser ID=corvana;\r\n";
    const QString prefix = QStringLiteral("DAT/CONF.INI: CONEXION: ");
    // With no SSL key the connection counts as verified and nothing is reported; disable is a
    // warning naming the host, verify-ca an error, and disable towards localhost passes without a
    // finding.
    QTest::newRow("verified by default") << conexion << QString();
    QTest::newRow("in clear on purpose")
        << conexion + "SSL=disable;\r\n"
        << prefix + QStringLiteral("aviso: «SSL=disable»: la conexión con el servidor "
                                   "«servidor.laboratorio.example» no va cifrada");
    QTest::newRow("unverified") << conexion + "SSL=verify-ca;\r\n"
                                << prefix + QStringLiteral("error: «SSL=verify-ca» no comprueba");
    QTest::newRow("this computer, in clear")
        << QByteArray(conexion).replace("servidor.laboratorio.example", "localhost") +
               "SSL=disable;\r\n"
        << QString();
}

// How [CONEXION] reaches a PostgreSQL server.
void TestPresentationChecker::connectionTls()
{
    QFETCH(QByteArray, conf);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("DAT")));
    // The folder holds only DAT/CONF.INI; findings about everything else fall outside [CONEXION]
    // and are dropped by the filter below.
    QVERIFY(writeBytes(folder.path() + QStringLiteral("/DAT/CONF.INI"), conf));

    const QStringList found = formatted(PresentationChecker(folder.path()).run())
                                  .filter(QStringLiteral("CONF.INI: CONEXION: "));
    // At most the one expected line may remain, and only its start is compared.
    QCOMPARE(found.size(), expected.isEmpty() ? 0 : 1);
    if (!expected.isEmpty())
        QVERIFY2(found.first().startsWith(expected), qPrintable(found.first()));
}

void TestPresentationChecker::server()
{
    QFETCH(QByteArray, conf);
    QFETCH(QStringList, expected);
    QFETCH(bool, mailChecked);
    // Only CONF.INI: the checker reports the rest missing, and goes on.
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("DAT")));
    // Same one-file folder as in connectionTls, here with no media probe set either.
    QVERIFY(writeBytes(folder.path() + QStringLiteral("/DAT/CONF.INI"), conf));

    const QStringList lines = formatted(PresentationChecker(folder.path()).run());
    const QStringList found = lines.filter(QStringLiteral("CONF.INI: SERVIDOR: "));
    // The [SERVIDOR] lines must match the expected ones in number, order and start.
    QCOMPARE(found.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(found.at(i).startsWith(expected.at(i)), qPrintable(found.at(i)));
    // None of the rows has a [MAIL] section, so this exact HOST line appears only when [MAIL] was
    // checked at all.
    QCOMPARE(lines.contains(QStringLiteral("DAT/CONF.INI: MAIL: error: falta HOST → el envío de "
                                           "pedidos fallará")),
             mailChecked);
}

void TestPresentationChecker::operatorCode_data()
{
    // Each row's bytes follow a [GENERAL] header in an otherwise minimal CONF.INI.
    QTest::addColumn<QByteArray>("general");
    QTest::addColumn<QString>("expected"); // empty: no finding
    // Missing code is a warning that leaves both tools open; a plain number is an error since it
    // is not a stored code; the output of OperatorCode::hash passes with no finding.
    QTest::newRow("no code: open to anyone")
        << QByteArray("DelegadoNombre=Laura\r\n")
        << "DAT/CONF.INI: GENERAL: aviso: no hay «CodigoOperador» → el gestor de solicitudes y el "
           "selector de médicos se abrirán sin código, para cualquier visitante y cualquier "
           "película; póngalo con «corvana-datos codigo»";
    QTest::newRow("a code written by hand")
        << QByteArray("CodigoOperador=123456\r\n")
        << "DAT/CONF.INI: GENERAL: error: «CodigoOperador» no es un código guardado por "
           "corvana-datos → no se aceptará ningún código: nadie podrá abrir el gestor de "
           "solicitudes ni el selector de médicos; póngalo con «corvana-datos codigo»";
    QTest::newRow("a code's hash")
        << ("CodigoOperador=" + OperatorCode::hash(QStringLiteral("clave-del-estand")).toLatin1() +
            "\r\n")
        << QString();
}

void TestPresentationChecker::operatorCode()
{
    QFETCH(QByteArray, general);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("DAT")));
    QVERIFY(writeBytes(folder.path() + QStringLiteral("/DAT/CONF.INI"),
                       "[CONEXION]\r\nProvider=SQLite;\r\n[GENERAL]\r\n" + general));
    // Keeps only lines naming CodigoOperador and compares them with the expected one as a whole
    // list, so an extra line or a changed word fails.
    const QStringList found = formatted(PresentationChecker(folder.path()).run())
                                  .filter(QStringLiteral("CodigoOperador"));
    QCOMPARE(found, expected.isEmpty() ? QStringList() : QStringList{expected});
}

QTEST_MAIN(TestPresentationChecker)
#include "tst_presentationchecker.moc"
