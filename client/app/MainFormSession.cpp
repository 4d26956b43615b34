// The part of the main window that depends on who is signed in: the login dialog, the menus the user's rights
// allow and the configuration parameters.
#include "client/app/MainForm.h"

#include "client/catalog/Crd.h"
#include "client/catalog/Fld.h"
#include "client/catalog/Obj.h"
#include "client/catalog/ObjList.h"
#include "client/catalog/UOA.h"
#include "client/core/DB.h"
#include "client/engine/Rec.h"
#include "client/engine/RecItem.h"
#include "client/engine/SignIn.h"
#include "client/outputcore/Notice.h"
#include "client/workspace/App.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/WinCtrl.h"
#include "foundation/ExceptionPos.h"
#include "foundation/MsgDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

// Shows the USR card built from the "Auth" layout as a login form and gives the user up to three
// tries. A successful sign-in stores the login and sets up the menus before returning true.
bool TMainForm::LoginDialog()
{
    TObj *usr = ObjList(*m_db).GetObjByTable(QStringLiteral("USR"));
    std::unique_ptr<TFmCrd> fm = CrdCreate(usr, cmCustom);
    fm->NoDetail = true;
    fm->InitBySId(QStringLiteral("Auth"));
    fm->NoPost = true;
    fm->NoCancel = true;
    fm->setWindowTitle(fm->Crd()->Name());
    TWinCtrl *login = fm->PnCtrl()->GetWinCtrlByField(QStringLiteral("USR_LOGIN"));
    TWinCtrl *pas = fm->PnCtrl()->GetWinCtrlByField(QStringLiteral("USR_PAS"));
    // The password is read as raw text from the control's editor, not through its value, so the
    // card must have that editor as well as both fields.
    if (!login || !pas || !pas->Edit())
        RaiseErr(QStringLiteral("Карточка входа в систему должна содержать поля логина и пароля."));

    // The login typed earlier in this session takes precedence over the one kept in the registry.
    const QString last = m_lastLogin.isEmpty() ? RegRead(QStringLiteral("LastLogin")) : m_lastLogin;
    login->SetValue(last.isEmpty() ? Variant::null() : Variant(last));
    // Focus goes to the login field when it is null or blank, and otherwise to the password. For
    // example, a remembered "ivanov" puts the cursor in the password field.
    auto focus = [&] {
        fm->ActiveControl(login->Value().isEmpty() || login->Value().toString().isEmpty()
                              ? QStringLiteral("USR_LOGIN")
                              : QStringLiteral("USR_PAS"));
    };
    focus();

    // On a server the person attaches as their own account and the server checks the password; a file opened in
    // the program has no accounts and checks the stored digest.
    const bool ownAccount = TSignIn::PersonAccounts(m_db->GetDatabaseName());
    // Closing the dialog during any attempt returns false at once and skips the final message.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!fm->Execute(this))
            return false;
        const Variant loginValue = login->Value();
        // An empty login goes to TSignIn as an empty string. The stored-digest path instead hashes
        // the typed password with the gateway's provider and passes the raw login value.
        const bool signedIn = ownAccount
            ? TSignIn::SignIn(*m_db, loginValue.isEmpty() ? QString() : loginValue.toString(), pas->Edit()->text())
            : m_db->Login(loginValue, m_db->Crypt.SHAStr(m_db->Prov, pas->Edit()->text()));
        if (signedIn) {
            // The last login changes only on success, so a mistyped login is not remembered.
            m_lastLogin = loginValue.toString();
            RegWrite(QStringLiteral("LastLogin"), m_lastLogin);
            InitMenus();
            return true;
        }
        MsgDlg(QStringLiteral("Неправильный логин или пароль."), TMsgDlgType::mtError, mbOK, this);
        // The login field keeps what was typed, so after a failure focus usually lands on the
        // password.
        focus();
    }
    // Without this the dialog just stops appearing and the window looks as if it had given up.
    MsgDlg(QStringLiteral("Вход в систему не выполнен. Чтобы попробовать ещё раз, выберите в меню \"Файл\" пункт "
                          "\"Авторизация...\"."),
           TMsgDlgType::mtInformation, mbOK, this);
    return false;
}

// Reads six right columns from the current user's USR record and shows only the items those rights
// allow. A whole menu is hidden when none of its items is visible.
void TMainForm::InitMenus()
{
    TObjList &catalog = ObjList(*m_db);
    TObj *usr = catalog.GetObjByTable(QStringLiteral("USR"));
    static const char *const menuRights[] = {"USR_ST", "USR_CONF", "USR_ACC", "USR_FLTR", "USR_TMDC", "USR_PARAMS"};
    TRec rec;
    rec.SetObj(usr);
    QStringList fields;
    for (const char *f : menuRights)
        fields << QString::fromLatin1(f);
    rec.AddToSelect(fields);
    rec.NoAcc = true;
    rec.SetRecId(m_db->CurrentUserId);
    auto right = [&](const char *field) {
        const Variant v = rec.RecItemByField(QString::fromLatin1(field))->Value();
        // A null right column counts as no right.
        return !v.isEmpty() && v.toBool();
    };
    // Separators are skipped, so a menu that holds only separators is hidden too.
    auto anyVisible = [](QMenu *menu) {
        for (QAction *a : menu->actions())
            if (a->isVisible() && !a->isSeparator())
                return true;
        return false;
    };

    BuildDataMenu();
    miData->menuAction()->setVisible(anyVisible(miData));

    bool canImport = false;
    // Import is offered when any object's access entry allows it.
    for (TObj *obj : catalog)
        if (obj->UOA && obj->UOA->Import())
            canImport = true;
    miImport->setVisible(canImport);
    miService->menuAction()->setVisible(anyVisible(miService));

    // The summary table item takes the ST object's plural name when the catalog has that object.
    if (TObj *st = catalog.GetObjByTable(QStringLiteral("ST")))
        miSumTable->setText(st->Name2());
    miSumTable->setVisible(right("USR_ST"));
    miRep->menuAction()->setVisible(anyVisible(miRep));

    const std::pair<QAction *, const char *> settings[] = {{miConf, "USR_CONF"},
                                                           {miAcc, "USR_ACC"},
                                                           {miFltr, "USR_FLTR"},
                                                           {miTmplDoc, "USR_TMDC"},
                                                           {miParams, "USR_PARAMS"}};
    for (const auto &[action, field] : settings) {
        // Each settings item is renamed after the caption of its USR right field, when that field
        // exists.
        if (TFld *fld = usr->GetFldByField(QString::fromLatin1(field)))
            action->setText(fld->Name());
        action->setVisible(right(field));
    }
    miSettings->menuAction()->setVisible(anyVisible(miSettings));

    lbLogin->setText(usr->Name() + QStringLiteral(": ") + m_db->CurrentUserName);
    // The notice item appears only when the reminders have field pairs. Clearing the style sheet
    // drops any alert look left from an earlier session.
    m_notice->Start(m_db->GetDatabaseName());
    if (!m_notice->FldPairList.empty()) {
        tbNotice->setStyleSheet(QString());
        tbNotice->setText(QStringLiteral("Напоминаний: "));
        tbNotice->setVisible(true);
    }
    m_inited = true;
}

// Rebuilds the menu from scratch and reloads the access entries for the current user. Plain
// objects come first, then a separator only if at least one was added, then reference books.
// Catalog objects and objects without a menu entry are skipped.
void TMainForm::BuildDataMenu()
{
    miData->clear();
    TObjList &catalog = ObjList(*m_db);
    catalog.LoadUOA(m_db->CurrentUserId, Variant::null());
    auto addItems = [&](bool ref) {
        int added = 0;
        for (TObj *obj : catalog) {
            if (obj->Meta() || obj->Ref() != ref || !obj->UOA || !obj->UOA->Menu())
                continue;
            miData->addAction(obj->Name2(), this,
                              [this, obj] {
                                  // Exceptions are caught inside the slot and shown in a dialog,
                                  // so they do not escape into Qt's event loop.
                                  try {
                                      ShowMDI(obj, TMDIType::mtData);
                                  } catch (...) {
                                      ShowCurrentException(this);
                                  }
                              });
            ++added;
        }
        return added;
    };
    if (addItems(false) > 0)
        miData->addSeparator();
    addItems(true);
}

// Always edits the PARAMS record with key 1. If the user cancels, nothing changes. The title
// changes only when the card has the configuration-name control.
void TMainForm::EditParams()
{
    TObj *params = ObjList(*m_db).GetObjByTable(QStringLiteral("PARAMS"));
    std::unique_ptr<TFmCrd> fm = CrdCreate(params, cmEdit);
    fm->Init();
    fm->SetRecId(1);
    if (!fm->Execute(this))
        return;
    if (TWinCtrl *name = fm->PnCtrl()->GetWinCtrlByField(QStringLiteral("PARAMS_CONFNAME"))) {
        SetConfiguration(name->Value().toString());
        setWindowTitle(m_configuration);
    }
}
