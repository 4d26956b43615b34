#pragma once

#include "foundation/ExceptionPos.h"

#include <QString>

#include <memory>

class TFrml;
class TFrmlIt;
class TObj;

// A formula typed in its text form (the form TFrml::Text shows) read back into a formula tree over the fields of
// AObj:
//   Цена * Количество - Скидка
//   Если(Клиент>Город = 'Москва'; 10; 0)
//   Сумма + Сложить(1; 2,5) / (Количество + 1)
// Operators, loosest first: "или", "и", comparisons ("=", ">", ">=", "<", "<=", "содержится в"), "+", "-", "*"
// and "/"; a chain of one operator is one node with several arguments ("a + b + c"). Any function is written as its
// name (FRMLFUNC_NAME) with its arguments in parentheses separated by ";"; functions without arguments by their
// name alone ("Текущая дата"). Operands: field names, through links with ">" ("Клиент>Город"); text in single
// quotes (a quote inside doubled); numbers and dates in the user's regional form (whole numbers are integers, a
// number with 1 or 2 decimals is of the two-decimal type, 3 and 4 decimals of those types); "Да" and "Нет" unless a
// field has that name. The tree is not validated (TFrml::isValid does that).
//
// Errors are EFrmlParse: "Ошибка в формуле в позиции %d: %s" with the 1-based position of the problem.
class EFrmlParse : public ExceptionPos
{
public:
    EFrmlParse(int APosition, const QString &AReason);
    int Position; // 0-based index into the text
    QString Reason;
};

// Empty text (or blanks) gives an empty formula.
std::unique_ptr<TFrmlIt> FrmlParse(const QString &AText, TObj *AObj);
void FrmlFromText(TFrml &AFrml, const QString &AText, TObj *AObj);
