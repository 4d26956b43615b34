#pragma once

#include <QList>

#include <memory>

class TFltr;
class TObj;

// A filter that lets through only the rows of AObj whose key is one of AIds (none when the list is empty), for
// selection grids whose choice the program computes.
std::unique_ptr<TFltr> KeyInFltr(TObj *AObj, const QList<qint64> &AIds);
