#pragma once

#include <QString>

class TObj;

// The table view and the card a new object gets when it is made (object card, dbadmin add-object), so that it opens
// in a data window and its rows can be added at once. Both are its defaults and carry the identifier AutoSId; they
// follow the object's fields: a new field is appended to them (a column and a control at the end), a deleted field
// leaves them. A built-in field is never added; a virtual field or one hidden from tables gets no column, one
// hidden from cards no control; a link shows the linked record's first text field under the link's name. Views and
// cards the administrator makes himself are never touched, and only they keep a field from being deleted.
// All run inside the caller's change transaction.
namespace AutoViewCrd {

// TBL_SID and CRD_SID of the view and the card made for a new object.
inline const QString AutoSId = QStringLiteral("Auto");

// The view (its column tree's root only) and the card (its root control only) of the new object AObjId, named
// AName; both the object's defaults.
void Create(qint64 AObjId, const QString &AName);
// Appends the field AFldId, whose FLD row the caller has just written, to the views and cards made for its object.
// ATarget is the object a link field leads to (null for other fields).
void AddFld(qint64 AFldId, const TObj *ATarget);
// Takes the field out of every view and card made for an object (a column through a link goes with the link
// field); the controls below a removed one move up. Call before the FLD row is deleted.
void RemoveFld(qint64 AFldId);

// The default view (TBL_DEF) and default card (CRD_DEF) of the field's object that do not show the field yet; 0
// for none. Views and cards made for the object (AutoSId) are left out: AddFld keeps those up to date.
struct TDefaults
{
    qint64 TblId = 0;
    qint64 CrdId = 0;
    bool Any() const { return TblId || CrdId; }
};
TDefaults MissingDefaults(qint64 AFldId);
// Appends the field to those: a column at the end of the view, a control below the card's last one.
void AddToDefaults(qint64 AFldId, const TDefaults &ADefaults, const TObj *ATarget);

} // namespace AutoViewCrd
