/*
 * Qt Test suite that drives the user picker dialog through PickUser against a real database,
 * checking its layout, its search and the id or server record it returns. init gives each test a
 * fresh TestDatabase and TdmDatos and publishes it through the global dmDatos, and cleanup clears
 * the global before destroying them. Each test seeds physicians with SaveUser and then calls pick.
 * A polling timer in pick runs the test's lambda once the modal dialog is visible, and the lambda
 * clicks, types and reads the grid before closing it. The server tests build a second database as
 * Server and pass its ServerSettings so the dialog also searches it, then check the ServerPick it
 * hands back and what StoreServerPick stores.
 */
#include "core/Globals.h"
#include "data/DmDatos.h"
#include "data/SqlDataSet.h"
#include "data/UserPickerModel.h"
#include "forward/ServerPickStore.h"
#include "forward/ServerSettings.h"
#include "screens/FrmCogerUsuario.h"

#include "support/TcpProxy.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

// The user picker over a real database (SQLite, and PostgreSQL in the
// _postgres run): what it shows, how it searches and what it returns.
class TestFrmCogerUsuario final : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before and cleanup after every other slot, and runs each slot ending in
    // _data as a table whose rows feed the slot of the same name.
    void init();
    void cleanup();
    void layout();
    void returns_data();
    void returns();
    void emptyTable();
    void rowAppendedDuringTheRun();
    void searchAsTyped_data();
    void searchAsTyped();
    void keepsTheChosenPhysician();
    void pagesThroughMany();
    void searchesTheServerToo();
    void physicianOfTheServerStoredWhenHeRegisters();
    void silentServerLeavesTheKiosksResults();
    void identityFromTheServerChecked_data();
    void identityFromTheServerChecked();

private:
    using Action = std::function<void(TfrmCogerUsuario*)>;
    // Runs PickUser, doing the action on the dialog once it is shown; with a
    // server, searching it too.
    int pick(const Action& action, const ServerSettings* server = nullptr,
             std::optional<ServerPick>* fromServer = nullptr);
    // A second database of the test's engine, as the kiosks' server.
    struct Server
    {
        // Declared before data, so it is constructed first and its connection string already
        // exists when the Server constructor body opens data on it; it is destroyed after data.
        TestDatabase database;
        TdmDatos data;
        Server();
        void add(const QString& nombre, const QString& apellido1, const QString& email);
        QString idGlobal(const QString& email);
        // Built anew on each call; the tests keep a local copy because pick receives only a
        // pointer to it.
        ServerSettings settings() const { return {database.connectionString(), 30}; }
    };
    // Types text into the search and waits for the server's answer.
    static bool searchServer(TfrmCogerUsuario* dialog, const QString& text);
    int addPhysician(const QString& nombre, const QString& apellido1, const QString& email);
    QStringList visibleRow(TfrmCogerUsuario* dialog, int row) const;
    QStringList column(TfrmCogerUsuario* dialog, int column) const;
    void seedSearch();
    static void type(QWidget* widget, const QString& text);

    // Declared before m_dm; cleanup still resets m_dm explicitly first, so the data module never
    // outlives its database.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TdmDatos> m_dm;
};

void TestFrmCogerUsuario::init()
{
    // A new database per test, so rows saved by one test never show up in another.
    m_db = std::make_unique<TestDatabase>();
    QVERIFY(m_db->isValid());
    m_dm = std::make_unique<TdmDatos>();
    m_dm->DBconexion().setConnectionString(m_db->connectionString());
    m_dm->OpenDatabase();
    // The raw pointer published here is cleared in cleanup before m_dm is reset, so dmDatos never
    // points at a destroyed instance.
    dmDatos = m_dm.get();
}

void TestFrmCogerUsuario::cleanup()
{
    dmDatos = nullptr;
    m_dm.reset();
    m_db.reset();
}

// Every physician gets the same second surname, specialty and province, so all six visible columns
// have content. The id comes from CurrentUserId, which relies on SaveUser with id 0 leaving the
// new row current; each call therefore also changes which physician is current.
int TestFrmCogerUsuario::addPhysician(const QString& nombre, const QString& apellido1,
                                      const QString& email)
{
    TRegistroKMX physician;
    physician.nombre = nombre;
    physician.apellido1 = apellido1;
    physician.apellido2 = QStringLiteral("García");
    physician.email = email;
    physician.especialidad = QStringLiteral("Cardiología");
    physician.provincia = QStringLiteral("Ávila");
    m_dm->SaveUser(0, physician);
    return m_dm->CurrentUserId();
}

// PickUser is modal, so the test cannot act after calling it; instead a 5 ms timer, serviced by
// the dialog's own event loop, looks for the dialog and runs the action on it.
int TestFrmCogerUsuario::pick(const Action& action, const ServerSettings* server,
                              std::optional<ServerPick>* fromServer)
{
    bool acted = false;
    QTimer poll;
    poll.setInterval(5);
    // Captures locals by reference; the timer lives in this function and is stopped before it
    // returns.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<TfrmCogerUsuario*>(QApplication::activeModalWidget());
        // Ticks before the dialog is the active modal widget and visible are ignored, and acted
        // keeps later ticks from repeating the action while the dialog is still closing.
        if (!dialog || acted || !dialog->isVisible())
            return;
        acted = true;
        action(dialog);
    });
    poll.start();
    std::optional<ServerPick> picked;
    // Returns only once the action has closed the dialog; picked is filled only for a physician
    // taken from the server.
    const int result = PickUser(nullptr, server, picked);
    if (fromServer)
        *fromServer = picked;
    poll.stop();
    // Without this warning, a dialog that never appeared would surface only as puzzling mismatches
    // in the comparisons.
    if (!acted)
        qWarning("the picker was not shown");
    return result;
}

// Walks the header in visual order and maps each position to its model section, skipping hidden
// sections, so the list matches what the user reads left to right rather than the model's column
// order.
QStringList TestFrmCogerUsuario::visibleRow(TfrmCogerUsuario* dialog, int row) const
{
    QStringList cells;
    const QHeaderView* header = dialog->lista()->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        if (!header->isSectionHidden(section))
            cells << dialog->lista()->model()->index(row, section).data().toString();
    }
    return cells;
}

// Reads model columns directly, hidden ones included; in these tests column 0 holds the first
// surname.
QStringList TestFrmCogerUsuario::column(TfrmCogerUsuario* dialog, int column) const
{
    QStringList cells;
    for (int row = 0; row < dialog->lista()->model()->rowCount(); ++row)
        cells << dialog->lista()->model()->index(row, column).data().toString();
    return cells;
}

// Collects everything inside the action, because the dialog and its widgets no longer exist once
// pick returns.
void TestFrmCogerUsuario::layout()
{
    addPhysician(QStringLiteral("Ana"), QStringLiteral("Pérez"), QStringLiteral("ana@x.es"));
    QStringList headings;
    QList<int> widths;
    QString label;
    QString caption;
    QSize listSize;
    bool isDefault = false;
    pick([&](TfrmCogerUsuario* dialog) {
        caption = dialog->windowTitle();
        const QHeaderView* header = dialog->lista()->horizontalHeader();
        for (int visual = 0; visual < header->count(); ++visual) {
            const int section = header->logicalIndex(visual);
            if (header->isSectionHidden(section))
                continue;
            headings << dialog->lista()->model()->headerData(section, Qt::Horizontal).toString();
            widths << header->sectionSize(section);
        }
        label = dialog->findChild<QLabel*>(QStringLiteral("Label1"))->text();
        listSize = dialog->lista()->size();
        // A default button that is disabled would not answer Enter, so both conditions are
        // required.
        isDefault = dialog->btnElegir()->isDefault() && dialog->btnElegir()->isEnabled();
        dialog->btnCerrar()->click();
    });
    QCOMPARE(caption, QStringLiteral("Seleccionar de la base de datos"));
    QCOMPARE(headings, (QStringList{"Apellido1", "Apellido2", "Nombre", "Email", "especialidad",
                                    "Provincia"}));
    // Pixel widths in the same visual order as the headings.
    QCOMPARE(widths, (QList<int>{100, 117, 121, 165, 225, 143}));
    QCOMPARE(label, QStringLiteral("Seleccione el usuario de la lista y pulse el botón Elegir. "
                                   "Pulse en el icono de cerrar para cancelar"));
    QCOMPARE(listSize, QSize(944, 209));
    QVERIFY(isDefault);
}

// The indexes point into the surname-sorted list, so Alonso is 0, Pérez is 1 and Zubiri is 2.
void TestFrmCogerUsuario::returns_data()
{
    // Rows in surname order: Alonso, Pérez, Zubiri; -1: none.
    QTest::addColumn<int>("currentAtOpen");
    QTest::addColumn<int>("clickedRow"); // -1: the grid is not touched
    QTest::addColumn<bool>("elegir");    // else the close button
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("currentAfter");
    // Zubiri (2) is current at open; Enter returns him and he stays current.
    QTest::newRow("Enter without touching the grid") << 2 << -1 << true << 2 << 2;
    // When nobody is current, the dialog selects the first row, so Enter returns Alonso (0) and he
    // becomes current.
    QTest::newRow("none current: the first row") << -1 << -1 << true << 0 << 0;
    QTest::newRow("row clicked, Elegir") << 0 << 1 << true << 1 << 1;
    // Cancelling returns -1, yet the click had already made Zubiri (2) current, and he stays so.
    QTest::newRow("closed after selecting") << 0 << 2 << false << -1 << 2;
    QTest::newRow("closed untouched") << 1 << -1 << false << -1 << 1;
}

void TestFrmCogerUsuario::returns()
{
    QFETCH(int, currentAtOpen);
    QFETCH(int, clickedRow);
    QFETCH(bool, elegir);
    QFETCH(int, result);
    QFETCH(int, currentAfter);
    // Inserted in an order different from surname order, so the grid can only match sorted if it
    // sorts by surname.
    const int zubiri =
        addPhysician(QStringLiteral("Carlos"), QStringLiteral("Zubiri"), QStringLiteral("c@x.es"));
    const int perez =
        addPhysician(QStringLiteral("Ana"), QStringLiteral("Pérez"), QStringLiteral("ana@x.es"));
    const int alonso =
        addPhysician(QStringLiteral("Beatriz"), QStringLiteral("Alonso"), QStringLiteral("b@x.es"));
    const QList<int> sorted = {alonso, perez, zubiri};
    // Reopening leaves no physician current, so the "none current" row really starts with none;
    // otherwise Alonso, saved last, would still be current.
    m_dm->OpenDatabase();
    if (currentAtOpen >= 0)
        m_dm->SetCurrentUserId(sorted[currentAtOpen]);

    QStringList clicked;
    int changes = 0;
    const int picked = pick([&](TfrmCogerUsuario* dialog) {
        // Connected only once the dialog is shown, so the selection it makes on opening is not
        // counted; this is why "none current" expects 0 changes although row 0 becomes current.
        connect(dialog, &TfrmCogerUsuario::currentUserChanged, this, [&] { ++changes; });
        QTableView* grid = dialog->lista();
        if (clickedRow >= 0) {
            // Clicks the centre of column 1 in the grid row, which matches the sorted index
            // because the model rows are in surname order.
            const QRect cell = grid->visualRect(grid->model()->index(clickedRow, 1));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            clicked = visibleRow(dialog, clickedRow);
        }
        if (elegir)
            QTest::keyClick(dialog->lista(), Qt::Key_Return);
        else
            dialog->btnCerrar()->click();
    });
    QCOMPARE(picked, result < 0 ? -1 : sorted[result]);
    QCOMPARE(m_dm->CurrentUserId(), sorted[currentAfter]);
    // One change only when the click moves the selection: opening on 0 and clicking 1 gives 1,
    // while no click gives 0.
    QCOMPARE(changes, clickedRow >= 0 && clickedRow != currentAtOpen ? 1 : 0);
    if (clickedRow >= 0)
        QCOMPARE(clicked.first(), m_dm->ReadUser(sorted[clickedRow])->apellido1);
}

void TestFrmCogerUsuario::emptyTable()
{
    int rows = -1;
    const int picked = pick([&](TfrmCogerUsuario* dialog) {
        rows = dialog->lista()->model()->rowCount();
        // Elegir with no rows at all still closes the dialog and returns -1.
        dialog->btnElegir()->click();
    });
    QCOMPARE(rows, 0);
    QCOMPARE(picked, -1);
}

// Checks that a physician saved after the database was opened still appears, sorted into place
// ahead of Alonso, and stays current because addPhysician made him so.
void TestFrmCogerUsuario::rowAppendedDuringTheRun()
{
    addPhysician(QStringLiteral("Ana"), QStringLiteral("Pérez"), QStringLiteral("ana@x.es"));
    addPhysician(QStringLiteral("Beatriz"), QStringLiteral("Alonso"), QStringLiteral("b@x.es"));
    m_dm->OpenDatabase();
    // Registered now, here or on another kiosk: the picker lists him in his place.
    const int aaron =
        addPhysician(QStringLiteral("Aarón"), QStringLiteral("Abad"), QStringLiteral("aa@x.es"));
    QList<QStringList> rows;
    const int picked = pick([&](TfrmCogerUsuario* dialog) {
        for (int row = 0; row < dialog->lista()->model()->rowCount(); ++row)
            rows << visibleRow(dialog, row);
        QTest::keyClick(dialog->lista(), Qt::Key_Return);
    });
    QCOMPARE(rows.size(), 3);
    // All six visible cells, in heading order; García is the fixed second surname that
    // addPhysician sets.
    QCOMPARE(rows[0], (QStringList{"Abad", "García", "Aarón", "aa@x.es", "Cardiología", "Ávila"}));
    QCOMPARE(rows[1].mid(0, 3), (QStringList{"Alonso", "García", "Beatriz"}));
    // He was current when the picker opened, and still is.
    QCOMPARE(picked, aaron);
    QCOMPARE(m_dm->ReadUser(picked)->nombre, QStringLiteral("Aarón"));
}

void TestFrmCogerUsuario::type(QWidget* widget, const QString& text)
{
    // Key by key, as a Spanish keyboard sends them (QTest knows only ASCII keys).
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            // ASCII characters go through QTest's own key mapping.
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        // For other characters the text carried by the event is what the line edit inserts; with
        // "óscar", ó arrives this way and s, c, a, r through keyClick.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Accents, ñ, capitals and a mixed-case e-mail, to exercise the search's folding rules. No
// specialty or province is set.
void TestFrmCogerUsuario::seedSearch()
{
    const QList<QStringList> physicians = {{"José", "García", "López", "jose@x.es"},
                                           {"Nuria", "Ñúñez", "Abad", "nuria@x.es"},
                                           {"Pablo", "Nuño", "Abad", "pablo@x.es"},
                                           {"Ángela", "ORTIZ", "Abad", "Angela@X.es"},
                                           {"Óscar", "Gómez", "Lozano", "oscar@x.es"}};
    for (const QStringList& fields : physicians) {
        TRegistroKMX physician;
        physician.nombre = fields[0];
        physician.apellido1 = fields[1];
        physician.apellido2 = fields[2];
        physician.email = fields[3];
        m_dm->SaveUser(0, physician);
    }
}

void TestFrmCogerUsuario::searchAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("surnames"); // shown, in order
    QTest::newRow("surname, accent left out") << "gomez" << QStringList{"Gómez"};
    QTest::newRow("surname in capitals") << "GARCÍA" << QStringList{"García"};
    QTest::newRow("stored in capitals") << "ortiz" << QStringList{"ORTIZ"};
    // Both López and Lozano begin with "lo"; the two rows come out in first-surname order, García
    // before Gómez.
    QTest::newRow("second surnames") << "LO" << QStringList{"García", "Gómez"};
    QTest::newRow("name with an accent") << "óscar" << QStringList{"Gómez"};
    QTest::newRow("name, accent left out") << "angel" << QStringList{"ORTIZ"};
    QTest::newRow("e-mail in other case") << "ANGELA@x" << QStringList{"ORTIZ"};
    // Nuño's surname, Nuria Ñúñez's name.
    QTest::newRow("n is not ñ") << "nu" << QStringList{"Nuño", "Ñúñez"};
    QTest::newRow("ñ is not n") << "ñ" << QStringList{"Ñúñez"};
    QTest::newRow("none") << "xyz" << QStringList{};
}

void TestFrmCogerUsuario::searchAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, surnames);
    seedSearch();
    m_dm->OpenDatabase(); // no physician is current: the first found is selected
    QStringList shown;
    QList<int> counts;
    int selected = 0;
    bool focused = false;
    const int picked = pick([&](TfrmCogerUsuario* dialog) {
        // The spy is created before typing, so every keystroke's search is recorded; the first
        // argument of each signal is the number found.
        QSignalSpy searched(dialog, &TfrmCogerUsuario::searched);
        // Typed key by key into the field, which has the focus.
        focused = dialog->focusWidget() == dialog->edtBuscar();
        type(dialog->edtBuscar(), typed);
        for (const QList<QVariant>& signal : std::as_const(searched))
            counts << signal.first().toInt();
        shown = column(dialog, 0);
        // Read before Enter: with nobody current, the first row found is selected, or -1 when
        // nothing matched.
        selected = dialog->currentUserId();
        QTest::keyClick(dialog->edtBuscar(), Qt::Key_Return);
    });
    QVERIFY(focused);
    // One search per key typed, the last counting the rows shown; with "LO" that gives two
    // signals, the last carrying 2.
    QCOMPARE(counts.size(), typed.size());
    QCOMPARE(counts.last(), surnames.size());
    QCOMPARE(shown, surnames);
    // Enter chooses the physician selected: the first found.
    QCOMPARE(picked, surnames.isEmpty() ? -1 : selected);
    if (!surnames.isEmpty())
        QCOMPARE(m_dm->ReadUser(picked)->apellido1, surnames.first());
}

void TestFrmCogerUsuario::keepsTheChosenPhysician()
{
    seedSearch();
    const int garcia = m_dm->FindUser(QStringLiteral("jose@x.es")).value();
    const int gomez = m_dm->FindUser(QStringLiteral("oscar@x.es")).value();
    m_dm->SetCurrentUserId(gomez);
    QList<int> selected;
    const int picked = pick([&](TfrmCogerUsuario* dialog) {
        QWidget* field = dialog->edtBuscar();
        selected << dialog->currentUserId(); // as opened
        QTest::keyClicks(field, QStringLiteral("g"));
        selected << dialog->currentUserId(); // García and Gómez found: still Gómez
        QTest::keyClicks(field, QStringLiteral("x"));
        selected << dialog->currentUserId(); // nobody
        QTest::keyClick(field, Qt::Key_Backspace);
        selected << dialog->currentUserId(); // Gómez again
        QTest::keyClick(field, Qt::Key_Up);  // the arrows move in the list
        selected << dialog->currentUserId();
        QTest::keyClick(field, Qt::Key_Backspace);
        selected << dialog->currentUserId(); // all: the one chosen with the arrow
        QTest::keyClick(field, Qt::Key_Return);
    });
    // Trace: Gómez is current at open; "g" finds García and Gómez and keeps Gómez; "gx" finds
    // nobody, giving -1; Backspace restores Gómez; Up moves to the row above, García; clearing the
    // field shows everyone and keeps García.
    QCOMPARE(selected, (QList<int>{gomez, gomez, -1, gomez, garcia, garcia}));
    QCOMPARE(picked, garcia);
}

void TestFrmCogerUsuario::pagesThroughMany()
{
    // Enough rows that the grid must page through them rather than load a handful.
    constexpr int kPhysicians = 2500;
    Database& db = m_dm->DBconexion();
    // One write block with a single prepared statement reused for every row.
    db.write([&] {
        QSqlQuery insert = db.prepare(
            QStringLiteral("INSERT INTO Usuarios (Nombre, Apellido1, Email) VALUES (?, ?, ?)"));
        for (int n = 0; n < kPhysicians; ++n) {
            insert.addBindValue(QStringLiteral("Médico %1").arg(n));
            // Zero-padded to four digits so that text order equals numeric order; 7 becomes
            // "Apellido 0007".
            insert.addBindValue(QStringLiteral("Apellido %1").arg(n, 4, 10, QLatin1Char('0')));
            insert.addBindValue(QStringLiteral("m%1@x.es").arg(n));
            db.exec(insert);
        }
    });
    QStringList seen;
    int rows = 0;
    const int picked = pick([&](TfrmCogerUsuario* dialog) {
        QTableView* grid = dialog->lista();
        rows = grid->model()->rowCount();
        grid->setFocus();
        const auto current = [grid] {
            return grid->currentIndex().siblingAtColumn(0).data().toString();
        };
        seen << current();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        seen << current();
        QTest::keyClick(grid, Qt::Key_PageUp);
        seen << current();
        // Dragged halfway down the scroll bar.
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
        const QModelIndex middle = grid->indexAt(QPoint(5, 5));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(middle).center());
        seen << current();
        QTest::keyClick(grid, Qt::Key_Return);
    });
    // The model reports every row, not just those fetched so far.
    QCOMPARE(rows, kPhysicians);
    QCOMPARE(seen.size(), 4);
    QCOMPARE(seen[0], QStringLiteral("Apellido 0000"));
    QCOMPARE(seen[1], QStringLiteral("Apellido 2499"));
    // One PageUp from row 2499 lands fewer rows back than the distance to 2480.
    QVERIFY2(seen[2] < seen[1] && seen[2] > QStringLiteral("Apellido 2480"), qPrintable(seen[2]));
    // Drops the nine characters of "Apellido ", so "Apellido 1250" gives 1250, which must fall
    // inside the middle band.
    const int middle = seen[3].mid(9).toInt();
    QVERIFY2(middle > 1100 && middle < 1400, qPrintable(seen[3]));
    QCOMPARE(m_dm->ReadUser(picked)->apellido1, seen[3]);
}

// Opens its own data module on the second database, independent of the global dmDatos.
TestFrmCogerUsuario::Server::Server()
{
    data.DBconexion().setConnectionString(database.connectionString());
    data.OpenDatabase();
}

void TestFrmCogerUsuario::Server::add(const QString& nombre, const QString& apellido1,
                                      const QString& email)
{
    TRegistroKMX physician;
    physician.nombre = nombre;
    physician.apellido1 = apellido1;
    physician.email = email;
    physician.especialidad = QStringLiteral("Pediatría");
    physician.provincia = QStringLiteral("Lugo");
    // A binary signature unique to each e-mail, so a pick can be checked to carry the whole
    // record, this field included.
    physician.firma = QByteArray("\xFF\xD8 firma de ") + email.toUtf8();
    data.SaveUser(0, physician);
}

// Matches the e-mail case-insensitively and returns an empty string when no row matches.
QString TestFrmCogerUsuario::Server::idGlobal(const QString& email)
{
    QSqlQuery query = data.DBconexion().prepare(
        QStringLiteral("SELECT IdGlobal FROM Usuarios WHERE lower(Email) = lower(?)"));
    query.addBindValue(email);
    data.DBconexion().exec(query);
    return query.next() ? query.value(0).toString() : QString();
}

bool TestFrmCogerUsuario::searchServer(TfrmCogerUsuario* dialog, const QString& text)
{
    // Armed before typing, since the answer can arrive while the keys are still being sent.
    QSignalSpy answered(dialog, &TfrmCogerUsuario::serverSearched);
    type(dialog->edtBuscar(), text);
    // False when no answer comes within 20 seconds.
    return answered.wait(20000);
}

void TestFrmCogerUsuario::searchesTheServerToo()
{
    addPhysician(QStringLiteral("Ana"), QStringLiteral("García"), QStringLiteral("ana@x.es"));
    Server server;
    // Registered here too: listed once, as this kiosk's.
    server.add(QStringLiteral("Ana"), QStringLiteral("García"), QStringLiteral("ANA@x.es"));
    server.add(QStringLiteral("Berta"), QStringLiteral("Garcés"), QStringLiteral("berta@x.es"));
    server.add(QStringLiteral("Carmen"), QStringLiteral("Ruiz"), QStringLiteral("carmen@x.es"));
    const ServerSettings settings = server.settings();

    QStringList labels;
    QList<QStringList> rows;
    bool italic = false;
    bool answered = false;
    pick(
        [&](TfrmCogerUsuario* dialog) {
            labels << dialog->lblServidor()->text();
            // Two letters: the company's list is not browsed.
            type(dialog->edtBuscar(), QStringLiteral("ga"));
            labels << dialog->lblServidor()->text();
            // The third letter makes "gar", long enough for the server to be searched.
            answered = searchServer(dialog, QStringLiteral("r"));
            labels << dialog->lblServidor()->text();
            QAbstractItemModel* model = dialog->lista()->model();
            for (int row = 0; row < model->rowCount(); ++row)
                rows << visibleRow(dialog, row);
            // Server rows are drawn in italics and this kiosk's are not.
            italic = model->index(1, 0).data(Qt::FontRole).value<QFont>().italic() &&
                     !model->index(0, 0).data(Qt::FontRole).value<QFont>().italic();
            dialog->btnCerrar()->click();
        },
        &settings);
    QVERIFY(answered);
    const QString typeMore =
        QStringLiteral("Escriba al menos tres letras para buscar también en el servidor.");
    QCOMPARE(labels,
             (QStringList{typeMore, typeMore,
                          QStringLiteral("En cursiva, los médicos del servidor: se "
                                         "guardarán en este quiosco cuando se registren.")}));
    // Carmen Ruiz does not match "gar", and Ana is listed once, as this kiosk's row.
    QCOMPARE(rows.size(), 2);
    // Only four cells are compared, because her specialty and province here differ from the
    // server's.
    QCOMPARE(rows[0].mid(0, 4), (QStringList{"García", "García", "Ana", "ana@x.es"}));
    // The server row shows an empty second surname, which Server::add never sets.
    QCOMPARE(rows[1], (QStringList{"Garcés", "", "Berta", "berta@x.es", "Pediatría", "Lugo"}));
    QVERIFY(italic);
}

void TestFrmCogerUsuario::physicianOfTheServerStoredWhenHeRegisters()
{
    Server server;
    server.add(QStringLiteral("Berta"), QStringLiteral("Garcés"), QStringLiteral("berta@x.es"));
    server.add(QStringLiteral("Bruno"), QStringLiteral("Garcés"), QStringLiteral("bruno@x.es"));
    const ServerSettings settings = server.settings();
    std::optional<ServerPick> fromServer;
    bool answered = false;
    const int picked = pick(
        [&](TfrmCogerUsuario* dialog) {
            answered = searchServer(dialog, QStringLiteral("garcés"));
            QTableView* grid = dialog->lista();
            // Row 1 is Bruno, since both surnames are Garcés and Berta sorts first; column 2 is
            // clicked there.
            const QRect cell = grid->visualRect(grid->model()->index(1, 2));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            // The dialog closes once his whole record is read.
            dialog->btnElegir()->click();
        },
        &settings, &fromServer);
    QVERIFY(answered);
    // A server physician has no local id, so PickUser returns -1 and reports him through
    // fromServer instead.
    QCOMPARE(picked, -1);
    QVERIFY(fromServer);
    QCOMPARE(fromServer->physician.nombre, QStringLiteral("Bruno"));
    QCOMPARE(fromServer->physician.firma, QByteArray("\xFF\xD8 firma de bruno@x.es"));
    QCOMPARE(fromServer->idGlobal, server.idGlobal(QStringLiteral("bruno@x.es")));
    // Picking copied nothing.
    QVERIFY(!m_dm->FindUser(QStringLiteral("bruno@x.es")));

    // He registers: stored here under his identity, once, however often.
    TRegistroKMX physician = fromServer->physician;
    physician.provincia = QStringLiteral("Soria");
    // Stores the pick with the edited province; a second call finds the same row instead of
    // inserting another.
    const int id = StoreServerPick(*m_dm, physician, *fromServer);
    QCOMPARE(StoreServerPick(*m_dm, physician, *fromServer), id);
    QSqlQuery query = m_dm->DBconexion().prepare(
        QStringLiteral("SELECT IdGlobal, Provincia FROM Usuarios WHERE IdUsuario = ?"));
    query.addBindValue(id);
    m_dm->DBconexion().exec(query);
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), fromServer->idGlobal);
    QCOMPARE(query.value(1).toString(), QStringLiteral("Soria"));

    // Another address on screen is another physician, with an identity of his own.
    physician.email = QStringLiteral("otro@x.es");
    // The same server identity with a different e-mail yields a new row and a freshly made
    // identity, so two people never share one.
    const int other = StoreServerPick(*m_dm, physician, *fromServer);
    QVERIFY(other != id);
    QSqlQuery otherId = m_dm->DBconexion().prepare(
        QStringLiteral("SELECT IdGlobal FROM Usuarios WHERE IdUsuario = ?"));
    otherId.addBindValue(other);
    m_dm->DBconexion().exec(otherId);
    QVERIFY(otherId.next());
    QVERIFY(!otherId.value(0).toString().isEmpty());
    QVERIFY(otherId.value(0).toString() != fromServer->idGlobal);
}

void TestFrmCogerUsuario::silentServerLeavesTheKiosksResults()
{
    // Stalling the link needs the TCP proxy in front of a PostgreSQL server.
    if (!TestDatabase::isPostgres())
        QSKIP("a server that stalls is a PostgreSQL server behind the proxy (_postgres run)");
    addPhysician(QStringLiteral("Ana"), QStringLiteral("García"), QStringLiteral("ana@x.es"));
    Server server;
    server.add(QStringLiteral("Berta"), QStringLiteral("Garcés"), QStringLiteral("berta@x.es"));
    const QString address = TestDatabase::postgresAddress();
    // The proxy forwards to the port found after the last colon of the PostgreSQL address.
    TcpProxy proxy(address.mid(address.lastIndexOf(QLatin1Char(':')) + 1).toInt());
    QVERIFY(proxy.port() > 0);
    ServerSettings settings = server.settings();
    // Reroutes only the server's connection through the proxy; this kiosk's database stays direct.
    settings.connectionString.replace(address, QStringLiteral("127.0.0.1:%1").arg(proxy.port()));
    QVERIFY(proxy.stall());

    bool unreachable = false;
    QStringList surnames;
    QString label;
    QList<int> localFound;
    pick(
        [&](TfrmCogerUsuario* dialog) {
            QSignalSpy silent(dialog, &TfrmCogerUsuario::serverUnreachable);
            QSignalSpy local(dialog, &TfrmCogerUsuario::searched);
            type(dialog->edtBuscar(), QStringLiteral("gar"));
            // "gar" starts a server search; the spy waits up to 20 s for the dialog to give up on
            // it.
            unreachable = silent.wait(20000);
            // The screen goes on answering meanwhile and after.
            type(dialog->edtBuscar(), QStringLiteral("c"));
            for (const QList<QVariant>& found : std::as_const(local))
                localFound << found.at(0).toInt();
            surnames = column(dialog, 0);
            label = dialog->lblServidor()->text();
            dialog->btnCerrar()->click();
        },
        &settings);
    // Resumed after pick so the proxy can release the stalled connection before it is destroyed.
    QVERIFY(proxy.resume());
    QVERIFY(unreachable);
    // One local search per key, g, a, r and c, each still finding García alone, so typing keeps
    // working while the server is silent.
    QCOMPARE(localFound, (QList<int>{1, 1, 1, 1}));
    QCOMPARE(surnames, QStringList{QStringLiteral("García")});
    // The label still reads "Buscando también en el servidor...", so the local list is left as it
    // is.
    QCOMPARE(label, QStringLiteral("Buscando también en el servidor..."));
}

void TestFrmCogerUsuario::identityFromTheServerChecked_data()
{
    QTest::addColumn<QString>("idGlobal");
    // Three identities the server might send: text that is not a UUID, a UUID in capitals, and
    // (empty row) the identity Ana already holds here.
    QTest::newRow("no UUID") << "x'); DROP TABLE Usuarios; --";
    QTest::newRow("in capitals") << "6B126DFF-E49D-4B22-BEB0-78BD3D2FB3CC";
    QTest::newRow("another physician's here") << QString();
}

void TestFrmCogerUsuario::identityFromTheServerChecked()
{
    QFETCH(QString, idGlobal);
    const int ana =
        addPhysician(QStringLiteral("Ana"), QStringLiteral("García"), QStringLiteral("ana@x.es"));
    const auto identity = [this](int id) {
        QSqlQuery query = m_dm->DBconexion().prepare(
            QStringLiteral("SELECT IdGlobal FROM Usuarios WHERE IdUsuario = ?"));
        query.addBindValue(id);
        m_dm->DBconexion().exec(query);
        return query.next() ? query.value(0).toString() : QString();
    };
    const QString anas = identity(ana);
    ServerPick pick;
    pick.physician.nombre = QStringLiteral("Bruno");
    pick.physician.email = QStringLiteral("bruno@x.es");
    // An empty row value is replaced by Ana's existing identity.
    pick.idGlobal = idGlobal.isEmpty() ? anas : idGlobal;

    // He is stored all the same, under an identity of his own.
    const int bruno = StoreServerPick(*m_dm, pick.physician, pick);
    QVERIFY(bruno != ana);
    QCOMPARE(m_dm->ReadUser(bruno)->nombre, QStringLiteral("Bruno"));
    QVERIFY(!identity(bruno).isEmpty());
    QVERIFY(identity(bruno) != pick.idGlobal);
    QCOMPARE(identity(ana), anas);
}

QTEST_MAIN(TestFrmCogerUsuario)
#include "tst_frmcogerusuario.moc"
