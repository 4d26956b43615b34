/*
 * Runs the system card EditStr as a modal dialog for one text. It finds the card's Name control,
 * fills it from AText, and bounds its length by a catalog field. On OK it converts the control's
 * value back into AText.
 */
#include "client/workspace/EditStrDlg.h"

#include "client/catalog/Fld.h"
#include "client/catalog/ObjList.h"
#include "client/core/CodeEnums.h"
#include "client/core/DB.h"
#include "client/workspace/FmCrd.h"
#include "client/workspace/PnCtrl.h"
#include "client/workspace/WinCtrl.h"
#include "foundation/ExceptionPos.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// The catalog field whose length bounds every name typed here (CTRL_NAME).
constexpr qint64 NameFldId = 29;

} // namespace

bool EditStrDlg(const QString &ACaption, QString &AText, QWidget *AParent)
{
    TFmCrd fm(nullptr, cmCustom);
    fm.InitBySId(QStringLiteral("EditStr"));
    fm.setWindowTitle(ACaption);
    fm.NoPost = true;
    TWinCtrl *name = fm.PnCtrl()->GetWinCtrlByCtrlSId(QStringLiteral("Name"));
    if (!name)
        RaiseErr(QStringLiteral("Карточка ввода строки должна содержать поле \"Name\"."));
    // Captions of input boxes end with a colon, as on every other card.
    QLabel *label = name->LabelControl();
    if (label && !label->text().isEmpty() && !label->text().endsWith(QLatin1Char(':')))
        label->setText(label->text() + QLatin1Char(':'));
    // An empty text becomes null; SetModified(false) then keeps the starting value from counting
    // as an edit.
    name->SetValueNoOnChange(AText.isEmpty() ? Variant::null() : Variant(AText));
    name->SetModified(false);
    if (QLineEdit *edit = name->Edit())
        if (const TFld *fld = ObjList().GetFldById(NameFldId); fld && fld->Len() > 0)
            edit->setMaxLength(int(fld->Len()));
    // On Cancel AText is left unchanged.
    if (!fm.Execute(AParent))
        return false;
    AText = DB().VarToStrByFldType(name->Value(), ftStr, false);
    return true;
}
