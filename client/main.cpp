#include "client/app/MainForm.h"
#include "client/workspace/App.h"
#include "client/workspace/MsgDlgBox.h"

int main(int argc, char **argv)
{
    TApp app(argc, argv);
    app.setApplicationName(QStringLiteral("client"));
    app.setApplicationDisplayName(TMainForm::AppTitle);
    app.setApplicationVersion(QStringLiteral(NORVALEX_VERSION));

    TMsgDlgBox dialogs;
    SetMsgDlgHandler(&dialogs);

    TMainForm form;
    form.show();
    const int rc = app.exec();
    SetMsgDlgHandler(nullptr);
    return rc;
}
