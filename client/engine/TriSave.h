#pragma once

#include "client/core/CodeEnums.h"

#include <QString>

#include <functional>

class TDep;
class TFld;

// Creating and deleting summary triggers (the trigger card and trigger list of the field card, and dbadmin).
//
//   TTriSpec t;                                   // what the card's selectors hold
//   t.TriType = ttAddCnt; t.Dep = link; t.DFld = clientProjects;
//   CheckTriChoice(t);                            // what the selectors would not offer
//   if (const QString col = TriMissing(TTriRole::Dst, t); !col.isEmpty()) ... // the card's mandatory rule
//   CheckTri(t);                                  // the card's checks, in their order
//   if (!AskTriFrml(t)) return;                   // destination used by formulas: only Yes goes on
//   const qint64 id = SaveTri(t);                 // TRI row + database triggers (+ recalculation), one transaction
//
// Triggers are created and dropped only while no other program is attached to the database: a trigger reaches the
// other attachments only when its transaction commits, while the recalculation counts the child rows committed
// when it runs, so rows the others save in between would be counted by neither and the destination would stay
// wrong. CheckTriAlone raises then; SaveTri and DropTri call it before starting and again right before the commit.
// Attachments of this program itself (the notices thread) do not count. UI thread only.

// The field card's count a trigger list is opened from: the card field is the destination, the first or the
// second source.
enum class TTriRole { Dst, Src, Src2 };
// By the column of the count: "FLD_TRIDST", "FLD_TRISRC", "FLD_TRISRC2"; any other raises.
TTriRole TriRoleOf(const QString &AField);

bool TriIsSum(TTriType AType);
bool TriIsCnt(TTriType AType);
bool TriIsReplacing(TTriType AType);
// A link is chosen only for sums and counts; the order only for sums and replacing types without a link.
bool TriHasLink(TTriType AType);
bool TriHasPos(TTriType AType, const TDep *ADep);

// A new rule as the trigger card holds it.
struct TTriSpec
{
    TTriType TriType = ttAddSum;
    TDep *Dep = nullptr;
    TFld *DFld = nullptr;
    TFld *SFld = nullptr;
    TFld *S2Fld = nullptr;
    int Pos = 0;
    bool Recalc = true;
};

// The card's mandatory rule beyond the mandatory columns: in the source roles a replacing type needs the other
// source; in the destination role a count type needs the link, a replacing type both sources, a sum type at least
// one source (reported at the first source). Returns the TRI column that must be filled ("DEP_ID", "SFLD_ID",
// "S2FLD_ID"), empty when nothing is missing.
QString TriMissing(TTriRole ARole, const TTriSpec &ATri);
// TriMissing raised as the card's mandatory message ("Поле \"Источник\" обязательно к заполнению.").
void CheckTriMand(TTriRole ARole, const TTriSpec &ATri);

// What the card's selectors allow, for callers without them (dbadmin): a destination of an integer or numeric type,
// sources of those or Boolean, stored fields (not virtual); with a link the destination belongs to its parent object
// and the sources to its child object, without one all three to one object; a link only for sums and counts, an
// order only where the card offers it.
void CheckTriChoice(const TTriSpec &ATri);

// The checks of a save, raised in this order: decimals of the sources against the destination and a source equal to
// the destination (sums); an integer destination (counts); two different sources (the other types); a destination
// written by a replacing trigger takes no other trigger, and a replacing trigger needs a destination without
// triggers.
void CheckTri(const TTriSpec &ATri);

// When a formula uses the destination directly, asks "Поле-приемник используется в формулах. ... Продолжить?";
// false unless the answer is Yes (the save then stops silently). True when no formula uses it.
bool TriDstInFormulas(const TFld *ADFld);
bool AskTriFrml(const TTriSpec &ATri);

// Raises "Создать триггер сейчас невозможно ..." (ACreate) or "Удалить триггер ..." while another program is
// attached to the database.
void CheckTriAlone(bool ACreate);
// Attachments to the database of other processes (this program's own second attachments excluded).
int OtherProgramAttachments();

// In one change transaction it starts, with the hourglass cursor of the caller: the TRI row (APost posts the card's
// record and returns its key; without it a record of TRI is written from ATri), the database triggers with the
// recalculation when ATri.Recalc, FLD_TRIDST1 := 1 of the destination for a replacing type; commit, or roll back
// and pass the error on. Then the in-memory counts of the fields follow. Returns the TRI key. The checks above
// are the caller's; CheckTriAlone is made here.
qint64 SaveTri(const TTriSpec &ATri, const std::function<qint64()> &APost = {});

// A stored rule (a TRI row) with its catalog entries.
struct TTriRow
{
    qint64 Id = 0;
    TTriType TriType = ttAddSum;
    TDep *Dep = nullptr;
    TFld *DFld = nullptr;
    TFld *SFld = nullptr;
    TFld *S2Fld = nullptr;
    int Ver = 1;
    bool Sys = false;
};
// Reads a TRI row; "Триггер с кодом %d не найден." when there is none.
TTriRow ReadTri(qint64 ATriId);
// "Системный триггер удалить нельзя." for a built-in rule.
void CheckDeleteTri(const TTriRow &ATri);
// Inside the caller's change transaction: drops the database triggers (with the recalculation when ARecalc),
// FLD_TRIDST1 := 0 of the destination for a replacing type, and deletes the TRI row unless ADeleteRow is false
// (the grid deletes it itself).
void DeleteTri(const TTriRow &ATri, bool ARecalc, bool ADeleteRow = true);
// After the commit: the in-memory counts of the fields go down.
void AfterDeleteTri(const TTriRow &ATri);
// CheckDeleteTri, CheckTriAlone, DeleteTri in a transaction of its own, AfterDeleteTri (dbadmin drop-trigger).
void DropTri(qint64 ATriId, bool ARecalc);
