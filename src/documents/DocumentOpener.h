#pragma once

#include <QString>

class QWidget;

// Opens a document a movie or a visitor asks for ("VERARCHIVO",
// "ABRIRFICHERO", the sending screen's list), after MovieFileRule: a PDF is
// shown inside the program (PdfViewer) and the call returns when it is
// closed. Under the kiosk session nothing else opens; outside it, another
// kind opens in its desktop application, a page never (no browser).
class DocumentOpener final
{
public:
    DocumentOpener(QWidget* parent, bool kioskSession);

    // The name is resolved against the folder and must stay inside the
    // boundary (the folder itself when none is given). False when refused.
    bool open(const QString& folder, const QString& name, const QString& boundary = {}) const;

private:
    QWidget* m_parent;
    bool m_kiosk;
};
