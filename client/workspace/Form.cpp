/*
 * TForm is a QDialog whose modal results come from TModalResult. A plain Esc clicks the first
 * visible, enabled TBotBtn marked Cancel, so that button's handler decides the result; without
 * one, the form closes with mrCancel. The close box goes through reject, which also gives
 * mrCancel. FormInit and the helpers set up the flags and size of new dialogs.
 */
#include "client/workspace/Form.h"

#include "client/workspace/PnBotBtns.h"

#include <QGuiApplication>
#include <QKeyEvent>

TForm::TForm(QWidget *parent) : QDialog(parent) {}

int TForm::ShowModal()
{
    return exec();
}

namespace {
TBotBtn *cancelButton(QWidget *form)
{
    // findChildren searches all descendants; the first match found is used.
    for (TBotBtn *b : form->findChildren<TBotBtn *>())
        if (b->Cancel && b->isVisible() && b->isEnabled())
            return b;
    return nullptr;
}
} // namespace

void TForm::keyPressEvent(QKeyEvent *event)
{
    // Esc with any modifier is passed on to QDialog unchanged.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (TBotBtn *b = cancelButton(this)) {
            b->click();
            return;
        }
        done(mrCancel);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm::reject()
{
    done(mrCancel);
}

void FormInit(QWidget *AForm, bool ABorderIcons)
{
    AForm->setAttribute(Qt::WA_AlwaysShowToolTips);
    // A dialog is neither minimised nor maximised: its title bar carries the system menu and the close box only.
    if (ABorderIcons)
        AForm->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint);
}

TForm *FormNew(bool ABorderIcons)
{
    auto *f = new TForm;
    FormInit(f, ABorderIcons);
    return f;
}

TForm *ExportFormNew()
{
    TForm *f = FormNew(true);
    f->setWindowTitle(QStringLiteral("Экспорт"));
    f->resize(384, 78);
    return f;
}

bool ShiftDown()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}
