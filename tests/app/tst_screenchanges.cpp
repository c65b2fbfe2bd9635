// Screens changing all day leave nothing behind: the sample goes from its
// main menu into a section and back through the movies' own buttons, and
// after a few rounds the screen thread holds, class by class, the objects it
// held after the first rounds (pages, web channels, views, timers, pictures).
#include "app/Principal.h"
#include "controls/ErrorBox.h"
#include "controls/MessageBoxes.h"
#include "core/Globals.h"
#include "movie/MoviePlayer.h"
#include "movie/WebEngine.h"
#include "screens/FormContainer.h"
#include "screens/FormMenu.h"
#include "support/ObjectCensus.h"
#include "support/SampleCopy.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

constexpr int kScreenWithin = 20000;

// The classes that have more live objects now than in before.
QStringList grownSince(const QHash<QByteArray, int>& before)
{
    QStringList grown;
    const QHash<QByteArray, int> now = ObjectCensus::byClass();
    for (auto it = now.constBegin(); it != now.constEnd(); ++it)
        if (it.value() > before.value(it.key()))
            grown.append(QStringLiteral("%1: %2 -> %3")
                             .arg(QLatin1String(it.key()))
                             .arg(before.value(it.key()))
                             .arg(it.value()));
    grown.sort();
    return grown;
}

} // namespace

class TestScreenChanges final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void roundsLeaveNoObjectBehind();

private:
    TformMenu* currentMenu() const;
    // Clicks in the current movie and waits for the next screen's movie to draw.
    void change(const QString& script);
    void round(int section);

    QPointer<T_principal> m_window;
};

void TestScreenChanges::initTestCase()
{
    MessageBoxes::setAnswerHook([](MessageBoxes::Kind, const QString&) { return false; });
    ErrorBox::setHook([](const QString& text) { qWarning() << "error box:" << text; });
}

void TestScreenChanges::cleanupTestCase()
{
    MessageBoxes::setAnswerHook({});
    ErrorBox::setHook({});
}

TformMenu* TestScreenChanges::currentMenu() const
{
    return qobject_cast<TformMenu*>(m_window->contenedor()->currentForm());
}

void TestScreenChanges::change(const QString& script)
{
    TformMenu* menu = currentMenu();
    QVERIFY(menu);
    QSignalSpy shown(m_window->contenedor(), &FormContainer::formShown);
    menu->flashMenu()->findChild<QWebEngineView*>()->page()->runJavaScript(script);
    QVERIFY(shown.wait(kScreenWithin));
    QVERIFY(currentMenu() && currentMenu() != menu);
    QTRY_VERIFY_WITH_TIMEOUT(currentMenu()->flashMenu()->isReady(), kScreenWithin);
}

void TestScreenChanges::round(int section)
{
    QCOMPARE(CurrentMenu, QStringLiteral("MENU"));
    // "Register at the end", then the section's card; the section's "back".
    change(QStringLiteral("var s = document.getElementById('despues');"
                          "if (!s.checked) s.click();"
                          "document.querySelector('.tarjeta[data-valor=\"%1\"]').click();")
               .arg(section));
    QCOMPARE(CurrentMenu, QStringLiteral("OPCION%1").arg(section));
    if (QTest::currentTestFailed())
        return;
    change(QStringLiteral("document.querySelector('.volver').click()"));
}

void TestScreenChanges::roundsLeaveNoObjectBehind()
{
    QTemporaryDir dir;
    // Short transitions, and the main menu first, without the intro's video.
    QVERIFY(copySample(dir.path(), [](QString& xml) {
        xml.replace(QRegularExpression(QStringLiteral("TransicionTiempo=\"\\d+\"")),
                    QStringLiteral("TransicionTiempo=\"10\""));
        const QString first = QStringLiteral("<siguiente ID=\"ENTRADA\"/>");
        if (!xml.contains(first))
            return false;
        xml.replace(first, QStringLiteral("<siguiente ID=\"MENU\"/>"));
        return true;
    }));

    // As the intro leaves it.
    CurrentMenu = QStringLiteral("MENU");
    T_principal window(dir.path());
    m_window = &window;
    QVERIFY(window.started());
    QSignalSpy shown(window.contenedor(), &FormContainer::formShown);
    window.show();
    QVERIFY(shown.wait(kScreenWithin));
    QVERIFY(currentMenu());
    QTRY_VERIFY_WITH_TIMEOUT(currentMenu()->flashMenu()->isReady(), kScreenWithin);

    // What is made once (the engine's parts, caches) is made in the first rounds.
    for (int section : {1, 2}) {
        round(section);
        if (QTest::currentTestFailed())
            return;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QHash<QByteArray, int> settled = ObjectCensus::byClass();
    for (int section : {3, 1, 2, 3, 1}) {
        round(section);
        if (QTest::currentTestFailed())
            return;
    }
    QTRY_VERIFY2_WITH_TIMEOUT(grownSince(settled).isEmpty(),
                              qPrintable(grownSince(settled).join(QStringLiteral("; "))),
                              kScreenWithin);
}

int main(int argc, char** argv)
{
    ObjectCensus::install();
    WebEngine::prepareProcess();
    QApplication app(argc, argv);
    WebEngine::warmUp();
    TestScreenChanges test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenchanges.moc"
