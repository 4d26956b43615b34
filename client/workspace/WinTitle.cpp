/*
 * Builds the title strip at the top of a panel: a label with a 10-point font, background and text
 * colours derived from the inactive highlight colours, and a height of one text line.
 */
#include "client/workspace/WinTitle.h"

#include "client/workspace/Align.h"

TWinTitle::TWinTitle(QWidget *parent) : QLabel(parent)
{
    QFont f = font();
    f.setPointSize(10);
    setFont(f);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Inactive, QPalette::Highlight).lighter(150));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Inactive, QPalette::HighlightedText).darker(300));
    setPalette(pal);
    // Set after the font, so the metrics are those of the 10-point font, plus 4 pixels.
    setFixedHeight(fontMetrics().height() + 4);
    SetAlign(this, TAlign::alTop);
}

TWinTitle *TWinTitle::CreateAll(QWidget *AParent, const QString &ACaption)
{
    auto *t = new TWinTitle(AParent);
    SetAlign(t, TAlign::alTop);
    t->SetCaption(ACaption);
    return t;
}

void TWinTitle::SetCaption(const QString &caption)
{
    m_caption = caption;
    setText(QStringLiteral(" ") + caption);
}
