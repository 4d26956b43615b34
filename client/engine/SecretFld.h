#pragma once

#include "foundation/Variant.h"

#include <QString>

class TFld;

// Columns that hold a secret: the password hash of USR. Grids and the administrator's tool never show their value,
// only whether one is set; the user card has its own password box (TWinCtrlPas).
bool IsSecretFld(const TFld *AFld);
// What is shown for a secret column's value: nothing when empty, else a row of dots.
QString SecretText(const Variant &AValue);
