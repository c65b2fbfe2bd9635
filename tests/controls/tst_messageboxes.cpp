/*
 * Tests MessageBoxes, which builds application-modal boxes for three kinds of message. Two hooks
 * can redirect it: an answer hook that replies in place of the user, and a terminate hook that
 * fatalError calls. Tests that use real boxes first queue a zero-delay timer with answerNextBox,
 * then make the blocking call, so the timer fires inside the box's own event loop and clicks a
 * button. cleanup sets both hooks to empty functions after each slot.
 */
#include "controls/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Presses a button of the next message box that appears.
void answerNextBox(QMessageBox::StandardButton answer, QString* seenText = nullptr)
{
    // A zero delay runs the lambda only when an event loop turns, which here is the shown box's
    // modal loop, so the box is the active modal widget by then.
    QTimer::singleShot(0, [answer, seenText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        if (seenText)
            *seenText = box->text();
        // Clicking the standard button closes the box, and the waiting call then returns.
        box->button(answer)->click();
    });
}

} // namespace

class TestMessageBoxes final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void boxes_data();
    void boxes();
    void realBoxesAnswer_data();
    void realBoxesAnswer();
    void fatalErrorEndsTheProgram();
    void hookAnswersWithoutAUser();
};

void TestMessageBoxes::cleanup()
{
    // Resetting both hooks keeps later slots from calling lambdas that captured this slot's locals
    // by reference.
    MessageBoxes::setAnswerHook({});
    MessageBoxes::setTerminateHook({});
}

void TestMessageBoxes::boxes_data()
{
    QTest::addColumn<MessageBoxes::Kind>("kind");
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::newRow("fatal") << MessageBoxes::Kind::FatalError
                           << QMessageBox::StandardButtons(QMessageBox::Ok);
    QTest::newRow("error") << MessageBoxes::Kind::ShowError
                           << QMessageBox::StandardButtons(QMessageBox::Ok);
    QTest::newRow("question") << MessageBoxes::Kind::AskOkCancel
                              << (QMessageBox::Ok | QMessageBox::Cancel);
}

void TestMessageBoxes::boxes()
{
    QFETCH(MessageBoxes::Kind, kind);
    QFETCH(QMessageBox::StandardButtons, buttons);
    const QString text = QStringLiteral("Memoria insuficiente para esta aplicación");
    // createBox returns without blocking, so the box's properties can be read with no user.
    const auto box = MessageBoxes::createBox(kind, text);
    QCOMPARE(box->windowTitle(), QStringLiteral("Error"));
    QCOMPARE(box->text(), text);
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    QCOMPARE(box->standardButtons(), buttons);
    // Ok carries a Spanish label for every kind; a Cancel button exists only for the question.
    QCOMPARE(box->button(QMessageBox::Ok)->text(), QStringLiteral("Aceptar"));
    if (buttons.testFlag(QMessageBox::Cancel))
        QCOMPARE(box->button(QMessageBox::Cancel)->text(), QStringLiteral("Cancelar"));
}

void TestMessageBoxes::realBoxesAnswer_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("result");
    QTest::newRow("OK") << QMessageBox::Ok << true;
    QTest::newRow("Cancel") << QMessageBox::Cancel << false;
}

void TestMessageBoxes::realBoxesAnswer()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, result);
    const QString text = QStringLiteral("La resolución de su monitor es inferior a la necesaria. "
                                        "¿Desea modificarla automáticamente?");
    QString seen;
    answerNextBox(answer, &seen);
    // askOkCancel gives true for Ok and false for Cancel.
    QCOMPARE(MessageBoxes::askOkCancel(text), result);
    QCOMPARE(seen, text);
}

void TestMessageBoxes::fatalErrorEndsTheProgram()
{
    int terminations = 0;
    // The hook counts calls, showing that showError terminates zero times and fatalError once.
    MessageBoxes::setTerminateHook([&](int) { ++terminations; });
    answerNextBox(QMessageBox::Ok);
    MessageBoxes::showError(QStringLiteral("No se ha podido modificar la calidad de los colores."));
    QCOMPARE(terminations, 0);
    answerNextBox(QMessageBox::Ok);
    MessageBoxes::fatalError(QStringLiteral("Versión incorrecta de Orvel"));
    QCOMPARE(terminations, 1);
}

void TestMessageBoxes::hookAnswersWithoutAUser()
{
    QList<std::pair<MessageBoxes::Kind, QString>> asked;
    MessageBoxes::setAnswerHook([&](MessageBoxes::Kind kind, const QString& text) {
        asked.append({kind, text});
        return false;
    });
    // A terminate hook that does nothing lets fatalError return to the test.
    MessageBoxes::setTerminateHook([](int) {});
    QVERIFY(!MessageBoxes::askOkCancel(QStringLiteral("a")));
    MessageBoxes::showError(QStringLiteral("b"));
    MessageBoxes::fatalError(QStringLiteral("c"));
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked[0].first, MessageBoxes::Kind::AskOkCancel);
    QCOMPARE(asked[1].first, MessageBoxes::Kind::ShowError);
    QCOMPARE(asked[2], std::make_pair(MessageBoxes::Kind::FatalError, QStringLiteral("c")));
    // No modal widget is active, so all three calls were answered by the hook without opening a
    // box.
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
