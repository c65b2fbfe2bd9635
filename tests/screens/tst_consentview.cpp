/*
 * Tests that ConsentView shows a consent text loaded by ConsentText::load in two ways. An HTML
 * file that names a local image and a stylesheet is shown without loading either one. A plain-text
 * file is shown as its literal characters. Each test writes the file into a temporary folder,
 * loads it with version "1" and the label "Acepto", shows it in a view, and then inspects the
 * view's document and flags.
 */
#include "privacy/ConsentText.h"
#include "screens/ConsentView.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

// The consent text's box: an HTML text from the presentation reads nothing
// beyond itself.
class TestConsentView final : public QObject
{
    Q_OBJECT

private slots:
    void htmlReadsNothingItNames();
    void plainTextStaysPlain();
};

void TestConsentView::htmlReadsNothingItNames()
{
    QTemporaryDir dir;
    // A real PNG on disk, so the image could be loaded if the view allowed it; a null resource
    // afterwards then shows a refusal, not a missing file.
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString pictureFile = dir.filePath(QStringLiteral("secreto.png"));
    QVERIFY(picture.save(pictureFile));
    const QUrl pictureUrl = QUrl::fromLocalFile(pictureFile);
    QFile html(dir.filePath(QStringLiteral("consentimiento.html")));
    QVERIFY(html.open(QIODevice::WriteOnly));
    // The HTML names three outside things: a local image, a web link and a local stylesheet that
    // does not exist.
    html.write(
        QStringLiteral("<h3>Protección de datos</h3><p><img src=\"%1\">"
                       "<a href=\"https://example.com/\">enlace</a></p>"
                       "<link rel=\"stylesheet\" href=\"%2\">")
            .arg(pictureUrl.toString(), QUrl::fromLocalFile(dir.filePath("a.css")).toString())
            .toUtf8());
    html.close();
    const ConsentText text =
        ConsentText::load(html.fileName(), QStringLiteral("1"), QStringLiteral("Acepto"), {});
    // isHtml must hold so the view takes the HTML path under test.
    QVERIFY(text.isHtml());

    // Refused, and said once in the log whatever the text names.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("names a resource")));
    ConsentView view;
    view.resize(300, 200);
    view.showConsent(text);
    view.show();
    // Waiting for exposure lets layout and painting run, which is when an image would be asked
    // for.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.document()->resource(QTextDocument::ImageResource, pictureUrl).isNull());
    // 19 is the length of "Protección de datos"; the heading comes first in the plain text.
    QCOMPARE(view.toPlainText().left(19), QStringLiteral("Protección de datos"));
    // Shown, not edited, and nothing in it can be clicked to go anywhere.
    QVERIFY(view.isReadOnly());
    // NoTextInteraction rules out both selecting and activating links, so the anchor cannot be
    // followed.
    QCOMPARE(view.textInteractionFlags(), Qt::NoTextInteraction);
}

void TestConsentView::plainTextStaysPlain()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("consentimiento.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Markup characters inside a .txt file.
    file.write("<b>no es HTML</b>");
    file.close();
    const ConsentText text =
        ConsentText::load(file.fileName(), QStringLiteral("1"), QStringLiteral("Acepto"), {});
    ConsentView view;
    view.showConsent(text);
    // Read as HTML, the tags would vanish and the text would be "no es HTML"; the whole string
    // must come back unchanged.
    QCOMPARE(view.toPlainText(), QStringLiteral("<b>no es HTML</b>"));
}

QTEST_MAIN(TestConsentView)
#include "tst_consentview.moc"
