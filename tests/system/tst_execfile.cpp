/*
 * Tests the TExecFile launcher and the RunProgram, OpenDocument, TotalMemory and WindowsFolder
 * helpers against real processes. Shell scripts written into a temporary folder are the programs
 * started; the recorder leaves its arguments in args.txt beside itself and copies any file
 * argument to args.txt.content, so each test reads back what the started program received.
 * initTestCase() builds a private desktop whose MIME types are chosen by file extension and whose
 * default viewer is that recorder, and init() clears the records before each test.
 */
#include "core/GlimUtils.h"
#include "system/ExecFile.h"
#include "system/GlimUtilsSystem.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates missing parent folders. A failed open ends only this function through QVERIFY; the
// result of the permission change is not checked.
void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// Writes its arguments, one a line, to the file named by the first line of
// "target" beside it, atomically.
const QByteArray kRecorder = R"(#!/bin/sh
out="$(dirname "$0")/args.txt"
: > "$out.tmp"
for a in "$@"; do printf '%s\n' "$a" >> "$out.tmp"; [ -f "$a" ] && cat "$a" > "$out.content"; done
mv "$out.tmp" "$out"
)";

// Runs until a gate file appears beside it, then leaves a mark.
const QByteArray kGated = R"SH(#!/bin/sh
here="$(dirname "$0")"
while [ ! -e "$here/gate" ]; do sleep 0.02; done
echo done > "$here/gated.txt"
)SH";

// The 0.3-second sleep makes slept.txt appear well after the start, so finding it when Execute
// returns shows the launcher waited, and it leaves time for a zero-delay timer to fire during the
// wait.
const QByteArray kSleeper = R"(#!/bin/sh
sleep 0.3
echo done > "$(dirname "$0")/slept.txt"
)";

} // namespace

class TestExecFile final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void defaults();
    void systemQueries();
    void splitCommandLine_data();
    void splitCommandLine();
    void startsProgram_data();
    void startsProgram();
    void startsWithoutWaiting();
    void failedStarts_data();
    void failedStarts();
    void waitRegularKeepsEventsRunning();
    void waitSuspendBlocks();
    void associatedCommand_data();
    void associatedCommand();
    void associateOpensDocumentWithItsApplication();
    void associateOnlyNeverRunsTheDocument();
    void runProgram();
    void openDocument_data();
    void openDocument();
    void openDocumentWithinABoundary_data();
    void openDocumentWithinABoundary();
    void openDocumentRefusesToLeaveTheFolder_data();
    void openDocumentRefusesToLeaveTheFolder();
    // Last: it leaves the application quitting.
    void quitDuringWaitLeavesProgramRunning();

private:
    QStringList recorded() const;
    // What the last file the recorder was given held.
    QByteArray recordedContent() const;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QTemporaryDir m_xdg;
};

void TestExecFile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_xdg.isValid());
    writeFile(path(QStringLiteral("record.sh")), kRecorder, true);
    // A second recorder in a folder whose name has a blank, to check that a quoted program path
    // stays one word; it writes its own args.txt there.
    writeFile(path(QStringLiteral("dir with blank/record.sh")), kRecorder, true);
    writeFile(path(QStringLiteral("sleep.sh")), kSleeper, true);
    // Not executable, so starting it directly fails with EACCES in failedStarts.
    writeFile(path(QStringLiteral("plain.txt")), "not a program\n");

    // A desktop of our own: a test document type with a default viewer.
    const QString data = m_xdg.filePath(QStringLiteral("data"));
    const QString config = m_xdg.filePath(QStringLiteral("config"));
    // The XDG variables confine MIME and default-application lookups to m_xdg, keeping only the
    // system data folder; unsetting XDG_CURRENT_DESKTOP stops desktop-specific lists from being
    // consulted.
    qputenv("XDG_DATA_HOME", data.toUtf8());
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("XDG_CONFIG_DIRS", m_xdg.filePath(QStringLiteral("etc")).toUtf8());
    qputenv("XDG_DATA_DIRS", "/usr/share");
    qunsetenv("XDG_CURRENT_DESKTOP");
    // Four types told apart by extension: .corvtest has a default viewer, .corvdecl is only
    // declared by an application, .corvhide defaults first to a hidden entry, and .corvnone has no
    // application at all.
    writeFile(data + QStringLiteral("/mime/packages/corvana-test.xml"), R"(<?xml version="1.0"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-corvana-test"><glob pattern="*.corvtest"/></mime-type>
  <mime-type type="application/x-corvana-declared"><glob pattern="*.corvdecl"/></mime-type>
  <mime-type type="application/x-corvana-hidden"><glob pattern="*.corvhide"/></mime-type>
  <mime-type type="application/x-corvana-none"><glob pattern="*.corvnone"/></mime-type>
</mime-info>
)");
    // The hidden entry is listed before the viewer, so a lookup has to skip it to reach the
    // viewer.
    writeFile(config + QStringLiteral("/mimeapps.list"), R"([Default Applications]
application/x-corvana-test=corvana-viewer.desktop
application/pdf=corvana-viewer.desktop
application/x-corvana-hidden=corvana-hidden.desktop;corvana-viewer.desktop
)");
    const QByteArray recorder = path(QStringLiteral("record.sh")).toUtf8();
    // Exec quotes the recorder and puts --visor before %f, so every recorded viewer run begins
    // with "--visor" followed by the single file path.
    writeFile(data + QStringLiteral("/applications/corvana-viewer.desktop"),
              "[Desktop Entry]\nType=Application\nName=Visor\nExec=\"" + recorder +
                  "\" --visor %f\n");
    writeFile(data + QStringLiteral("/applications/corvana-hidden.desktop"),
              "[Desktop Entry]\nType=Application\nName=Oculto\nHidden=true\nExec=/bin/false %f\n");
    // No %f in Exec, so the file name is expected to be appended after --declarado.
    writeFile(data + QStringLiteral("/applications/corvana-declaring.desktop"),
              "[Desktop Entry]\nType=Application\nName=Declara\nMimeType=application/"
              "x-corvana-declared;\nExec=" +
                  recorder + " --declarado\n");
}

void TestExecFile::init()
{
    // Clears records left by earlier tests, so a "<not run>" check or an argument list reflects
    // this test alone.
    QFile::remove(path(QStringLiteral("args.txt")));
    QFile::remove(path(QStringLiteral("args.txt.content")));
    QFile::remove(path(QStringLiteral("dir with blank/args.txt")));
    QFile::remove(path(QStringLiteral("slept.txt")));
}

QStringList TestExecFile::recorded() const
{
    // Answers "<not run>" when no run left args.txt; empty lines are dropped, so an empty argument
    // does not show.
    QFile file(path(QStringLiteral("args.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<not run>")};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray TestExecFile::recordedContent() const
{
    QFile file(path(QStringLiteral("args.txt.content")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestExecFile::defaults()
{
    const TExecFile launcher;
    QVERIFY(launcher.CommandLine().isEmpty());
    QVERIFY(launcher.Parameters().isEmpty());
    QVERIFY(!launcher.Associate());
    QCOMPARE(launcher.Priority(), TPriorityClass::pcNormal);
    QVERIFY(!launcher.Wait());
    QCOMPARE(launcher.WaitStyle(), TWaitStyle::wRegular);
    QCOMPARE(launcher.WindowStyle(), TWindowStyle::wsNorm);
    QCOMPARE(launcher.ErrorCode(), 0);

    // Texts longer than 255 characters are cut: 300 characters in, 255 kept.
    TExecFile longTexts;
    longTexts.setCommandLine(QString(300, QLatin1Char('a')));
    longTexts.setParameters(QString(300, QLatin1Char('b')));
    QCOMPARE(longTexts.CommandLine().size(), 255);
    QCOMPARE(longTexts.Parameters().size(), 255);
}

void TestExecFile::splitCommandLine_data()
{
    // The rows fix the splitting rules: blanks and tabs separate words, single or double quotes
    // group, quotes inside a word join with it (pre"fi x"post gives "prefi xpost"), empty quotes
    // give an empty word, backslashes stay as text, an unclosed quote runs to the end, and blanks
    // alone give no words.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("blanks") << "  prog  a\tb " << QStringList{"prog", "a", "b"};
    QTest::newRow("double quotes") << R"("my prog" "x y")" << QStringList{"my prog", "x y"};
    QTest::newRow("single quotes") << "prog 'a \"b\" c'" << QStringList{"prog", "a \"b\" c"};
    QTest::newRow("quotes inside a word") << "pre\"fi x\"post" << QStringList{"prefi xpost"};
    QTest::newRow("empty quotes") << "prog \"\"" << QStringList{"prog", ""};
    QTest::newRow("backslash kept")
        << R"(C:\Corvana\setup.exe /S)" << QStringList{R"(C:\Corvana\setup.exe)", "/S"};
    QTest::newRow("unclosed quote") << "prog \"a b" << QStringList{"prog", "a b"};
    QTest::newRow("empty") << " " << QStringList{};
}

void TestExecFile::splitCommandLine()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(TExecFile::SplitCommandLine(text), words);
}

void TestExecFile::startsProgram_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("argsFile");
    QTest::addColumn<QStringList>("arguments");
    // Words of the command line come first, then those of the parameters, split the same way: "a"
    // and "b  c" give a, b, c.
    const QString script = path(QStringLiteral("record.sh"));
    QTest::newRow("words of both") << script + " a"
                                   << "b  c"
                                   << "args.txt" << QStringList{"a", "b", "c"};
    QTest::newRow("no parameters") << script << ""
                                   << "args.txt" << QStringList{};
    QTest::newRow("quoted program with blank")
        << "\"" + path(QStringLiteral("dir with blank/record.sh")) + "\" 'x y'"
        << ""
        << "dir with blank/args.txt" << QStringList{"x y"};
    // The path in capitals with backslashes must still reach record.sh, so the launcher has to map
    // Windows separators and letter case onto the real file.
    QString windowsName = path(QStringLiteral("RECORD.SH"));
    windowsName.replace(QLatin1Char('/'), QLatin1Char('\\'));
    QTest::newRow("written the Windows way") << windowsName << "/S"
                                             << "args.txt" << QStringList{"/S"};
}

void TestExecFile::startsProgram()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, parameters);
    QFETCH(QString, argsFile);
    QFETCH(QStringList, arguments);
    TExecFile launcher;
    launcher.setCommandLine(commandLine);
    launcher.setParameters(parameters);
    launcher.setWait(true);
    QVERIFY(launcher.Execute());
    QCOMPARE(launcher.ErrorCode(), 0);
    QVERIFY(launcher.ProcessId() > 0);
    QFile file(path(argsFile));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             arguments);
}

void TestExecFile::startsWithoutWaiting()
{
    TExecFile launcher;
    launcher.setCommandLine(path(QStringLiteral("record.sh")));
    launcher.setParameters(QStringLiteral("sin espera"));
    // Without waiting, QTRY_COMPARE polls until the list appears; the idle priority must not keep
    // the program from starting.
    launcher.setPriority(TPriorityClass::pcIdle);
    QVERIFY(launcher.Execute());
    QTRY_COMPARE(recorded(), (QStringList{"sin", "espera"}));
}

void TestExecFile::failedStarts_data()
{
    // Error codes are errno values, apart from TExecFile::NoAssociation for a document whose type
    // has no application.
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("associate");
    QTest::addColumn<int>("errorCode");
    QTest::newRow("missing program") << path(QStringLiteral("missing.sh")) << false << ENOENT;
    QTest::newRow("unknown name") << QStringLiteral("corvana-no-such-program") << false << ENOENT;
    // A file that exists but is not executable, run without association, gives EACCES.
    QTest::newRow("document without associate")
        << path(QStringLiteral("plain.txt")) << false << EACCES;
    // The missing document gives ENOENT although its type has a viewer.
    QTest::newRow("missing document") << path(QStringLiteral("missing.corvtest")) << true << ENOENT;
    QTest::newRow("document of no application")
        << path(QStringLiteral("plain.txt")).replace(".txt", ".corvnone") << true
        << TExecFile::NoAssociation;
    QTest::newRow("empty") << QString() << false << ENOENT;
}

void TestExecFile::failedStarts()
{
    QFETCH(QString, commandLine);
    QFETCH(bool, associate);
    QFETCH(int, errorCode);
    // The .corvnone document is created so that its failure comes from having no application
    // rather than from being absent.
    if (commandLine.endsWith(QLatin1String(".corvnone")))
        writeFile(commandLine, "nobody opens this\n");
    TExecFile launcher;
    launcher.setCommandLine(commandLine);
    launcher.setAssociate(associate);
    TExecFile* failedLauncher = nullptr;
    // Each failure must be reported once through the OnFail callback, with the launcher itself as
    // sender, and once through the failed signal.
    launcher.OnFail = [&](TExecFile* sender) {
        failedLauncher = sender;
    };
    QSignalSpy failed(&launcher, &TExecFile::failed);
    QVERIFY(!launcher.Execute());
    QCOMPARE(launcher.ErrorCode(), errorCode);
    QCOMPARE(failedLauncher, &launcher);
    QCOMPARE(failed.count(), 1);
}

void TestExecFile::waitRegularKeepsEventsRunning()
{
    TExecFile launcher;
    launcher.setCommandLine(path(QStringLiteral("sleep.sh")));
    launcher.setWait(true);
    bool timerRan = false;
    // A zero-delay timer can only fire before Execute returns if the regular wait keeps processing
    // events.
    QTimer::singleShot(0, this, [&] { timerRan = true; });
    QVERIFY(launcher.Execute());
    // slept.txt exists, so Execute returned only after the sleeper finished.
    QVERIFY(QFile::exists(path(QStringLiteral("slept.txt"))));
    QVERIFY(timerRan);
}

void TestExecFile::waitSuspendBlocks()
{
    TExecFile launcher;
    launcher.setCommandLine(path(QStringLiteral("sleep.sh")));
    launcher.setWait(true);
    launcher.setWaitStyle(TWaitStyle::wSuspend);
    bool timerRan = false;
    QTimer::singleShot(0, this, [&] { timerRan = true; });
    QVERIFY(launcher.Execute());
    QVERIFY(QFile::exists(path(QStringLiteral("slept.txt"))));
    // The suspending wait blocks without processing events, so the timer has not fired yet;
    // QTRY_VERIFY then runs the event loop and shows it was only delayed.
    QVERIFY(!timerRan);
    QTRY_VERIFY(timerRan);
}

void TestExecFile::associatedCommand_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("command");
    // Each expected command is the application's Exec line with %f replaced by the file as one
    // word, blanks included; the declaring application gets the file appended, the hidden default
    // is passed over for the next entry, and no application gives an empty list.
    const QString recorder = path(QStringLiteral("record.sh"));
    const QString document = path(QStringLiteral("informe con blancos.corvtest"));
    QTest::newRow("default application") << document << QStringList{recorder, "--visor", document};
    const QString declared = path(QStringLiteral("a.corvdecl"));
    QTest::newRow("declared by an application, file appended")
        << declared << QStringList{recorder, "--declarado", declared};
    const QString hidden = path(QStringLiteral("a.corvhide"));
    QTest::newRow("hidden default skipped") << hidden << QStringList{recorder, "--visor", hidden};
    QTest::newRow("no application") << path(QStringLiteral("a.corvnone")) << QStringList{};
}

void TestExecFile::associatedCommand()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, command);
    writeFile(fileName, "documento\n");
    QCOMPARE(TExecFile::AssociatedCommand(fileName), command);
}

// The document's path keeps its blanks: it reaches the viewer as one word.
void TestExecFile::associateOpensDocumentWithItsApplication()
{
    const QString document = path(QStringLiteral("informe con blancos.corvtest"));
    writeFile(document, "documento\n");
    TExecFile launcher;
    launcher.setCommandLine(document);
    launcher.setParameters(QStringLiteral("-p 2"));
    launcher.setAssociate(true);
    launcher.setWait(true);
    // Expected: the viewer's own words, then the document, then the parameters split into words.
    QVERIFY(launcher.Execute());
    QCOMPARE(recorded(), (QStringList{"--visor", document, "-p", "2"}));
}

void TestExecFile::associateOnlyNeverRunsTheDocument()
{
    const QString document = path(QStringLiteral("programa.corvtest"));
    // The document is an executable script; running it would leave ran.txt.
    writeFile(document, "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran.txt\"\n", true);
    TExecFile launcher;
    launcher.setCommandLine(document);
    // With AssociateOnly the viewer is used even though the document itself could run.
    launcher.setAssociateOnly(true);
    launcher.setWait(true);
    QVERIFY(launcher.Execute());
    QCOMPARE(recorded(), (QStringList{"--visor", document}));
    QVERIFY(!QFile::exists(path(QStringLiteral("ran.txt"))));
}

void TestExecFile::runProgram()
{
    // The parameter text arrives as separate words, and with true as third argument the record is
    // read at once, so the call returns after the program ends; a missing program gives false.
    QVERIFY(RunProgram(path(QStringLiteral("record.sh")), QStringLiteral("/S /quiet"), true));
    QCOMPARE(recorded(), (QStringList{"/S", "/quiet"}));
    QVERIFY(!RunProgram(path(QStringLiteral("missing.exe")), QString(), true));
}

void TestExecFile::openDocument_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("opened"); // what the viewer is given
    // Each row must reach one of the two files written by openDocument: the Windows row mixes a
    // trailing backslash, backslash separators and other letter case and resolves to docs/sub,
    // while "sub/.." collapses and stays inside docs.
    QTest::newRow("plain") << path(QStringLiteral("docs")) << "Ficha tecnica.pdf"
                           << QByteArray("%PDF-1.4 ficha\n");
    QTest::newRow("Windows name, other case")
        << path(QStringLiteral("docs")) + "\\"
        << "SUB\\ficha TECNICA.PDF" << QByteArray("%PDF-1.4 sub\n");
    QTest::newRow("dots that stay inside")
        << path(QStringLiteral("docs")) << "sub/../Ficha tecnica.pdf"
        << QByteArray("%PDF-1.4 ficha\n");
}

// The viewer gets a private copy of what the checked file held, under its name.
void TestExecFile::openDocument()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QByteArray, opened);
    writeFile(path(QStringLiteral("docs/Ficha tecnica.pdf")), "%PDF-1.4 ficha\n");
    writeFile(path(QStringLiteral("docs/sub/Ficha tecnica.pdf")), "%PDF-1.4 sub\n");
    // The viewer gets exactly two arguments, --visor and one path; that path lies outside docs yet
    // ends in the file's real name, "Ficha tecnica.pdf", even when the name was asked for in other
    // case.
    QVERIFY(OpenDocument(folder, name));
    QCOMPARE(recorded().size(), 2);
    QCOMPARE(recorded().value(0), QStringLiteral("--visor"));
    QCOMPARE(QFileInfo(recorded().value(1)).fileName(), QStringLiteral("Ficha tecnica.pdf"));
    QVERIFY(!recorded().value(1).startsWith(path(QStringLiteral("docs"))));
    QCOMPARE(recordedContent(), opened);
}

void TestExecFile::openDocumentWithinABoundary_data()
{
    // The third argument of OpenDocument is a boundary: names may climb out of the DAT folder as
    // far as prog and no further, and an absolute name is refused even when it points inside.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("opens");
    QTest::newRow("..\\DOCS from DAT") << "..\\DOCS\\x.pdf" << true;
    QTest::newRow("../docs, other case") << "../docs/X.PDF" << true;
    QTest::newRow("out of the program's folder") << "..\\..\\secreto.pdf" << false;
    QTest::newRow("absolute, inside") << path(QStringLiteral("prog/DOCS/x.pdf")) << false;
}

void TestExecFile::openDocumentWithinABoundary()
{
    QFETCH(QString, name);
    QFETCH(bool, opens);
    writeFile(path(QStringLiteral("prog/DOCS/x.pdf")), "%PDF-1.4 doc\n");
    writeFile(path(QStringLiteral("secreto.pdf")), "%PDF-1.4 fuera\n");
    QDir().mkpath(path(QStringLiteral("prog/DAT")));
    // The return value is not checked here; the recorder's args.txt and content show whether the
    // viewer ran.
    OpenDocument(path(QStringLiteral("prog/DAT")), name, path(QStringLiteral("prog")));
    QCOMPARE(recorded().value(0) == QLatin1String("--visor"), opens);
    QCOMPARE(recordedContent(), opens ? QByteArray("%PDF-1.4 doc\n") : QByteArray());
}

void TestExecFile::openDocumentRefusesToLeaveTheFolder_data()
{
    // Each row names something that must never reach the viewer: paths leaving docs, absolute or
    // drive paths, a symbolic link leading out or to a non-document, a file not named .pdf, the
    // program's settings under DAT, anything under KMX, a FIFO, files hard-linked to another name,
    // and settings text under a .pdf name.
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "../secreto.pdf";
    QTest::newRow("parent, Windows way") << "..\\secreto.pdf";
    QTest::newRow("climbs out after a step") << "sub/../../secreto.pdf";
    QTest::newRow("absolute") << path(QStringLiteral("secreto.pdf"));
    QTest::newRow("drive") << "C:\\secreto.pdf";
    QTest::newRow("link leading out") << "enlace.pdf";
    QTest::newRow("not a document") << "sub/lanzar.desktop";
    QTest::newRow("link to what is not a document") << "sub/falso.pdf";
    QTest::newRow("the program's settings") << "DAT/CONF.INI";
    QTest::newRow("anything under KMX") << "KMX/orders.db-wal.pdf";
    QTest::newRow("FIFO") << "tubo.pdf";
    QTest::newRow("hard link to the settings") << "sub/x.pdf";
    QTest::newRow("hard link to a document") << "sub/dos.pdf";
    QTest::newRow("the settings named PDF") << "sub/copia.pdf";
}

void TestExecFile::openDocumentRefusesToLeaveTheFolder()
{
    QFETCH(QString, name);
    writeFile(path(QStringLiteral("secreto.pdf")), "%PDF-1.4 fuera\n");
    writeFile(path(QStringLiteral("docs/sub/x.pdf")), "%PDF-1.4 dentro\n");
    QFile::link(path(QStringLiteral("secreto.pdf")), path(QStringLiteral("docs/enlace.pdf")));
    writeFile(path(QStringLiteral("docs/sub/lanzar.desktop")),
              "[Desktop Entry]\nType=Application\nExec=/bin/true\n");
    QFile::link(path(QStringLiteral("docs/sub/lanzar.desktop")),
                path(QStringLiteral("docs/sub/falso.pdf")));
    writeFile(path(QStringLiteral("docs/DAT/CONF.INI")), "[MAIL]\nPassword=x\n");
    writeFile(path(QStringLiteral("docs/sub/copia.pdf")), "[MAIL]\nPassword=x\n");
    // x.pdf is removed and recreated as a hard link to CONF.INI, so the two names share one file.
    QFile::remove(path(QStringLiteral("docs/sub/x.pdf")));
    ::link(QFile::encodeName(path(QStringLiteral("docs/DAT/CONF.INI"))).constData(),
           QFile::encodeName(path(QStringLiteral("docs/sub/x.pdf"))).constData());
    // uno.pdf and sub/dos.pdf become hard links to one genuine PDF.
    writeFile(path(QStringLiteral("docs/uno.pdf")), "%PDF-1.4 uno\n");
    ::link(QFile::encodeName(path(QStringLiteral("docs/uno.pdf"))).constData(),
           QFile::encodeName(path(QStringLiteral("docs/sub/dos.pdf"))).constData());
    writeFile(path(QStringLiteral("docs/KMX/orders.db-wal.pdf")), "%PDF-1.4\n");
    ::mkfifo(QFile::encodeName(path(QStringLiteral("docs/tubo.pdf"))).constData(), 0600);
    // OpenDocument waits for the viewer, so a viewer started would have left
    // its record by now.
    QVERIFY(!OpenDocument(path(QStringLiteral("docs")), name));
    QCOMPARE(recorded(), QStringList{QStringLiteral("<not run>")});
}

void TestExecFile::quitDuringWaitLeavesProgramRunning()
{
    QFile::remove(path(QStringLiteral("gated.txt")));
    writeFile(path(QStringLiteral("gated.sh")), kGated, true);
    TExecFile launcher;
    launcher.setCommandLine(path(QStringLiteral("gated.sh")));
    launcher.setWait(true);
    // exit(3) is queued to run as soon as events are processed, that is during the regular wait;
    // the launcher must still return true.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(3); });
    QVERIFY(launcher.Execute());
    // The script is still waiting for its gate, so quitting did not wait for it to end.
    QVERIFY(!QFile::exists(path(QStringLiteral("gated.txt"))));
    writeFile(path(QStringLiteral("gate")), "");
    QTRY_VERIFY(QFile::exists(path(QStringLiteral("gated.txt"))));
}

void TestExecFile::systemQueries()
{
    // More than 64 MiB, i.e. 67,108,864 bytes; WindowsFolder must be non-empty and carry no
    // trailing backslash.
    QVERIFY(TotalMemory() > 64ull * 1024 * 1024);
    QVERIFY(!WindowsFolder().isEmpty());
    QVERIFY(!WindowsFolder().endsWith(QLatin1Char('\\')));
}

QTEST_MAIN(TestExecFile)
#include "tst_execfile.moc"
