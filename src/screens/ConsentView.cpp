#include "screens/ConsentView.h"

#include "controls/TouchScrolling.h"
#include "core/Logging.h"
#include "privacy/ConsentText.h"

#include <QScrollBar>
#include <QTextDocument>

const QString ConsentView::kUnavailable =
    QStringLiteral("No se ha podido leer la información sobre protección de datos.");

namespace {

// A document that reads nothing a text names: the text is the
// presentation's, and reads nothing beyond itself.
class SelfContainedDocument final : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (!m_logged) {
            m_logged = true;
            qCWarning(lcScreens).noquote()
                << "The consent text names a resource; nothing is read:" << name.toString()
                << "(type" << type << ")";
        }
        return {};
    }

private:
    bool m_logged = false;
};

} // namespace

ConsentView::ConsentView(QWidget* parent)
    : QTextEdit(parent)
{
    setObjectName(QStringLiteral("txtConsentimiento"));
    setAccessibleName(QStringLiteral("Información sobre protección de datos"));
    setDocument(new SelfContainedDocument(this));
    setReadOnly(true);
    // No selection, no links: a finger drag scrolls.
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    QFont print(QStringLiteral("Liberation Sans"));
    print.setPointSize(12);
    setFont(print);
    document()->setDefaultFont(print);
    setStyleSheet(QStringLiteral(R"(
QTextEdit {
    background: #FFFFFF;
    color: #1A2B4C;
    border: 1px solid #9FB3C8;
    border-radius: 6px;
    padding: 4px 6px;
}
QScrollBar:vertical {
    background: #EEF2F7;
    width: 16px;
    margin: 0;
}
QScrollBar::handle:vertical {
    background: #9FB3C8;
    border-radius: 7px;
    min-height: 40px;
}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {
    height: 0;
}
)"));
    EnableTouchScrolling(this);
}

void ConsentView::showConsent(const ConsentText& consent)
{
    if (consent.isHtml())
        setHtml(consent.text());
    else
        setPlainText(consent.text());
    scrollToTop();
}

void ConsentView::showUnavailable()
{
    setPlainText(kUnavailable);
}

void ConsentView::scrollToTop()
{
    verticalScrollBar()->setValue(0);
}
