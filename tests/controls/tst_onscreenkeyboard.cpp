/*
 * Checks the on-screen keyboard and the dock that shows it for the focused field. init builds a
 * 1024×768 window with a plain line edit, an e-mail line edit and a combo box, and waits until
 * that window is exposed and active. Only then does it create an enabled KeyboardDock over the
 * same area; cleanup destroys the dock before the window. Each widget test moves the focus, polls
 * with QTRY until the dock has made or dropped its keyboard, and presses keys through pressKey,
 * either by mouse or through the accessibility press action. The last two table tests call
 * KeyboardDock::Place, ParseKeyboardMode and KeyboardWanted directly, with no widget involved.
 */
#include "controls/KeyboardDock.h"
#include "controls/OnScreenKeyboard.h"
#include "core/KeyboardMode.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Chooses how pressKey drives a key. It travels as a data column, which is why it gets
// Q_DECLARE_METATYPE below.
enum class Press
{
    Mouse,
    Accessible
};

// Presses a key as a user does (a click, acting on release) or as assistive
// technology does (the button's press action, found by its name).
void pressKey(OnScreenKeyboard& keyboard, const QString& name, Press how)
{
    QPushButton* key = keyboard.key(name);
    // The key's name is the failure message, so a failing row tells which key was missing. A
    // failed QVERIFY returns only from this helper, which is why the caller checks
    // QTest::currentTestFailed after each key.
    QVERIFY2(key, qPrintable(name));
    if (how == Press::Mouse) {
        QTest::mouseClick(key, Qt::LeftButton);
        return;
    }
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(key);
    QVERIFY(button);
    // The accessible name must be the very label the key was looked up by, so assistive technology
    // reaches the same key under the same name.
    QCOMPARE(button->text(QAccessible::Name), name);
    QAccessibleActionInterface* actions = button->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The press shows for a moment before the key acts.
    QSignalSpy clicked(key, &QPushButton::clicked);
    actions->doAction(QAccessibleActionInterface::pressAction());
    // The spy exists before doAction so that no emission is missed. The count check passes when
    // the click came at once; the wait covers a click that comes later, for up to 2000 ms.
    QVERIFY(clicked.count() == 1 || clicked.wait(2000));
}

} // namespace

// QTest::addColumn and QFETCH need these types registered with the meta-type system.
Q_DECLARE_METATYPE(OnScreenKeyboard::Layout)
Q_DECLARE_METATYPE(Press)
Q_DECLARE_METATYPE(std::optional<KeyboardMode>)

class TestOnScreenKeyboard final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typesWithItsKeysOnly_data();
    void typesWithItsKeysOnly();
    void everyKeyIsANamedButton_data();
    void everyKeyIsANamedButton();
    void followsTheFocus();
    void hideKeyAndTapBack();
    void typesIntoAModalDialog();
    void place_data();
    void place();
    void mode_data();
    void mode();

private:
    // Owns the window. The three field pointers below point to its children, are not owned here,
    // and are valid only from init to cleanup.
    std::unique_ptr<QWidget> m_window;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_email = nullptr;
    QComboBox* m_choice = nullptr;
    // Has no parent, so only cleanup's reset destroys it.
    std::unique_ptr<KeyboardDock> m_dock;
};

void TestOnScreenKeyboard::init()
{
    m_window = std::make_unique<QWidget>();
    // Same rectangle as the dock's area set below, so the window and the keyboard placement share
    // one coordinate space.
    m_window->setGeometry(0, 0, 1024, 768);
    auto* column = new QVBoxLayout(m_window.get());
    m_name = new QLineEdit(m_window.get());
    m_email = new QLineEdit(m_window.get());
    // This hint is what should make the dock pick Layout::Email for this field, as
    // typesWithItsKeysOnly and followsTheFocus check.
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // The combo box is the focusable widget that is not a text field; followsTheFocus expects no
    // keyboard while it has the focus.
    m_choice = new QComboBox(m_window.get());
    m_choice->addItems({QStringLiteral("Ávila"), QStringLiteral("Zamora")});
    column->addWidget(m_name);
    column->addWidget(m_email);
    column->addWidget(m_choice);
    column->addStretch();
    m_window->show();
    // Focus events, which the dock follows, reach only widgets of an active window. The test
    // therefore waits for exposure and then activation before any setFocus.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Created only once the window is active. With setEnabled(false) the dock never shows a
    // keyboard, as the end of followsTheFocus checks.
    m_dock = std::make_unique<KeyboardDock>();
    m_dock->setArea(QRect(0, 0, 1024, 768));
    m_dock->setEnabled(true);
}

void TestOnScreenKeyboard::cleanup()
{
    m_dock.reset();
    m_window.reset();
}

void TestOnScreenKeyboard::typesWithItsKeysOnly_data()
{
    QTest::addColumn<bool>("email");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<Press>("how");
    QTest::addColumn<QString>("typed");

    // Traced: "x" then "Borrar" leaves the field empty. "Mayúsculas" makes the next key the
    // capital "B", after which shift drops, so "e" is lower-case. "Espacio" types the blank, and a
    // second shift gives the capital of the second word. Keys are named as they read while
    // shifted, hence "B" and "I".
    const QStringList begona = {"x",       "Borrar",     "Mayúsculas", "B", "e", "g", "o", "ñ", "a",
                                "Espacio", "Mayúsculas", "I",          "b", "á", "ñ", "e", "z"};
    // Keys such as "@" and ".es" exist only where the layout offers them; ".es" types its three
    // characters in one press.
    const QStringList ana = {"a", "n", "a", ".", "l", "o", "p", "e", "z",  "@",
                             "h", "o", "s", "p", "i", "t", "a", "l", ".es"};
    // Each key list is played both by mouse and by assistive technology, and both must give the
    // same text.
    QTest::newRow("name, clicked") << false << begona << Press::Mouse << "Begoña Ibáñez";
    QTest::newRow("name, pressed by assistive technology")
        << false << begona << Press::Accessible << "Begoña Ibáñez";
    QTest::newRow("e-mail, clicked") << true << ana << Press::Mouse << "ana.lopez@hospital.es";
    QTest::newRow("e-mail, pressed by assistive technology")
        << true << ana << Press::Accessible << "ana.lopez@hospital.es";
    // ".com" adds four characters at once, so four presses give seven characters.
    QTest::newRow("e-mail, .com") << true << QStringList{"x", "@", "y", ".com"} << Press::Mouse
                                  << "x@y.com";
}

void TestOnScreenKeyboard::typesWithItsKeysOnly()
{
    QFETCH(bool, email);
    QFETCH(QStringList, keys);
    QFETCH(Press, how);
    QFETCH(QString, typed);

    QLineEdit* field = email ? m_email : m_name;
    field->setFocus();
    // The keyboard appears only once the dock has handled the focus change, so the test polls for
    // it rather than checking at once.
    QTRY_VERIFY(m_dock->keyboard());
    OnScreenKeyboard& keyboard = *m_dock->keyboard();
    // The layout follows the field's input method hints.
    QCOMPARE(keyboard.keyLayout(),
             email ? OnScreenKeyboard::Layout::Email : OnScreenKeyboard::Layout::Text);
    for (const QString& key : keys) {
        pressKey(keyboard, key, how);
        // Without this check the loop would go on pressing keys after pressKey had already failed.
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(field->text(), typed);
    // The keys never took the focus; shift held for one letter only.
    QVERIFY(field->hasFocus());
    QVERIFY(!keyboard.shifted());
}

void TestOnScreenKeyboard::everyKeyIsANamedButton_data()
{
    QTest::addColumn<bool>("email");
    QTest::addColumn<QStringList>("wanted");
    // Names each layout must at least have. Keys not listed are still checked one by one in
    // everyKeyIsANamedButton, just not by name.
    QTest::newRow("text") << false
                          << QStringList{"ñ",      "á",          "é",      "í",
                                         "ó",      "ú",          "ü",      "0",
                                         "9",      "@",          ".",      "-",
                                         "_",      "Mayúsculas", "Borrar", "Ocultar teclado",
                                         "Espacio"};
    // The e-mail layout adds the ".es" and ".com" keys and still carries "ñ" and a digit.
    QTest::newRow("e-mail") << true
                            << QStringList{
                                   "@", ".",          ".es",    ".com",           "-", "_", "1",
                                   "ñ", "Mayúsculas", "Borrar", "Ocultar teclado"};
}

void TestOnScreenKeyboard::everyKeyIsANamedButton()
{
    QFETCH(bool, email);
    QFETCH(QStringList, wanted);
    (email ? m_email : m_name)->setFocus();
    QTRY_VERIFY(m_dock->keyboard());
    OnScreenKeyboard& keyboard = *m_dock->keyboard();
    for (const QString& name : wanted)
        QVERIFY2(keyboard.key(name), qPrintable(name));
    // Every key, listed or not, must have a button role, a name for assistive technology and the
    // minimum size. Qt::NoFocus means pressing a key leaves the focus on the field being typed
    // into.
    for (QPushButton* key : keyboard.keys()) {
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(key);
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
        QVERIFY(!button->text(QAccessible::Name).isEmpty());
        // At least 48 pixels each way, the 9 mm of a 21" full HD screen.
        QVERIFY2(key->width() >= 48 && key->height() >= 48, qPrintable(key->accessibleName()));
        QCOMPARE(key->focusPolicy(), Qt::NoFocus);
    }
    // Shifted, the letters name their capitals.
    pressKey(keyboard, QStringLiteral("Mayúsculas"), Press::Mouse);
    // key() looks keys up by their current label: after shift "Ñ" is found and "ñ" no longer is.
    QVERIFY(keyboard.key(QStringLiteral("Ñ")));
    QVERIFY(!keyboard.key(QStringLiteral("ñ")));
}

void TestOnScreenKeyboard::followsTheFocus()
{
    // Starting on the combo box shows that focus on a non-text widget makes no keyboard.
    m_choice->setFocus();
    QTRY_VERIFY(!m_dock->keyboard());
    m_name->setFocus();
    QTRY_VERIFY(m_dock->keyboard());
    QCOMPARE(m_dock->field(), m_name);
    QCOMPARE(m_dock->keyboard()->keyLayout(), OnScreenKeyboard::Layout::Text);
    m_email->setFocus();
    // Moving from one text field to another leaves a keyboard present throughout, so the test
    // polls on field() rather than on keyboard().
    QTRY_COMPARE(m_dock->field(), m_email);
    QCOMPARE(m_dock->keyboard()->keyLayout(), OnScreenKeyboard::Layout::Email);
    // A list is no text field: the keyboard goes.
    m_choice->setFocus();
    QTRY_VERIFY(!m_dock->keyboard());
    m_name->setFocus();
    QTRY_VERIFY(m_dock->keyboard());
    // Losing the focus altogether also drops the keyboard.
    m_name->clearFocus();
    QTRY_VERIFY(!m_dock->keyboard());
    // A read-only field takes no typing.
    // The dock follows the focus as it changes: once the field has it, the
    // dock has decided.
    m_name->setReadOnly(true);
    m_name->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_name);
    QVERIFY(!m_dock->keyboard());
    // Switched off, it never shows.
    m_dock->setEnabled(false);
    m_email->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_email);
    QVERIFY(!m_dock->keyboard());
}

void TestOnScreenKeyboard::hideKeyAndTapBack()
{
    m_name->setFocus();
    QTRY_VERIFY(m_dock->keyboard());
    pressKey(*m_dock->keyboard(), OnScreenKeyboard::kHide, Press::Mouse);
    // No QTRY here: the hide key takes the keyboard away within its click.
    QVERIFY(!m_dock->keyboard());
    // Hiding does not move the focus off the field.
    QVERIFY(m_name->hasFocus());
    // The field already has the focus, so it is the click, not a focus change, that brings the
    // keyboard back.
    QTest::mouseClick(m_name, Qt::LeftButton);
    QTRY_VERIFY(m_dock->keyboard());
    // A tap beside the fields puts it away too; the field keeps the focus.
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(500, 300));
    // Like the hide key, the outside tap acts within the click.
    QVERIFY(!m_dock->keyboard());
    QVERIFY(m_name->hasFocus());
    // Its own keys never do.
    QTest::mouseClick(m_name, Qt::LeftButton);
    QTRY_VERIFY(m_dock->keyboard());
    pressKey(*m_dock->keyboard(), QStringLiteral("a"), Press::Mouse);
    // Pressing a letter key keeps the keyboard and types into the field that kept the focus.
    QVERIFY(m_dock->keyboard());
    QCOMPARE(m_name->text(), QStringLiteral("a"));
}

void TestOnScreenKeyboard::typesIntoAModalDialog()
{
    // The dialog is a child of the main window and lives on the stack, so it is gone before
    // cleanup.
    QDialog dialog(m_window.get());
    dialog.setGeometry(200, 200, 400, 120);
    auto* search = new QLineEdit(&dialog);
    search->setGeometry(10, 10, 300, 32);
    // open() shows the dialog window-modal, blocking input to the main window.
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    search->setFocus();
    // Polls on field(), which switches to the dialog's line edit once the focus arrives there.
    QTRY_COMPARE(m_dock->field(), search);
    QVERIFY(m_dock->keyboard());
    // Its window belongs to the dialog, so that the modal dialog leaves it
    // working.
    QCOMPARE(m_dock->keyboard()->parentWidget(), &dialog);
    // fromUtf8 turns the UTF-8 bytes of "é" into one character, so the key lookup matches its
    // label.
    for (const char* key : {"p", "é", "r", "e", "z"})
        pressKey(*m_dock->keyboard(), QString::fromUtf8(key), Press::Mouse);
    QCOMPARE(search->text(), QStringLiteral("pérez"));
    dialog.accept();
    // The main window is made active again before setFocus, since focus events reach only the
    // active window.
    m_window->activateWindow();
    m_name->setFocus();
    QTRY_COMPARE(m_dock->field(), m_name);
    QVERIFY(m_dock->keyboard());
    // Back on a field of the main window, the keyboard's window belongs to the main window again.
    QCOMPARE(m_dock->keyboard()->parentWidget(), m_window.get());
}

void TestOnScreenKeyboard::place_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("keyboard");
    QTest::addColumn<QRect>("field");
    QTest::addColumn<QRect>("placed");
    const QRect small(0, 0, 1024, 768);
    const QSize wide(1024, 330);
    // With a 768-row area and a 330-row keyboard, the bottom spot starts at 768 - 330 = 438. That
    // spot is used whenever there is no field.
    QTest::newRow("no field: bottom") << small << wide << QRect() << QRect(0, 438, 1024, 330);
    // The field ends at row 336, above 438, so the bottom spot leaves it visible.
    QTest::newRow("field above: bottom")
        << small << wide << QRect(246, 305, 525, 32) << QRect(0, 438, 1024, 330);
    // Rows 600 to 631 fall inside the bottom spot, so the keyboard goes to the top, rows 0 to 329.
    QTest::newRow("field under the bottom: top")
        << small << wide << QRect(246, 600, 525, 32) << QRect(0, 0, 1024, 330);
    // Rows 420 to 451 overlap the bottom spot by 14 rows; any overlap sends the keyboard to the
    // top.
    QTest::newRow("touching the top of the bottom one: top")
        << small << wide << QRect(246, 420, 525, 32) << QRect(0, 0, 1024, 330);
    // Rows 200 to 699 overlap both spots. The bottom spot covers 262 of them (438 to 699) against
    // 130 for the top spot (200 to 329), so the top wins.
    QTest::newRow("field as tall as the screen: the side covering less")
        << small << wide << QRect(0, 200, 100, 500) << QRect(0, 0, 1024, 330);
    // Centred across: x = (1920 - 1600) / 2 = 160 and y = 1080 - 430 = 650. The field ends at row
    // 492, clear of it.
    QTest::newRow("full HD, centred") << QRect(0, 0, 1920, 1080) << QSize(1600, 430)
                                      << QRect(694, 461, 525, 32) << QRect(160, 650, 1600, 430);
    // Positions are taken from the area's own origin. The field at rows 700 to 729 overlaps the
    // bottom spot, so the keyboard sits at the top left of the second screen, at x 1920.
    QTest::newRow("second screen") << QRect(1920, 0, 1024, 768) << wide << QRect(2000, 700, 100, 30)
                                   << QRect(1920, 0, 1024, 330);
}

void TestOnScreenKeyboard::place()
{
    QFETCH(QRect, area);
    QFETCH(QSize, keyboard);
    QFETCH(QRect, field);
    QFETCH(QRect, placed);
    // Place is a static function, so placement is checked with plain rectangles and no widget.
    QCOMPARE(KeyboardDock::Place(area, keyboard, field), placed);
}

void TestOnScreenKeyboard::mode_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<std::optional<KeyboardMode>>("mode");
    QTest::addColumn<bool>("withTouch");
    QTest::addColumn<bool>("withoutTouch");
    // Parsing ignores case and surrounding blanks, and accepts the accented "Sí".
    QTest::newRow("SI") << "SI" << std::optional(KeyboardMode::Always) << true << true;
    QTest::newRow("si, blanks") << " si " << std::optional(KeyboardMode::Always) << true << true;
    QTest::newRow("Sí") << "Sí" << std::optional(KeyboardMode::Always) << true << true;
    QTest::newRow("NO") << "no" << std::optional(KeyboardMode::Never) << false << false;
    // AUTO wants the keyboard only when there is a touch screen; ALWAYS and NEVER ignore it.
    QTest::newRow("AUTO") << "Auto" << std::optional(KeyboardMode::Auto) << true << false;
    QTest::newRow("empty: AUTO") << "" << std::optional(KeyboardMode::Auto) << true << false;
    // Unrecognised words and numbers give an empty optional; their wanted columns are those of
    // AUTO.
    QTest::newRow("unknown") << "TACTIL" << std::optional<KeyboardMode>() << true << false;
    QTest::newRow("a number") << "1" << std::optional<KeyboardMode>() << true << false;
}

void TestOnScreenKeyboard::mode()
{
    QFETCH(QString, value);
    QFETCH(std::optional<KeyboardMode>, mode);
    QFETCH(bool, withTouch);
    QFETCH(bool, withoutTouch);
    QCOMPARE(ParseKeyboardMode(value), mode);
    // An unknown word counts as AUTO.
    const KeyboardMode used = mode.value_or(KeyboardMode::Auto);
    QCOMPARE(KeyboardWanted(used, true), withTouch);
    QCOMPARE(KeyboardWanted(used, false), withoutTouch);
}

QTEST_MAIN(TestOnScreenKeyboard)
#include "tst_onscreenkeyboard.moc"
