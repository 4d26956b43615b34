#pragma once

#include "client/admin/MDISaving.h"

class QLabel;
class TPageCon;
class TPnAccData;
class TPnAccInt;
class TPnAccMenu;
class TPnObj;
class TPnUsr;

// The rights window "Права доступа": the user tree on the left; on the right the tabs "Данные" (row levels and
// object flags per object), "Интерфейс" (card, view and detail book per object or link) and "Главное меню" (data
// menu and menu windows). Choosing a user in the tree shows that user's settings in all three tabs; a group leaves
// them without user. Each tab writes its changes when its selection changes, when the window is deactivated and
// when it is closed; a failed write is shown and keeps the tab on its selection.
class TMDIAcc : public TMDISaving
{
    Q_OBJECT
public:
    explicit TMDIAcc(QWidget *AParent = nullptr);
    ~TMDIAcc() override;

    // Writes the three tabs' changes (data, interface, menu); raises the first failure.
    void SaveChanges() override;

    // The line at the bottom that says when saved rights reach open windows.
    QLabel *Note = nullptr;
    TPnUsr *PnUsr = nullptr;
    TPageCon *PC = nullptr;
    TPnObj *PnObjDat = nullptr;
    TPnAccData *PnAccData = nullptr;
    TPnObj *PnObjInt = nullptr;
    TPnAccInt *PnAccInt = nullptr;
    TPnAccMenu *PnAccMenu = nullptr;

private:
    void UsrChanged();
};

// Makes ShowMDI open the rights window (TMDIType::mtAcc).
void RegisterMDIAcc();
