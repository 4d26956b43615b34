#pragma once

#include "foundation/MsgDlg.h"

#include <QDialog>

// A dialog window of the system. Its modal result is one of TModalResult; Esc clicks the cancel button when the
// form has one (so a "Закрыть" strip closes with OK), otherwise it closes with mrCancel, as does the close box.
class TForm : public QDialog
{
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr);

    // Runs the form modally and returns its modal result.
    int ShowModal();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;
};

// Double buffered with hints; with ABorderIcons the title bar offers only the system menu and the close box.
void FormInit(QWidget *AForm, bool ABorderIcons);
// A new dialog without owner, passed through FormInit.
TForm *FormNew(bool ABorderIcons);
// The host of the export panel: "Экспорт", client area 384 × 78.
TForm *ExportFormNew();
// Whether the Shift key is held down now.
bool ShiftDown();
