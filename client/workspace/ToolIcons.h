#pragma once

#include "client/workspace/MyToolBar.h"

#include <QIcon>

// Pictures of tool buttons by role: the desktop's icon theme when it has one for the role (QIcon::fromTheme with the
// freedesktop names), else a small picture of our own in the same spirit, so that every desktop shows the same
// meaning. Roles without a meaning of their own (btOther, btSep) get no picture.
namespace ToolIcons {

// AMarked: the picture of a button that shows something switched on (an active filter); always our own, so that
// the state reads the same under every theme.
QIcon Icon(TBtnType AType, bool AMarked = false);
// Our own picture of the role, ignoring the theme (null for roles without a picture).
QIcon Fallback(TBtnType AType, bool AMarked = false);

} // namespace ToolIcons
