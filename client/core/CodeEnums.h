#pragma once

// The fixed vocabularies of the system. Each enumeration is bound to one code table of the database by the rows'
// text keys (SId), never by their numeric keys, which are the database's own (TDB converts between them, see
// TCodeTables). Every enumeration except TTriType starts with a "none" member (ordinal 0) that has no row.
// The underlying type is fixed so that headers can declare the enumerations without their members.

// FLDTYPE: the type of a field, which fixes its column definition.
enum TFldType : int {
    ftNone, ftPK, ftStr, ftFK, ftBool, ftInteg, ftNum182, ftNum183, ftNum184, ftDate, ftDateTime
};

// FKRULE: what deleting a parent row does to the child rows of a link.
enum TFKRule : int { fkNone, fkNoAction, fkCascade, fkSetNull };

// FRMLFUNC: the functions of formula nodes.
enum TFrmlFunc : int {
    ffNone, ffAdd, ffDed, ffMul, ffDiv, ffRate, ffCurD, ffCurDT, ffCurU, ffParId, ffIf, ffAnd, ffOr, ffEqual,
    ffGreater, ffGreaterEqual, ffLess, ffLessEqual, ffEmpty, ffContaining, ffNot, ffSimpleRoundTo, ffPercent,
    ffNumberPercent, ffDayOf, ffWeekOf, ffMonthOf, ffYearOf, ffInc
};

// FLTRITTP: the kinds of filter nodes.
enum TFltrItType : int {
    fitNone, fitAnd, fitOr, fitEqual, fitGreater, fitGreaterEqual, fitLess, fitLessEqual, fitEmpty, fitContaining,
    fitBetween, fitIn, fitExist
};

// FLTRITTOV: what a filter node compares with.
enum TFltrItTypeOfValue : int { fitvNone, fitvConst, fitvFunc, fitvField };

// FLTRITFN: the functions a filter value can take.
enum TFltrItFn : int {
    fifNone, fifCurDT, fifCurD, fifBegD, fifBegW, fifBegTd, fifBegM, fifBegQ, fifBegHy, fifBegY, fifCurU
};

// CTRLTYPE: the controls of cards.
enum TCtrlType : int {
    ctNone, ctRoot, ctPageCon, ctTab, ctStrEdit, ctStrMemo, ctStrSkype, ctStrFile, ctStrSite, ctStrEmail, ctStrPhone,
    ctInteg, ctNum182, ctNum183, ctNum184, ctObjEditBtn, ctObjComboBox, ctDate, ctDateTime, ctCheckBx, ctLabel,
    ctButtn
};

// ACC: access levels on an object's rows. aNoAcc ... aFull are ordered: a right is granted when the user's level is
// at least the level an action needs.
enum TAcc : int { aNone, aNoAcc, aAsGroup, aReadTbl, aReadCrd, aEdit, aFull, aDetail };

// ACCF: access levels on saved filters.
enum TAccF : int { afNone, afNoAcc, afAsGroup, afTemp, afTempDef, afPerm, afPermDef, afPermDefHide, afDetail };

// DATEGRP: date groupings (periods).
enum TDateGrp : int { dgNone, dgDay, dgWeek, dgDecade, dgMonth, dgQuarter, dgHalfyear, dgYear };

// TRITYPE: the kinds of summary triggers; there is no "none" member.
enum TTriType : int { ttAddSum, ttDedSum, ttAddCnt, ttDedCnt, ttAdd, ttDed, ttMul, ttDiv };
