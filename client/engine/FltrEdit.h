#pragma once

#include <QDateTime>
#include <QList>

class TFld;
class TFldListBase;
class TFltr;
class TFltrIt;
enum TFltrItType : int;
enum TFltrItTypeOfValue : int;
enum TFltrItFn : int;

// The edits the filter editor makes on a condition tree, without the widgets (TPnCon shows the tree, TPnPar the
// focused condition).

// A field dropped onto the tree: a new condition on AFld (reached from the filter's object through APath) with the
// preset of its type (text: Containing; link to the users: Equal with the preset function CurU; other links, keys,
// integers and numbers: Equal; Boolean: Equal to 0; date: Equal to today with the preset CurD; date-time: Equal to
// ANow without seconds with the preset CurDT), constant value kind, no negation. Without a root it becomes the
// root. Otherwise it goes under ATarget (the root when null): a condition there first becomes a group holding a
// copy of itself (an And group when it is the root or under an Or group, else an Or group). Returns the new node;
// the group it went into is ANewParent. Fields of other types raise "Поле \"%s\" нельзя использовать в фильтре.".
TFltrIt *FltrDropField(TFltr &AFltr, TFltrIt *ATarget, TFld *AFld, const TFldListBase &APath, const QDateTime &ANow,
                       TFltrIt **ANewParent = nullptr);

// Deletes ANode with its subtree. The root empties the filter. A group left with one child takes that child's
// place (its content and children). Returns the group that changed (to repaint), or null.
TFltrIt *FltrDeleteNode(TFltr &AFltr, TFltrIt *ANode);

// What the parameter panel offers for a node, in order.
struct TFltrItChoices
{
    QList<TFltrItType> Types;
    QList<TFltrItTypeOfValue> Kinds;
    QList<TFltrItFn> Fns;
};
// Groups: And, Or. Conditions by the field's type (the editor offers no Between, In, Exist and no field value).
TFltrItChoices FltrItChoices(const TFltrIt &ANode);

// The node's text in the condition tree: a group its type's name; Empty "поле тип"; a function value "поле тип
// функция" with the lag (" + n", " - n"); otherwise "поле тип значение", text and links quoted.
QString FltrItText(const TFltrIt &ANode);
