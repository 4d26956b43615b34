#include "client/admin/AdvFltrEditor.h"
#include "client/admin/ConfCards.h"
#include "client/app/AppSetup.h"
#include "client/app/MainForm.h"
#include "client/app/ReportFltrEditor.h"
#include "client/core/LocalFormat.h"
#include "client/output/FmExport.h"
#include "client/output/FmImport.h"
#include "client/output/MDIST.h"
#include "client/output/MDIImport.h"
#include "client/workspace/App.h"
#include "client/workspace/MDIData.h"
#include "client/workspace/MsgDlgBox.h"
#include "foundation/AppConfig.h"

int main(int argc, char **argv)
{
    TApp app(argc, argv);
    SetupApplication(app, QStringLiteral(NORVALEX_VERSION));
    // "--config-dir DIR": read client.ini from DIR instead of beside the executable (./run keeps its own there).
    const QStringList args = app.arguments();
    const qsizetype configDir = args.indexOf(QStringLiteral("--config-dir"));
    if (configDir > 0 && configDir + 1 < args.size())
        AppConfig::setConfigDir(args.at(configDir + 1));

    LocalFormat::UseRussianWithoutRegionalSettings();

    TMsgDlgBox dialogs;
    TMsgDlgBox::ProgramTitle() = TMainForm::AppTitle;
    SetMsgDlgHandler(&dialogs);

    // The work windows the main window opens.
    RegisterMDIData();
    RegisterMDIImport();
    RegisterTblImport();
    RegisterTblExport();
    RegisterMDIST();
    RegisterConfCards();
    RegisterAdvFltrEditor();
    RegisterReportFltrEditor();

    TMainForm form;
    // "--place left|right": one of several clients side by side (./run --users).
    const qsizetype place = args.indexOf(QStringLiteral("--place"));
    if (place > 0 && place + 1 < args.size())
        form.PlaceOnScreenHalf(args.at(place + 1) == QLatin1String("right") ? 1 : 0);
    form.show();
    const int rc = app.exec();
    SetMsgDlgHandler(nullptr);
    return rc;
}
