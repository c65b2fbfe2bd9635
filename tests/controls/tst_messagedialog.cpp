/*
 * Tests MessageDialog, a modal dialog with a caption label, a text label and MaxButtons buttons,
 * of which buttonCount are shown. execute() shows the dialog, blocks in its event loop and returns
 * a number for the way it was closed: 1 for the first button, 2 for the second or third, and 0 for
 * Escape. Tests that call execute queue their clicks on a zero-delay timer tied to the dialog, so
 * the clicks run while the dialog is visible and inside its loop. Count, captions and text remain
 * as set after execute returns.
 */
#include "controls/MessageDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

class TestMessageDialog final : public QObject
{
    Q_OBJECT

private slots:
    void startsWithOneOkButton();
    void look();
    void buttonsGiveTheirResults_data();
    void buttonsGiveTheirResults();
    void closingGivesNoButton();
    void exitQuestionKeepsItsSettings();
    void buttonCountStaysInRange();
    void centredOnTheScreen();
};

void TestMessageDialog::startsWithOneOkButton()
{
    MessageDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Atención"));
    QCOMPARE(dialog.captionLabel()->text(), QStringLiteral("Atención"));
    QCOMPARE(dialog.buttonCount(), 1);
    QCOMPARE(dialog.buttonCaption(0), QStringLiteral("OK"));
    // Hidden buttons already have captions: indices 1 and 2 have their own defaults even while
    // only one button shows.
    QCOMPARE(dialog.buttonCaption(1), QStringLiteral("Cancelar"));
    QCOMPARE(dialog.buttonCaption(2), QStringLiteral("Cancel"));
    QVERIFY(dialog.isModal());
    QVERIFY(dialog.windowIcon().isNull());
}

void TestMessageDialog::look()
{
    MessageDialog dialog;
    // ensurePolished makes the widgets apply their style now, without showing them, so the fonts
    // and palettes read below are final.
    dialog.ensurePolished();
    dialog.textLabel()->ensurePolished();
    dialog.captionLabel()->ensurePolished();
    const QColor blue(0x40, 0x64, 0xA2);
    const QFont text = dialog.textLabel()->font();
    QCOMPARE(text.family(), QStringLiteral("Arial"));
    QCOMPARE(text.pixelSize(), 15);
    QVERIFY(!text.bold());
    const QFont caption = dialog.captionLabel()->font();
    QCOMPARE(caption.family(), QStringLiteral("Tahoma"));
    QCOMPARE(caption.pixelSize(), 11);
    QVERIFY(caption.bold());
    QCOMPARE(dialog.textLabel()->palette().color(QPalette::WindowText), blue);
    QCOMPARE(dialog.captionLabel()->palette().color(QPalette::WindowText), blue);
    // Every button, shown or hidden, uses the pointing hand cursor.
    for (int i = 0; i < MessageDialog::MaxButtons; ++i)
        QCOMPARE(dialog.button(i)->cursor().shape(), Qt::PointingHandCursor);
}

void TestMessageDialog::buttonsGiveTheirResults_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("result");
    QTest::newRow("first") << 0 << 1;
    QTest::newRow("second") << 1 << 2;
    // Only the first button gives 1; the second and third both give 2.
    QTest::newRow("third") << 2 << 2;
}

void TestMessageDialog::buttonsGiveTheirResults()
{
    QFETCH(int, index);
    QFETCH(int, result);
    MessageDialog dialog;
    dialog.setButtonCount(3);
    // With the dialog as context object, the lambda is dropped if the dialog is destroyed before
    // the timer fires.
    QTimer::singleShot(0, &dialog, [&] {
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(dialog.button(index), Qt::LeftButton);
    });
    QCOMPARE(dialog.execute(), result);
    // execute hides the dialog before it returns.
    QVERIFY(!dialog.isVisible());
}

void TestMessageDialog::closingGivesNoButton()
{
    MessageDialog dialog;
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    QCOMPARE(dialog.execute(), 0);
}

void TestMessageDialog::exitQuestionKeepsItsSettings()
{
    MessageDialog dialog;
    dialog.setButtonCount(2);
    dialog.setButtonCaption(0, QStringLiteral("Sí"));
    dialog.setButtonCaption(1, QStringLiteral("No"));
    dialog.setText(QStringLiteral("¿Está seguro de salir de Corvana?"));
    QTimer::singleShot(0, &dialog, [&] {
        QVERIFY(dialog.button(0)->isVisible());
        QVERIFY(dialog.button(1)->isVisible());
        // With a count of 2, the third button stays hidden.
        QVERIFY(!dialog.button(2)->isVisible());
        QCOMPARE(dialog.button(0)->text(), QStringLiteral("Sí"));
        QTest::mouseClick(dialog.button(1), Qt::LeftButton);
    });
    QCOMPARE(dialog.execute(), MessageDialog::ResultSecond);
    // execute leaves the count, captions and text as they were set, so the same dialog can be
    // asked again.
    QCOMPARE(dialog.buttonCount(), 2);
    QCOMPARE(dialog.buttonCaption(0), QStringLiteral("Sí"));
    QCOMPARE(dialog.text(), QStringLiteral("¿Está seguro de salir de Corvana?"));
}

void TestMessageDialog::buttonCountStaysInRange()
{
    MessageDialog dialog;
    // A count below 1 is raised to 1 and one above 3 is lowered to 3. Out-of-range indices are
    // ignored for captions and give a null button.
    dialog.setButtonCount(0);
    QCOMPARE(dialog.buttonCount(), 1);
    dialog.setButtonCount(9);
    QCOMPARE(dialog.buttonCount(), 3);
    dialog.setButtonCaption(5, QStringLiteral("x"));
    QVERIFY(dialog.buttonCaption(5).isEmpty());
    QVERIFY(!dialog.button(-1));
}

void TestMessageDialog::centredOnTheScreen()
{
    MessageDialog dialog;
    dialog.setText(QStringLiteral("Sus datos se han guardado correctamente."));
    dialog.show();
    const QPoint centre = QApplication::primaryScreen()->geometry().center();
    // Allows 2 pixels of rounding between the frame's centre and the centre of the primary screen.
    QVERIFY((dialog.frameGeometry().center() - centre).manhattanLength() <= 2);
    dialog.close();
}

QTEST_MAIN(TestMessageDialog)
#include "tst_messagedialog.moc"
