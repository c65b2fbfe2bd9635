#pragma once

#include <QTextEdit>

class ConsentText;

// Shows a consent text on the registration screen: large print, scrolled
// with a finger or the mouse wheel, read-only. An HTML text is shown without
// anything it names: no picture or style sheet is read, no link is followed.
class ConsentView final : public QTextEdit
{
    Q_OBJECT

public:
    explicit ConsentView(QWidget* parent = nullptr);

    void showConsent(const ConsentText& consent);
    // What is shown when the presentation's text cannot be read.
    void showUnavailable();
    void scrollToTop();

    static const QString kUnavailable;
};
