#include "client/admin/MDIAcc.h"

#include "client/admin/PnAccData.h"
#include "client/admin/PnAccInt.h"
#include "client/admin/PnAccMenu.h"
#include "client/admin/PnUsr.h"
#include "client/catalog/Obj.h"
#include "client/engine/GrpUsrNode.h"
#include "client/workspace/Align.h"
#include "client/workspace/App.h"
#include "client/workspace/PageCon.h"
#include "client/workspace/PnObj.h"
#include "client/workspace/VT.h"

#include <QLabel>
#include <QMdiSubWindow>

TMDIAcc::TMDIAcc(QWidget *AParent) : TMDISaving(AParent)
{
    MDIType = TMDIType::mtAcc;
    setWindowTitle(QStringLiteral("Права доступа"));
    resize(900, 560);

    // Rights are written when the selection changes or the window is left; windows open by then built their tool
    // bars and menus with the old rights. On a server the person's database account follows with the save, and
    // the server applies it to the person's next attachment.
    Note = new QLabel(QStringLiteral("Права сохраняются при выборе другого пользователя или объекта и при выходе из "
                                     "окна. Открытые окна данных получат новые права после того, как их закроют и "
                                     "откроют снова; база данных применит их к пользователю при его следующем входе "
                                     "в программу."),
                      this);
    Note->setWordWrap(true);
    Note->setContentsMargins(6, 3, 6, 3);
    Note->setFixedHeight(52);
    ::SetAlign(Note, TAlign::alBottom);

    PnUsr = new TPnUsr(this);
    PnUsr->SetAlign(TAlign::alLeft);
    PnUsr->resize(200, PnUsr->height());
    PnUsr->SetEditable();
    PnUsr->Init();
    SplitterCreate(this, TAlign::alLeft, 10000);

    PC = new TPageCon(this, 0);
    PC->SetAlign(TAlign::alClient);

    TTabSh *dat = PC->AddTabSh(QStringLiteral("Данные"));
    PnObjDat = new TPnObj(dat);
    PnObjDat->SetAlign(TAlign::alLeft);
    PnObjDat->resize(230, PnObjDat->height());
    PnObjDat->Init();
    SplitterCreate(dat, TAlign::alLeft, 10000);
    PnAccData = new TPnAccData(dat);
    PnAccData->SetAlign(TAlign::alClient);
    PnAccData->Init(PnUsr->RootGrpUsrItem());

    TTabSh *inf = PC->AddTabSh(QStringLiteral("Интерфейс"));
    PnObjInt = new TPnObj(inf);
    PnObjInt->ShowChilds = true;
    PnObjInt->SetAlign(TAlign::alLeft);
    PnObjInt->resize(230, PnObjInt->height());
    PnObjInt->Init();
    SplitterCreate(inf, TAlign::alLeft, 10000);
    PnAccInt = new TPnAccInt(inf);
    PnAccInt->SetAlign(TAlign::alClient);
    PnAccInt->Init();

    TTabSh *menu = PC->AddTabSh(QStringLiteral("Главное меню"));
    PnAccMenu = new TPnAccMenu(menu);
    PnAccMenu->SetAlign(TAlign::alClient);
    PnAccMenu->Init();
    PC->SetActiveTabShIndex(0);

    PnUsr->OnChange = [this] { UsrChanged(); };
    // A change of groups or users first writes what the tabs hold; the data tab then copies the new tree.
    PnUsr->OnBeforeEdit = [this] { SaveChanges(); };
    PnUsr->OnReloaded = [this] { PnAccData->Init(PnUsr->RootGrpUsrItem()); };
    PnObjDat->OnChange = [this] {
        try {
            PnAccData->SetObj(PnObjDat->Obj());
        } catch (...) {
            ShowCurrentException(this);
        }
    };
    PnObjInt->OnChange = [this] {
        try {
            PnAccInt->SetObjOrDep(PnObjInt->ObjOrDep());
        } catch (...) {
            ShowCurrentException(this);
        }
    };
    PnUsr->SetFocus2();
}

TMDIAcc::~TMDIAcc()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->disconnect(this);
    PnUsr->OnChange = nullptr;
    PnUsr->OnBeforeEdit = nullptr;
    PnUsr->OnReloaded = nullptr;
    PnObjDat->OnChange = nullptr;
    PnObjInt->OnChange = nullptr;
}

void TMDIAcc::UsrChanged()
{
    const TGrpUsrNode *node = PnUsr->GrpUsrNode();
    const Variant usrId = node && node->NodeType == TGrpUsrNodeType::guntUsr ? node->Id : Variant::null();
    // Each tab saves its previous user's changes first; one that fails keeps its user and shows why.
    const std::function<void()> steps[] = {[&] { PnAccData->SetUsrId(usrId); },
                                           [&] { PnAccInt->SetUsrId(usrId); },
                                           [&] { PnAccMenu->SetUsrId(usrId); }};
    for (const auto &step : steps) {
        try {
            step();
        } catch (...) {
            ShowCurrentException(this);
        }
    }
}

void TMDIAcc::SaveChanges()
{
    PnAccData->Save();
    PnAccInt->Save();
    PnAccMenu->Save();
}

void RegisterMDIAcc()
{
    RegisterMDIFactory(TMDIType::mtAcc, [](TObj *) -> TMDI * { return new TMDIAcc; });
}
