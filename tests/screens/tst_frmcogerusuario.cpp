#include "core/Globals.h"
#include "data/DataSetModel.h"
#include "data/DmDatos.h"
#include "data/SqlDataSet.h"
#include "screens/FrmCogerUsuario.h"

#include "support/TestDatabase.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

// The user picker over a real database: what it shows and what it returns.
class TestFrmCogerUsuario final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void layout();
    void returns_data();
    void returns();
    void emptyTable();
    void rowAppendedDuringTheRun();

private:
    using Action = std::function<void(TfrmCogerUsuario*)>;
    // Runs PickUser, doing the action on the dialog once it is shown.
    int pick(const Action& action);
    void addPhysician(const QString& nombre, const QString& apellido1, const QString& email);
    QStringList visibleRow(TfrmCogerUsuario* dialog, int row) const;

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TdmDatos> m_dm;
};

void TestFrmCogerUsuario::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY(m_db->isValid());
    m_dm = std::make_unique<TdmDatos>();
    m_dm->DBconexion().setConnectionString(m_db->connectionString());
    m_dm->OpenDatabase();
    dmDatos = m_dm.get();
}

void TestFrmCogerUsuario::cleanup()
{
    dmDatos = nullptr;
    m_dm.reset();
    m_db.reset();
}

void TestFrmCogerUsuario::addPhysician(const QString& nombre, const QString& apellido1,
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
}

int TestFrmCogerUsuario::pick(const Action& action)
{
    bool acted = false;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<TfrmCogerUsuario*>(QApplication::activeModalWidget());
        if (!dialog || acted || !dialog->isVisible())
            return;
        acted = true;
        action(dialog);
    });
    poll.start();
    const int result = PickUser();
    poll.stop();
    if (!acted)
        qWarning("the picker was not shown");
    return result;
}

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
        isDefault = dialog->btnElegir()->isDefault() && dialog->btnElegir()->isEnabled();
        dialog->btnCerrar()->click();
    });
    QCOMPARE(caption, QStringLiteral("Seleccionar de la base de datos"));
    QCOMPARE(headings, (QStringList{"Apellido1", "Apellido2", "Nombre", "Email", "especialidad",
                                    "Provincia"}));
    QCOMPARE(widths, (QList<int>{100, 117, 121, 165, 225, 143}));
    QCOMPARE(label, QStringLiteral("Seleccione el usuario de la lista y pulse el botón Elegir. "
                                   "Pulse en el icono de cerrar para cancelar"));
    QCOMPARE(listSize, QSize(944, 209));
    QVERIFY(isDefault);
}

void TestFrmCogerUsuario::returns_data()
{
    QTest::addColumn<int>("currentAtOpen");
    QTest::addColumn<int>("clickedRow"); // -1: the grid is not touched
    QTest::addColumn<bool>("elegir");    // else the close button
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("recNoAfter");
    QTest::newRow("Enter without touching the grid") << 3 << -1 << true << 3 << 3;
    QTest::newRow("row clicked, Elegir") << 1 << 1 << true << 2 << 2;
    QTest::newRow("closed after selecting") << 1 << 2 << false << -1 << 3;
    QTest::newRow("closed untouched") << 2 << -1 << false << -1 << 2;
}

void TestFrmCogerUsuario::returns()
{
    QFETCH(int, currentAtOpen);
    QFETCH(int, clickedRow);
    QFETCH(bool, elegir);
    QFETCH(int, result);
    QFETCH(int, recNoAfter);
    addPhysician(QStringLiteral("Carlos"), QStringLiteral("Zubiri"), QStringLiteral("c@x.es"));
    addPhysician(QStringLiteral("Ana"), QStringLiteral("Pérez"), QStringLiteral("ana@x.es"));
    addPhysician(QStringLiteral("Beatriz"), QStringLiteral("Alonso"), QStringLiteral("b@x.es"));
    m_dm->OpenDatabase(); // sorted by surnames: Alonso, Pérez, Zubiri
    m_dm->dbUsuarios()->setRecNo(currentAtOpen);

    QStringList clicked;
    const int picked = pick([&](TfrmCogerUsuario* dialog) {
        QTableView* grid = dialog->lista();
        if (clickedRow >= 0) {
            const QRect cell = grid->visualRect(grid->model()->index(clickedRow, 1));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            clicked = visibleRow(dialog, clickedRow);
        }
        if (elegir)
            QTest::keyClick(dialog->lista(), Qt::Key_Return);
        else
            dialog->btnCerrar()->click();
    });
    QCOMPARE(picked, result);
    QCOMPARE(m_dm->dbUsuarios()->recNo(), recNoAfter);
    if (clickedRow >= 0)
        QCOMPARE(clicked.first(),
                 m_dm->dbUsuarios()->value(QStringLiteral("Apellido1")).toString());
}

void TestFrmCogerUsuario::emptyTable()
{
    int rows = -1;
    const int picked = pick([&](TfrmCogerUsuario* dialog) {
        rows = dialog->lista()->model()->rowCount();
        dialog->btnElegir()->click();
    });
    QCOMPARE(rows, 0);
    QCOMPARE(picked, -1);
}

void TestFrmCogerUsuario::rowAppendedDuringTheRun()
{
    addPhysician(QStringLiteral("Ana"), QStringLiteral("Pérez"), QStringLiteral("ana@x.es"));
    addPhysician(QStringLiteral("Beatriz"), QStringLiteral("Alonso"), QStringLiteral("b@x.es"));
    m_dm->OpenDatabase();
    // Registered now, here or on another kiosk: the picker lists him in his place.
    addPhysician(QStringLiteral("Aarón"), QStringLiteral("Abad"), QStringLiteral("aa@x.es"));
    QList<QStringList> rows;
    const int picked = pick([&](TfrmCogerUsuario* dialog) {
        for (int row = 0; row < dialog->lista()->model()->rowCount(); ++row)
            rows << visibleRow(dialog, row);
        QTest::keyClick(dialog->lista(), Qt::Key_Return);
    });
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], (QStringList{"Abad", "García", "Aarón", "aa@x.es", "Cardiología", "Ávila"}));
    QCOMPARE(rows[1].mid(0, 3), (QStringList{"Alonso", "García", "Beatriz"}));
    // He was current when the picker opened, and still is.
    QCOMPARE(picked, 1);
    QCOMPARE(m_dm->dbUsuarios()->value(QStringLiteral("Nombre")).toString(),
             QStringLiteral("Aarón"));
}

QTEST_MAIN(TestFrmCogerUsuario)
#include "tst_frmcogerusuario.moc"
