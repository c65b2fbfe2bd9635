#include "data/DmDatos.h"
#include "data/SearchKey.h"
#include "data/UserDirectory.h"
#include "data/UserPickerModel.h"

#include "support/TestDatabase.h"

#include <QHash>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <functional>

// The user picker's physicians: searched as typed and read a page at a time,
// on SQLite and on PostgreSQL.
class TestUserPickerModel final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void search_data();
    void search();
    void spanishOrder();
    void pagesThroughThousands();
    void rowOfTheCurrentPhysician();
    void rowOfInSearchesFindingMany_data();
    void rowOfInSearchesFindingMany();
    void rowsStoredElsewhereAreFound();
    void earlierOrderIndexReplaced();

private:
    int add(const QString& nombre, const QString& apellido1, const QString& apellido2,
            const QString& email);
    QStringList shown(const UserPickerModel& model, int column = 0) const;
    // count physicians "Médico n", surnames in turn, m<n>@x.es, with
    // second(n) as second surname.
    void addMany(int count, const QStringList& surnames,
                 const std::function<QVariant(int)>& second);
    // The keys of every row, read as a view scrolling to the end reads them.
    static QList<int> paged(UserPickerModel& model);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TdmDatos> m_dm;
};

void TestUserPickerModel::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), "no test database (is the PostgreSQL fixture running?)");
    m_dm = std::make_unique<TdmDatos>();
    m_dm->DBconexion().setConnectionString(m_db->connectionString());
    m_dm->OpenDatabase();
    QVERIFY(m_dm->Users().hasOrderIndex());
}

void TestUserPickerModel::cleanup()
{
    m_dm.reset();
    m_db.reset();
}

int TestUserPickerModel::add(const QString& nombre, const QString& apellido1,
                             const QString& apellido2, const QString& email)
{
    TRegistroKMX physician;
    physician.nombre = nombre;
    physician.apellido1 = apellido1;
    physician.apellido2 = apellido2;
    physician.email = email;
    m_dm->SaveUser(0, physician);
    return m_dm->CurrentUserId();
}

QStringList TestUserPickerModel::shown(const UserPickerModel& model, int column) const
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

void TestUserPickerModel::addMany(int count, const QStringList& surnames,
                                  const std::function<QVariant(int)>& second)
{
    Database& db = m_dm->DBconexion();
    db.write([&] {
        QSqlQuery insert = db.prepare(QStringLiteral(
            "INSERT INTO Usuarios (Nombre, Apellido1, Apellido2, Email) VALUES (?, ?, ?, ?)"));
        for (int n = 0; n < count; ++n) {
            insert.addBindValue(QStringLiteral("Médico %1").arg(n));
            insert.addBindValue(surnames[n % surnames.size()]);
            insert.addBindValue(second(n));
            insert.addBindValue(QStringLiteral("m%1@x.es").arg(n));
            db.exec(insert);
        }
    });
}

QList<int> TestUserPickerModel::paged(UserPickerModel& model)
{
    QList<int> ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        ids << model.userId(row);
        if (row == model.rowCount() - 1 && model.canFetchMore({}))
            model.fetchMore({});
    }
    return ids;
}

void TestUserPickerModel::search_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found"); // e-mails, in the list's order
    // García Abad before García López.
    QTest::newRow("surname without its accent") << "garcia" << QStringList{"luz@x.es", "jose@x.es"};
    QTest::newRow("surname in capitals, cut short")
        << "GARC" << QStringList{"luz@x.es", "jose@x.es"};
    QTest::newRow("accent typed where none is stored")
        << "gárcía" << QStringList{"luz@x.es", "jose@x.es"};
    QTest::newRow("second surname") << "lopez" << QStringList{"jose@x.es"};
    QTest::newRow("both surnames") << "García Ló" << QStringList{"jose@x.es"};
    QTest::newRow("name with its accent left out") << "angela" << QStringList{"angela@x.es"};
    QTest::newRow("name in other case") << "ÁNGEL" << QStringList{"angela@x.es"};
    QTest::newRow("e-mail") << "Jose@" << QStringList{"jose@x.es"};
    QTest::newRow("ñ is a letter of its own") << "muñ" << QStringList{"nuria@x.es"};
    QTest::newRow("n does not find ñ") << "mun" << QStringList{"pablo@x.es"};
    QTest::newRow("Ñ in capitals") << "MUÑOZ" << QStringList{"nuria@x.es"};
    QTest::newRow("blanks around") << "  lopez " << QStringList{"jose@x.es"};
    QTest::newRow("nothing found") << "zz" << QStringList{};
    QTest::newRow("quote and percent are plain letters") << "o'%" << QStringList{};
    QTest::newRow("empty: everybody")
        << "" << QStringList{"luz@x.es", "jose@x.es", "pablo@x.es", "nuria@x.es", "angela@x.es"};
}

void TestUserPickerModel::search()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    add(QStringLiteral("José"), QStringLiteral("García"), QStringLiteral("López"),
        QStringLiteral("jose@x.es"));
    add(QStringLiteral("Luz"), QStringLiteral("GARCÍA"), QStringLiteral("Abad"),
        QStringLiteral("luz@x.es"));
    add(QStringLiteral("Nuria"), QStringLiteral("Muñoz"), QString(), QStringLiteral("nuria@x.es"));
    add(QStringLiteral("Pablo"), QStringLiteral("Munar"), QString(), QStringLiteral("pablo@x.es"));
    add(QStringLiteral("Ángela"), QStringLiteral("Ortiz"), QString(),
        QStringLiteral("angela@x.es"));

    UserPickerModel model(m_dm->DBconexion(), m_dm->Users().hasOrderIndex());
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setSearch(typed);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(shown(model, 3), found);
    QCOMPARE(model.rowCount(), found.size());
}

void TestUserPickerModel::spanishOrder()
{
    for (const char* surname :
         {"Castro", "Cañas", "Canto", "Álvarez", "alonso", "Ñandú", "Oliva", "Nuñez", "Nuzzo", ""})
        add(QStringLiteral("X"), QString::fromUtf8(surname), QString(),
            QString::fromUtf8(surname) + QStringLiteral("@x.es"));
    UserPickerModel model(m_dm->DBconexion(), m_dm->Users().hasOrderIndex());
    model.setSearch(QString());
    // Accents and capitals do not move a name; ñ comes after n; empty first.
    QCOMPARE(shown(model), QStringList({"", "alonso", "Álvarez", "Canto", "Cañas", "Castro",
                                        "Nuñez", "Nuzzo", "Ñandú", "Oliva"}));
}

void TestUserPickerModel::pagesThroughThousands()
{
    constexpr int kPhysicians = 3000;
    Database& db = m_dm->DBconexion();
    // Some without a second surname: an empty key among the pages.
    addMany(kPhysicians,
            {QStringLiteral("Pérez"), QStringLiteral("Peña"), QStringLiteral("Ruiz"),
             QStringLiteral("Íñiguez")},
            [](int n) {
                return n % 8 == 7 ? QVariant(QMetaType::fromType<QString>())
                                  : QVariant(QStringLiteral("S%1").arg(kPhysicians - n, 5, 10,
                                                                       QLatin1Char('0')));
            });
    UserPickerModel model(db, m_dm->Users().hasOrderIndex());
    model.setSearch(QString());
    QCOMPARE(model.rowCount(), kPhysicians);
    QVERIFY(!model.canFetchMore({}));
    // Backwards, so that the pages are read out of order.
    QList<int> ids(kPhysicians);
    QHash<int, QString> surnameOf;
    QSet<int> seconded; // with a second surname
    QString after;
    for (int row = kPhysicians - 1; row >= 0; --row) {
        ids[row] = model.userId(row);
        QVERIFY(ids[row] > 0);
        surnameOf.insert(ids[row], model.index(row, 0).data().toString());
        if (!model.index(row, 1).data().toString().isEmpty())
            seconded << ids[row];
        const QString key = SearchKey::fold(model.index(row, 0).data().toString(), db.engine()) +
                            u'\x01' +
                            SearchKey::fold(model.index(row, 1).data().toString(), db.engine());
        QVERIFY2(after.isNull() || key <= after, qPrintable(QStringLiteral("row %1").arg(row)));
        after = key;
    }
    QCOMPARE(QSet<int>(ids.begin(), ids.end()).size(), kPhysicians);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Íñiguez"));
    QCOMPARE(model.index(0, 1).data().toString(), QString());
    QCOMPARE(model.index(kPhysicians / 8, 1).data().toString(), QStringLiteral("S00005"));
    QCOMPARE(model.index(kPhysicians - 1, 0).data().toString(), QStringLiteral("Ruiz"));
    QCOMPARE(model.userId(kPhysicians), -1);

    // Searches finding many (by their second surnames: all who have one; the
    // Pérez and the Peña) or fewer (the Peña), read as a view scrolling to
    // the end reads them: the same order as the whole list.
    const auto having = [&](const QStringList& wanted) {
        QList<int> found;
        for (const int id : std::as_const(ids))
            if (wanted.isEmpty() ? seconded.contains(id) : wanted.contains(surnameOf.value(id)))
                found << id;
        return found;
    };
    const QList<QPair<QString, QList<int>>> searches = {
        {QStringLiteral("s0"), having({})},
        {QStringLiteral("pe"), having({QStringLiteral("Pérez"), QStringLiteral("Peña")})},
        {QStringLiteral("peñ"), having({QStringLiteral("Peña")})}};
    for (const auto& [typed, wanted] : searches) {
        model.setSearch(typed);
        QVERIFY(model.rowCount() <= wanted.size());
        QCOMPARE(paged(model), wanted);
        QVERIFY(!model.canFetchMore({}));
    }

    // A physician far down a search finding many: the rows before him are
    // there, read from him or from the nearest row read.
    const QList<int> pe = searches[1].second;
    model.setSearch(QStringLiteral("pe"));
    QCOMPARE(model.rowOf(pe[1400]), 1400);
    QVERIFY(model.rowCount() > 1400);
    for (const int row : {1401, 1399, 1300, 1299, 700, 99, 100, 0}) {
        while (row >= model.rowCount() && model.canFetchMore({}))
            model.fetchMore({});
        QCOMPARE(model.userId(row), pe[row]);
    }
    QCOMPARE(model.rowOf(pe[700]), 700);
}

void TestUserPickerModel::rowOfTheCurrentPhysician()
{
    QList<int> ids;
    for (const char* surname : {"Zapata", "Abad", "Moreno", "Moreno", "Gil"})
        ids << add(QStringLiteral("X"), QString::fromUtf8(surname), QString(),
                   QString::fromUtf8(surname) + QString::number(ids.size()) +
                       QStringLiteral("@x.es"));
    UserPickerModel model(m_dm->DBconexion(), m_dm->Users().hasOrderIndex());
    model.setSearch(QString());
    for (const int id : std::as_const(ids))
        QCOMPARE(model.userId(model.rowOf(id)), id);
    QCOMPARE(model.rowOf(ids[2]), 2); // Abad, Gil, Moreno (the older first)
    QCOMPARE(model.rowOf(ids[3]), 3);
    model.setSearch(QStringLiteral("MOR"));
    QCOMPARE(model.rowOf(ids[3]), 1);
    QCOMPARE(model.rowOf(ids[0]), -1); // not found by the search
    QCOMPARE(model.rowOf(9999), -1);
}

void TestUserPickerModel::rowOfInSearchesFindingMany_data()
{
    // Each finds a thousand or more, so that the list is read along the
    // order's index: by a prefix that ñ leaves out (two ranges), both
    // surnames, a name and the e-mail.
    QTest::addColumn<QString>("typed");
    QTest::newRow("prefix ending in n") << "nun";
    QTest::newRow("both surnames") << "ruiz s0";
    QTest::newRow("name") << "médico 1";
    QTest::newRow("e-mail") << "m";
}

void TestUserPickerModel::rowOfInSearchesFindingMany()
{
    QFETCH(QString, typed);
    addMany(3000, {QStringLiteral("Nunes"), QStringLiteral("Núñez"), QStringLiteral("Ruiz")},
            [](int n) { return QStringLiteral("S%1").arg(n % 1500, 5, 10, QLatin1Char('0')); });
    Database& db = m_dm->DBconexion();
    QList<int> ids; // as the list shows them, page after page
    {
        UserPickerModel model(db, m_dm->Users().hasOrderIndex());
        model.setSearch(typed);
        ids = paged(model);
    }
    QVERIFY(ids.size() >= 1000);
    for (const int row : {0, 99, 100, 777, int(ids.size()) - 1}) {
        // Nothing read before: he is placed by counting those before him.
        UserPickerModel model(db, m_dm->Users().hasOrderIndex());
        model.setSearch(typed);
        QCOMPARE(model.rowOf(ids[row]), row);
        QCOMPARE(model.userId(row), ids[row]);
        if (row > 0)
            QCOMPARE(model.userId(row - 1), ids[row - 1]);
    }
}

void TestUserPickerModel::rowsStoredElsewhereAreFound()
{
    add(QStringLiteral("Ana"), QStringLiteral("Ruiz"), QString(), QStringLiteral("ana@x.es"));
    UserPickerModel model(m_dm->DBconexion(), m_dm->Users().hasOrderIndex());
    model.setSearch(QStringLiteral("r"));
    QCOMPARE(model.rowCount(), 1);
    {
        // Another kiosk registers a physician.
        QSqlDatabase other = m_db->direct(QStringLiteral("other"));
        QSqlQuery insert(other);
        QVERIFY(insert.exec(QStringLiteral("INSERT INTO Usuarios (Nombre, Apellido1, Email) "
                                           "VALUES ('Rosa', 'Rábago', 'rosa@x.es')")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    model.setSearch(QStringLiteral("R"));
    QCOMPARE(shown(model, 2), QStringList({"Rosa", "Ana"})); // Rábago, Ruiz
}

void TestUserPickerModel::earlierOrderIndexReplaced()
{
    add(QStringLiteral("Ana"), QStringLiteral("Ruiz"), QString(), QStringLiteral("ana@x.es"));
    Database& db = m_dm->DBconexion();
    const auto key = [&db](const char* column) {
        return SearchKey::sql(QLatin1String(column), db.engine());
    };
    // A database as an earlier version left it.
    QSqlQuery(db.handle()).exec(QStringLiteral("DROP INDEX ") + UserDirectory::kOrderIndex);
    QVERIFY(QSqlQuery(db.handle())
                .exec(QStringLiteral("CREATE INDEX IX_Usuarios_Orden_1 ON Usuarios (%1, %2, "
                                     "IdUsuario)")
                          .arg(key("Apellido1"), key("Apellido2"))));
    m_dm->OpenDatabase();
    QVERIFY(m_dm->Users().hasOrderIndex());
    QVERIFY(m_dm->Users().indexExists(UserDirectory::kOrderIndex));
    QVERIFY(!m_dm->Users().indexExists(QStringLiteral("IX_Usuarios_Orden_1")));
    UserPickerModel model(db, m_dm->Users().hasOrderIndex());
    model.setSearch(QStringLiteral("ru"));
    QCOMPARE(shown(model, 2), QStringList({"Ana"}));
}

QTEST_GUILESS_MAIN(TestUserPickerModel)
#include "tst_userpickermodel.moc"
